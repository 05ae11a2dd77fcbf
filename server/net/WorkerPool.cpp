#include "server/net/WorkerPool.h"

#include "server/net/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace zd::server {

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
        threads_.emplace_back([this, i, databasePath, init] { run(i, databasePath, init); });
    }
    std::unique_lock lock(mutex_);
    started_.wait(lock, [&] { return ready_ == count || !initError_.isEmpty(); });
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
    return true;
}

void WorkerPool::leaveLimited()
{
    bool waiting = false;
    {
        std::lock_guard lock(mutex_);
        --limitedRunning_;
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
}

int WorkerPool::spareLimited()
{
    std::lock_guard lock(mutex_);
    return limited_.empty() ? std::max(0, limitedShare() - limitedRunning_) : 0;
}

int WorkerPool::limitedShare() const
{
    return std::max(1, count_ - 1);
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
    }
    if (jobPipe_[1] >= 0)
        wake();
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
    closeDescriptors();
}

void WorkerPool::run(int index, const QString& databasePath, const WorkerInit& init)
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
                limitedRunning_ += limited ? 1 : 0;
                more = runnable();
            }
        }
        if (job) {
            // Another thread takes the next one meanwhile.
            if (more)
                wake();
            try {
                job(context);
            } catch (const std::exception& e) {
                logLine(
                    QStringLiteral("worker %1: %2").arg(QString::number(index), QString::fromUtf8(e.what())));
            } catch (...) {
                logLine(QStringLiteral("worker %1: a job failed").arg(index));
            }
            job = nullptr;
            // This thread looks at the queues next: waking another for a waiting limited job
            // would cost a wake-up per job whenever the share is full.
            if (limited)
                leaveLimitedForNext();
            continue;
        }
        epoll_event event{};
        if (::epoll_wait(epoll_, &event, 1, -1) != 1)
            continue; // a signal
        if (!event.data.ptr) {
            // The queues are looked at above; the pipe is armed again for the next wake-up.
            char bytes[64];
            while (::read(jobPipe_[0], bytes, sizeof bytes) > 0) {
            }
            epoll_event jobs{};
            jobs.events = EPOLLIN | EPOLLONESHOT;
            jobs.data.ptr = nullptr;
            ::epoll_ctl(epoll_, EPOLL_CTL_MOD, jobPipe_[0], &jobs);
            continue;
        }
        if (!events_)
            continue;
        try {
            events_(context, event.data.ptr, event.events);
        } catch (const std::exception& e) {
            logLine(QStringLiteral("worker %1: %2").arg(QString::number(index), QString::fromUtf8(e.what())));
        } catch (...) {
            logLine(QStringLiteral("worker %1: an event failed").arg(index));
        }
    }
}

} // namespace zd::server
