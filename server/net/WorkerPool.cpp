#include "server/net/WorkerPool.h"

#include "server/net/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zd::server {

// Counts wake-ups as bytes in a pipe: release() writes one, acquire() waits for one and takes it.
class WorkerPool::ThreadWake
{
public:
    // Null, with *error saying why, when the process has no descriptors left.
    static std::unique_ptr<ThreadWake> make(QString* error)
    {
        auto wake = std::unique_ptr<ThreadWake>(new ThreadWake);
        if (::pipe2(wake->fds_, O_CLOEXEC) != 0) {
            *error = QStringLiteral("no pipe for a worker thread: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return nullptr;
        }
        // A full pipe already holds more wake-ups than the thread will take: the waker never waits.
        ::fcntl(wake->fds_[1], F_SETFL, ::fcntl(wake->fds_[1], F_GETFL) | O_NONBLOCK);
        return wake;
    }
    ~ThreadWake()
    {
        if (fds_[0] >= 0) {
            ::close(fds_[0]);
            ::close(fds_[1]);
        }
    }
    ThreadWake(const ThreadWake&) = delete;
    ThreadWake& operator=(const ThreadWake&) = delete;

    void release()
    {
        const char byte = 1;
        while (::write(fds_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    void acquire()
    {
        char byte;
        while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }

private:
    ThreadWake() = default;
    int fds_[2] = {-1, -1};
};

WorkerPool::WorkerPool() = default;

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::start(int count, const QString& databasePath, const WorkerInit& init, QString* error)
{
    // The wake-ups are made anew below: no thread of an earlier start may still wait on one.
    stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        ready_ = 0;
        count_ = count;
        initError_.clear();
        idle_.clear();
        idle_.reserve(size_t(count));
        wakes_.clear();
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<ThreadWake> wake = ThreadWake::make(error);
            if (!wake) {
                wakes_.clear();
                return false;
            }
            wakes_.push_back(std::move(wake));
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

int WorkerPool::takeIdle()
{
    if (idle_.empty())
        return -1;
    const int index = idle_.back();
    idle_.pop_back();
    return index;
}

void WorkerPool::wake(int index)
{
    if (index >= 0)
        wakes_[size_t(index)]->release();
}

bool WorkerPool::runnable() const
{
    return stopping_ || !jobs_.empty() || (!limited_.empty() && limitedRunning_ < limitedShare());
}

void WorkerPool::submit(Job job)
{
    int index = -1;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        index = takeIdle();
    }
    wake(index);
}

void WorkerPool::submitLimited(Job job)
{
    int index = -1;
    {
        std::lock_guard lock(mutex_);
        limited_.push_back(std::move(job));
        if (limitedRunning_ < limitedShare())
            index = takeIdle();
    }
    wake(index);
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
    int index = -1;
    {
        std::lock_guard lock(mutex_);
        --limitedRunning_;
        // Only a waiting limited job needs the room just made.
        if (!limited_.empty())
            index = takeIdle();
    }
    wake(index);
}

int WorkerPool::limitedShare() const
{
    return std::max(1, count_ - 1);
}

void WorkerPool::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        limited_.clear();
        idle_.clear();
        for (const auto& w : wakes_)
            w->release();
    }
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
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
    ThreadWake& wakeUp = *wakes_[size_t(index)];
    for (;;) {
        Job job;
        bool limited = false;
        {
            std::unique_lock lock(mutex_);
            while (!runnable()) {
                idle_.push_back(index);
                lock.unlock();
                wakeUp.acquire();
                lock.lock();
                // Woken for a job another thread took first, or by stop(): still listed or not,
                // this thread is not waiting now.
                std::erase(idle_, index);
            }
            if (stopping_) {
                return;
            }
            limited = jobs_.empty();
            std::deque<Job>& queue = limited ? limited_ : jobs_;
            job = std::move(queue.front());
            queue.pop_front();
            limitedRunning_ += limited ? 1 : 0;
        }
        try {
            job(context);
        } catch (const std::exception& e) {
            logLine(QStringLiteral("worker %1: %2").arg(QString::number(index), QString::fromUtf8(e.what())));
        } catch (...) {
            logLine(QStringLiteral("worker %1: a job failed").arg(index));
        }
        if (limited)
            leaveLimited();
    }
}

} // namespace zd::server
