#pragma once

#include "server/net/CallContext.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct epoll_event;

namespace zd::server {

// Threads that run jobs in the order they were submitted, each with its own WorkerContext, and
// that wait for the descriptors others watch through them: a connection armed with watch() wakes
// one waiting thread when it is ready, which runs the event handler for it at once, so a request
// read is run and answered by the thread the kernel woke for it. Every thread waits in one shared
// epoll set; a descriptor is armed for one event at a time (EPOLLONESHOT), so its handler never
// runs on two threads at once. Jobs wake a thread through a pipe in the same set.
//
// Limited jobs (client queries, which may run long) may take every worker; more wait in their own
// queue. A standby thread keeps the other jobs and the watched descriptors served while limited
// jobs hold every worker: it joins the set once a tick has passed with all of them held and none
// ended, and leaves it when a worker is free again. Short limited jobs thus never have a thread
// read their requests only to hand them on to another.
class WorkerPool
{
public:
    using Job = std::function<void(WorkerContext&)>;
    // Runs for a watched descriptor that became ready: its tag and the epoll events.
    using EventHandler = std::function<void(WorkerContext&, void* tag, std::uint32_t events)>;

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
    // How many limited jobs run at once: one per worker.
    int limitedShare() const;
    // Places of the limited share free now, none while limited jobs wait.
    int spareLimited();
    // Set before start(): what a thread runs for a ready descriptor.
    void setEventHandler(EventHandler handler) { events_ = std::move(handler); }
    // Arms fd for one event of events (EPOLLIN, EPOLLOUT); the handler gets tag (not null) once
    // and must arm it again for the next. The first call adds the descriptor to the set; false
    // when the system refused it.
    bool watch(int fd, void* tag, std::uint32_t events, bool first = false);
    // Takes fd out of the set; for a descriptor no thread may get an event of any more.
    void unwatch(int fd);
    // Lets running jobs finish, drops queued ones, joins the threads.
    void stop();
    int size() const { return int(threads_.size()); }
    // Times the standby has joined the set: how often limited jobs held every worker.
    int standbyTurns();
    // Whether a thread waits in the set now, free to take the next ready descriptor.
    bool anyWaiting() const { return waiting_.load(std::memory_order_relaxed) > 0; }

private:
    void run(int index, const QString& databasePath, const WorkerInit& init, bool standby);
    // The standby's loop: ticks while limited jobs run, serves while they hold every worker.
    void standBy(WorkerContext& context);
    // Serves as a worker does, limited jobs aside, until a worker is free again.
    void serveWhileHeld(WorkerContext& context);
    // Under mutex_, after a limited job took a place: starts the standby's ticks when it took the last.
    void noteLimitedStarted();
    // Runs a job; what it raises is logged, not let through to the thread.
    static void runJob(WorkerContext& context, const Job& job);
    // Waits up to timeoutMs (-1: for ever) in the set, counted in waiting_, and handles the event.
    void waitForEvent(WorkerContext& context, int timeoutMs);
    // Runs the handler for one event of the set; the pipe is drained and armed again.
    void handle(WorkerContext& context, const epoll_event& event);
    // Under mutex_: whether a thread may take a job now.
    bool runnable() const;
    // Has a waiting thread look at the queues.
    void wake();
    // leaveLimited() for a thread that takes the next job itself.
    void leaveLimitedForNext();
    void closeDescriptors();

    std::mutex mutex_;
    std::condition_variable started_;
    EventHandler events_;
    int epoll_ = -1;
    // Readable while jobs wait: armed for one thread at a time, which arms it again at once.
    int jobPipe_[2] = {-1, -1};
    std::deque<Job> jobs_;
    std::deque<Job> limited_;
    int limitedRunning_ = 0;
    std::vector<std::thread> threads_;
    std::thread standby_;
    std::condition_variable standbyWake_;
    // Whether the standby waits a tick at a time, as it does from the moment limited jobs first
    // hold every worker until none runs.
    bool standbyTicking_ = false;
    int standbyTurns_ = 0;
    // Limited jobs ended so far: the standby sees from it whether any ended over a tick.
    std::uint64_t limitedEnded_ = 0;
    int ready_ = 0;
    int count_ = 0;
    std::atomic<int> waiting_{0};
    QString initError_;
    bool stopping_ = false;
};

} // namespace zd::server
