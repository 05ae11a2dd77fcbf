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
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        ready_ = 0;
        count_ = count;
        initError_.clear();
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

void WorkerPool::submit(Job job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::submitLimited(Job job)
{
    {
        std::lock_guard lock(mutex_);
        limited_.push_back(std::move(job));
    }
    wake_.notify_one();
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
        waiting = !limited_.empty();
    }
    // Only a waiting limited job needs the room just made: waking a thread for nothing on every
    // call made the threads queue on the condition variable's own lock.
    if (waiting)
        wake_.notify_one();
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
    }
    wake_.notify_all();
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
    const int share = limitedShare();
    for (;;) {
        Job job;
        bool limited = false;
        {
            std::unique_lock lock(mutex_);
            const auto limitedMayRun = [&] { return !limited_.empty() && limitedRunning_ < share; };
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty() || limitedMayRun(); });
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
