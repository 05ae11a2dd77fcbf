#include "server/net/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using zd::server::WorkerContext;
using zd::server::WorkerPool;

namespace {

using namespace std::chrono_literals;

// Waits until done() holds or the time is up; false when it did not hold in time.
template <typename F> bool eventually(F done, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void startPool(WorkerPool& pool, int threads)
{
    QString error;
    ASSERT_TRUE(pool.start(threads, QString(), {}, &error)) << error.toStdString();
}

} // namespace

// Jobs come from several threads in bursts with pauses between them, so the pool's threads keep
// going to sleep and being woken: a lost wake-up leaves a job unrun.
TEST(WorkerPool, RunsEveryJobOnceWhetherThreadsSleepOrNot)
{
    struct Case
    {
        int threads;
        int submitters;
        int bursts;
        int perBurst;
        std::chrono::microseconds pause;
    };
    const Case cases[] = {
        {1, 1, 200, 1, 200us}, // one thread, asleep before every job
        {4, 4, 100, 3, 100us}, // fewer jobs per burst than threads
        {8, 3, 50, 40, 0us},   // more jobs than threads, no pause
        {3, 8, 100, 2, 50us},  // more submitters than threads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.submitters << " submitters");
        WorkerPool pool;
        startPool(pool, c.threads);
        const int total = c.submitters * c.bursts * c.perBurst;
        std::vector<std::atomic<int>> runs(static_cast<size_t>(total));
        std::vector<std::thread> submitters;
        for (int s = 0; s < c.submitters; ++s)
            submitters.emplace_back([&, s] {
                for (int b = 0; b < c.bursts; ++b) {
                    for (int j = 0; j < c.perBurst; ++j) {
                        const int id = (s * c.bursts + b) * c.perBurst + j;
                        const auto job = [&runs, id](WorkerContext&) { runs[size_t(id)].fetch_add(1); };
                        if (j % 2)
                            pool.submitLimited(job);
                        else
                            pool.submit(job);
                    }
                    std::this_thread::sleep_for(c.pause);
                }
            });
        for (std::thread& t : submitters)
            t.join();
        const auto allRan = [&] {
            for (const auto& r : runs)
                if (r.load() == 0)
                    return false;
            return true;
        };
        EXPECT_TRUE(eventually(allRan));
        pool.stop();
        for (int id = 0; id < total; ++id)
            ASSERT_EQ(runs[size_t(id)].load(), 1) << "job " << id;
    }
}

// Limited jobs may hold every worker; while they do, an ordinary job and a watched descriptor are
// still served (by the standby), and limited jobs queued meanwhile start as the running ones end,
// never more at once than the share.
TEST(WorkerPool, LimitedJobsKeepToTheirShare)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int tag = 0;
    std::atomic<bool> eventHandled{false};
    WorkerPool pool;
    pool.setEventHandler([&](WorkerContext&, void*, std::uint32_t) { eventHandled = true; });
    startPool(pool, 4);
    ASSERT_EQ(pool.limitedShare(), 4);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> finished{0};
    std::atomic<bool> release{false};
    const auto limitedJob = [&](WorkerContext&) {
        const int now = running.fetch_add(1) + 1;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        while (!release.load())
            std::this_thread::sleep_for(1ms);
        running.fetch_sub(1);
        finished.fetch_add(1);
    };
    for (int i = 0; i < 10; ++i)
        pool.submitLimited(limitedJob);
    ASSERT_TRUE(eventually([&] { return running.load() == 4; }));

    std::atomic<bool> ordinaryRan{false};
    pool.submit([&](WorkerContext&) { ordinaryRan = true; });
    EXPECT_TRUE(eventually([&] { return ordinaryRan.load(); }));
    ASSERT_TRUE(pool.watch(fds[0], &tag, EPOLLIN, true));
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_TRUE(eventually([&] { return eventHandled.load(); }));
    EXPECT_GE(pool.standbyTurns(), 1);
    // A job taking a place itself finds none while the share is full.
    EXPECT_FALSE(pool.enterLimited());

    release = true;
    EXPECT_TRUE(eventually([&] { return finished.load() == 10; }));
    EXPECT_EQ(most.load(), 4);
    EXPECT_TRUE(pool.enterLimited());
    pool.leaveLimited();
    // Every worker free again: the standby has handed the pool back, and jobs still run.
    std::atomic<int> after{0};
    const auto count = [&](WorkerContext&) { ++after; };
    for (int i = 0; i < 20; ++i) {
        if (i % 2)
            pool.submitLimited(count);
        else
            pool.submit(count);
    }
    EXPECT_TRUE(eventually([&] { return after.load() == 20; }));
    pool.stop();
    ::close(fds[0]);
    ::close(fds[1]);
}

