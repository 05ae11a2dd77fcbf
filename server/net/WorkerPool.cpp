#include "server/net/WorkerPool.h"

#include "server/net/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/epoll.h>
#include <unistd.h>

namespace zd::server {

namespace {

// How long limited jobs must have held every worker, none ending, before the standby serves; also
// how often it looks while limited jobs run. A login waits about that long behind long queries.
constexpr std::chrono::milliseconds kStandbyTick{10};

} // namespace

WorkerPool::WorkerPool() = default;

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::start(int count, const QString& databasePath, const WorkerInit& init, QString* error)
{
    // The set and the pipe are made anew below: no thread of an earlier start may still wait on them.
    stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        ready_ = 0;
        count_ = count;
        standbyTicking_ = false;
        initError_.clear();
        if (::pipe2(jobPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
            *error = QStringLiteral("no pipe for the worker threads: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            jobPipe_[0] = jobPipe_[1] = -1;
            return false;
        }
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event jobs{};
        jobs.events = EPOLLIN | EPOLLONESHOT;
        jobs.data.ptr = nullptr;
        if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, jobPipe_[0], &jobs) != 0) {
            *error = QStringLiteral("no epoll set for the worker threads: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            closeDescriptors();
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        threads_.emplace_back([this, i, databasePath, init] { run(i, databasePath, init, false); });
    }
    standby_ = std::thread([this, count, databasePath, init] { run(count, databasePath, init, true); });
    std::unique_lock lock(mutex_);
    started_.wait(lock, [&] { return ready_ == count + 1 || !initError_.isEmpty(); });
    if (initError_.isEmpty()) {
        return true;
    }
    *error = initError_;
    lock.unlock();
    stop();
    return false;
}

void WorkerPool::closeDescriptors()
{
    for (int* fd : {&epoll_, &jobPipe_[0], &jobPipe_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void WorkerPool::wake()
{
    // A full pipe already says that jobs wait: the waker never waits.
    const char byte = 1;
    while (::write(jobPipe_[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

bool WorkerPool::watch(int fd, void* tag, std::uint32_t events, bool first)
{
    epoll_event event{};
    event.events = events | EPOLLONESHOT;
    event.data.ptr = tag;
    return ::epoll_ctl(epoll_, first ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event) == 0;
}

void WorkerPool::unwatch(int fd)
{
    if (epoll_ >= 0)
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

bool WorkerPool::runnable() const
{
    return stopping_ || !jobs_.empty() || (!limited_.empty() && limitedRunning_ < limitedShare());
}

void WorkerPool::submit(Job job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake();
}

void WorkerPool::submitLimited(Job job)
{
    bool now = false;
    {
        std::lock_guard lock(mutex_);
        limited_.push_back(std::move(job));
        now = limitedRunning_ < limitedShare();
    }
    if (now)
        wake();
}

bool WorkerPool::enterLimited()
{
    std::lock_guard lock(mutex_);
    if (!limited_.empty() || limitedRunning_ >= limitedShare())
        return false;
    ++limitedRunning_;
    noteLimitedStarted();
    return true;
}

void WorkerPool::noteLimitedStarted()
{
    // Once per stretch of limited work, not per job: the standby then looks by itself each tick.
    if (limitedRunning_ >= count_ && !standbyTicking_) {
        standbyTicking_ = true;
        standbyWake_.notify_one();
    }
}

void WorkerPool::leaveLimited()
{
    bool waiting = false;
    {
        std::lock_guard lock(mutex_);
        --limitedRunning_;
        ++limitedEnded_;
        // Only a waiting limited job needs the room just made.
        waiting = !limited_.empty();
    }
    if (waiting)
        wake();
}

void WorkerPool::leaveLimitedForNext()
{
    std::lock_guard lock(mutex_);
    --limitedRunning_;
    ++limitedEnded_;
}

int WorkerPool::spareLimited()
{
    std::lock_guard lock(mutex_);
    return limited_.empty() ? std::max(0, limitedShare() - limitedRunning_) : 0;
}

int WorkerPool::limitedShare() const
{
    return std::max(1, count_);
}

int WorkerPool::standbyTurns()
{
    std::lock_guard lock(mutex_);
    return standbyTurns_;
}

void WorkerPool::stop()
{
    std::deque<Job> dropped;
    std::deque<Job> droppedLimited;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
        droppedLimited.swap(limited_);
        standbyWake_.notify_all();
    }
    if (jobPipe_[1] >= 0)
        wake();
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
    if (standby_.joinable())
        standby_.join();
    closeDescriptors();
}

void WorkerPool::run(int index, const QString& databasePath, const WorkerInit& init, bool standby)
{
    WorkerContext context;
    context.index = index;
    context.databasePath = databasePath;
    try {
        if (init) {
            init(context);
        }
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        initError_ = QStringLiteral("worker %1 could not start: %2")
                         .arg(QString::number(index), QString::fromUtf8(e.what()));
        started_.notify_all();
        return;
    } catch (...) {
        std::lock_guard lock(mutex_);
        initError_ = QStringLiteral("worker %1 could not start").arg(index);
        started_.notify_all();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        ++ready_;
    }
    started_.notify_all();
    if (standby) {
        standBy(context);
        return;
    }
    for (;;) {
        Job job;
        bool limited = false;
        bool more = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                // The next waiting thread sees it too.
                wake();
                return;
            }
            if (runnable()) {
                limited = jobs_.empty();
                std::deque<Job>& queue = limited ? limited_ : jobs_;
                job = std::move(queue.front());
                queue.pop_front();
                if (limited) {
                    ++limitedRunning_;
                    noteLimitedStarted();
                }
                more = runnable();
            }
        }
        if (job) {
            // Another thread takes the next one meanwhile.
            if (more)
                wake();
            runJob(context, job);
            job = nullptr;
            // This thread looks at the queues next: waking another for a waiting limited job
            // would cost a wake-up per job whenever the share is full.
            if (limited)
                leaveLimitedForNext();
            continue;
        }
        waitForEvent(context, -1);
    }
}

void WorkerPool::runJob(WorkerContext& context, const Job& job)
{
    try {
        job(context);
    } catch (const std::exception& e) {
        logLine(
            QStringLiteral("worker %1: %2").arg(QString::number(context.index), QString::fromUtf8(e.what())));
    } catch (...) {
        logLine(QStringLiteral("worker %1: a job failed").arg(context.index));
    }
}

void WorkerPool::waitForEvent(WorkerContext& context, int timeoutMs)
{
    epoll_event event{};
    waiting_.fetch_add(1, std::memory_order_relaxed);
    const int got = ::epoll_wait(epoll_, &event, 1, timeoutMs);
    waiting_.fetch_sub(1, std::memory_order_relaxed);
    if (got == 1)
        handle(context, event); // else a signal or the time is up
}

void WorkerPool::handle(WorkerContext& context, const epoll_event& event)
{
    if (!event.data.ptr) {
        // The queues are looked at next; the pipe is armed again for the next wake-up.
        char bytes[64];
        while (::read(jobPipe_[0], bytes, sizeof bytes) > 0) {
        }
        epoll_event jobs{};
        jobs.events = EPOLLIN | EPOLLONESHOT;
        jobs.data.ptr = nullptr;
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, jobPipe_[0], &jobs);
        return;
    }
    if (!events_)
        return;
    try {
        events_(context, event.data.ptr, event.events);
    } catch (const std::exception& e) {
        logLine(
            QStringLiteral("worker %1: %2").arg(QString::number(context.index), QString::fromUtf8(e.what())));
    } catch (...) {
        logLine(QStringLiteral("worker %1: an event failed").arg(context.index));
    }
}

void WorkerPool::standBy(WorkerContext& context)
{
    std::unique_lock lock(mutex_);
    // limitedEnded_ at the last tick that found every worker held; none before such a tick.
    std::optional<std::uint64_t> heldSince;
    for (;;) {
        if (stopping_)
            return;
        if (!standbyTicking_) {
            standbyWake_.wait(lock);
            continue;
        }
        standbyWake_.wait_for(lock, kStandbyTick);
        if (stopping_)
            return;
        if (limitedRunning_ < count_) {
            heldSince.reset();
            // Idle again: sleep until limited jobs next take every worker.
            if (limitedRunning_ == 0)
                standbyTicking_ = false;
            continue;
        }
        if (heldSince != limitedEnded_) {
            heldSince = limitedEnded_;
            continue;
        }
        // A whole tick with every worker held and no limited job ended.
        ++standbyTurns_;
        lock.unlock();
        serveWhileHeld(context);
        lock.lock();
        heldSince.reset();
    }
}

void WorkerPool::serveWhileHeld(WorkerContext& context)
{
    for (;;) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                wake(); // the wake-up it may have drained
                return;
            }
            if (limitedRunning_ < count_) {
                // A worker is free; one it may have drained the pipe for is woken again.
                if (runnable())
                    wake();
                return;
            }
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
        }
        if (job) {
            runJob(context, job);
            continue;
        }
        waitForEvent(context, int(kStandbyTick.count()));
    }
}

} // namespace zd::server
