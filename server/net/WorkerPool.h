#pragma once

#include "server/net/CallContext.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zd::server {

// Threads that run jobs in the order they were submitted, each with its own WorkerContext, and
// that wait for the descriptors others watch through them: a connection armed with watch() wakes
// one waiting thread when it is ready, which runs the event handler for it at once, so a request
// read is run and answered by the thread the kernel woke for it. Limited jobs (long client
// queries) take at most all threads but one at a time, so the other jobs always find a thread;
// they wait in their own queue meanwhile. Every thread waits in one shared epoll set; a
// descriptor is armed for one event at a time (EPOLLONESHOT), so its handler never runs on two
// threads at once. Jobs wake a thread through a pipe in the same set.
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
    // How many limited jobs run at once: all threads but one, at least one.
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

private:
    void run(int index, const QString& databasePath, const WorkerInit& init);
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
    int ready_ = 0;
    int count_ = 0;
    QString initError_;
    bool stopping_ = false;
};

} // namespace zd::server