// stop() waits for the running jobs to end and returns; the pool can start again, with or
// without a stop before.
TEST(WorkerPool, StopWaitsForRunningJobsAndRestarts)
{
    WorkerPool pool;
    startPool(pool, 2);
    std::latch started(2);
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    for (int i = 0; i < 2; ++i)
        pool.submit([&](WorkerContext&) {
            started.count_down();
            while (!release.load())
                std::this_thread::sleep_for(1ms);
            ran.fetch_add(1);
        });
    started.wait();
    // Queued behind the running jobs: stop() drops them unless a thread got free first.
    for (int i = 0; i < 5; ++i)
        pool.submit([&](WorkerContext&) { ran.fetch_add(100); });
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        pool.stop();
        stopped = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(stopped.load());
    release = true;
    stopper.join();
    EXPECT_EQ(ran.load() % 100, 2);

    startPool(pool, 3);
    std::atomic<int> after{0};
    for (int i = 0; i < 20; ++i)
        pool.submit([&](WorkerContext&) { after.fetch_add(1); });
    EXPECT_TRUE(eventually([&] { return after.load() == 20; }));
    // Started again without a stop: the threads of the first start end first.
    startPool(pool, 2);
    EXPECT_EQ(pool.size(), 2);
    for (int i = 0; i < 20; ++i)
        pool.submit([&](WorkerContext&) { after.fetch_add(1); });
    EXPECT_TRUE(eventually([&] { return after.load() == 40; }));
    pool.stop();
}

// Each thread's wake-up takes descriptors: without them start answers false and says why, and
// once some are free again the same pool starts. In a child process, so the limit touches nothing
// else of the test run.
TEST(WorkerPool, StartWithoutDescriptorsFailsAndLaterStarts)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A low limit, and every descriptor under it taken.
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> taken{::open("/dev/null", O_RDONLY)};
        for (int fd; taken.front() >= 0 && (fd = ::dup(taken.front())) >= 0;)
            taken.push_back(fd);
        WorkerPool pool;
        QString error;
        if (pool.start(4, QString(), {}, &error) || !error.contains(QStringLiteral("no pipe")))
            ::_exit(1);
        for (int fd : taken)
            ::close(fd);
        std::atomic<int> ran{0};
        if (!pool.start(4, QString(), {}, &error))
            ::_exit(2);
        for (int i = 0; i < 10; ++i)
            pool.submit([&](WorkerContext&) { ran.fetch_add(1); });
        ::_exit(eventually([&] { return ran.load() == 10; }) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: start did not fail as it should, 2: no start later, 3: jobs lost";
}

// A watched descriptor armed again and again (a pipe that stays readable) gets its handler on one
// thread at a time, however many threads wait; ordinary jobs still run meanwhile.
TEST(WorkerPool, WatchedDescriptorIsHandledByOneThreadAtATime)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    constexpr int kTurns = 400;
    int tag = 0;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> turns{0};
    std::atomic<bool> wrongTag{false};
    WorkerPool pool;
    pool.setEventHandler([&](WorkerContext&, void* got, std::uint32_t events) {
        wrongTag = wrongTag || got != &tag || !(events & EPOLLIN);
        if (inside.fetch_add(1) != 0)
            ++overlaps;
        std::this_thread::sleep_for(50us);
        inside.fetch_sub(1);
        if (turns.fetch_add(1) + 1 < kTurns)
            pool.watch(fds[0], &tag, EPOLLIN);
    });
    startPool(pool, 4);
    ASSERT_TRUE(pool.watch(fds[0], &tag, EPOLLIN, true));
    std::atomic<int> jobs{0};
    for (int i = 0; i < 50; ++i)
        pool.submit([&](WorkerContext&) { jobs.fetch_add(1); });
    EXPECT_TRUE(eventually([&] { return turns.load() == kTurns && jobs.load() == 50; }));
    pool.stop();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_FALSE(wrongTag.load());
    EXPECT_EQ(turns.load(), kTurns); // none after the last arming
    ::close(fds[0]);
    ::close(fds[1]);
}
