#pragma once

#include "server/net/CallContext.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zd::server {

// Threads that run jobs in the order they were submitted, each with its own WorkerContext. Limited
// jobs (long client queries) take at most all threads but one at a time, so the other jobs always
// find a thread; they wait in their own queue meanwhile. A job wakes one waiting thread through that
// thread's own pipe, the one that waited last (its processor is the likeliest to be awake): one
// condition variable shared by all threads made submitters queue on its internal lock under load.
// A pipe rather than a semaphore: the kernel takes a pipe's wake-up as one from a thread about to
// wait, and runs the woken thread on the waker's processor at once; a futex wake-up waited behind a
// busy thread of another program for the next clock tick (4 ms, when every processor was busy).
class WorkerPool
{
public:
    using Job = std::function<void(WorkerContext&)>;

    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts count threads; each runs init on its own context before taking jobs. When an init
    // raises, every thread is stopped and the answer is false with *error saying why.
    bool start(int count, const QString& databasePath, const WorkerInit& init, QString* error);
    void submit(Job job);
    void submitLimited(Job job);
    // Takes a place of the limited share for a limited job the calling worker runs itself, when
    // one is free and no limited job waits for it; leaveLimited() gives it back.
    bool enterLimited();
    void leaveLimited();
    // How many limited jobs run at once: all threads but one, at least one.
    int limitedShare() const;
    // Lets running jobs finish, drops queued ones, joins the threads.
    void stop();
    int size() const { return int(threads_.size()); }

private:
    void run(int index, const QString& databasePath, const WorkerInit& init);
    // Under mutex_: whether thread may take a job now.
    bool runnable() const;
    // Picks a waiting thread to wake, under mutex_; -1 when none waits.
    int takeIdle();
    void wake(int index);

    std::mutex mutex_;
    std::condition_variable started_;
    // One per thread; a thread in idle_ waits on its own.
    class ThreadWake;
    std::vector<std::unique_ptr<ThreadWake>> wakes_;
    std::vector<int> idle_;
    std::deque<Job> jobs_;
    std::deque<Job> limited_;
    int limitedRunning_ = 0;
    std::vector<std::thread> threads_;
    int ready_ = 0;
    int count_ = 0;
    QString initError_;
    bool stopping_ = false;
};

} // namespace zd::server
