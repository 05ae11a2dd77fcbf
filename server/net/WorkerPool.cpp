#include "server/net/WorkerPool.h"

#include "server/net/Log.h"

#include <algorithm>

namespace zd::server {

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::start(int count, const QString& databasePath, const WorkerInit& init, QString* error)
{
    // The semaphores are made anew below: no thread of an earlier start may still wait on one.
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
        for (int i = 0; i < count; ++i)
            wakes_.push_back(std::make_unique<std::counting_semaphore<>>(0));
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
    std::counting_semaphore<>& wakeUp = *wakes_[size_t(index)];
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
