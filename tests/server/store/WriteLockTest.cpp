#include "StoreTestSupport.h"

#include "server/store/SharedFile.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"

#include <sqlite3.h>

#include <QVariantList>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace zd::store::test {
namespace {

using namespace std::chrono_literals;

class store_WriteLock : public TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        db().exec("CREATE TABLE arrival (writer INTEGER NOT NULL UNIQUE)");
    }
    WriteLock& lock() { return db().sharedFile().writeLock; }

    // Waits until `count` writers stand in the queue; false after a few seconds.
    bool queueReaches(int count)
    {
        for (int i = 0; i < 5000; ++i) {
            if (lock().queued() >= count)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

// Writers that came one after the other while the lock was held go in that order, each woken in
// turn: none of them retries in SQLite's busy handler.
TEST_F(store_WriteLock, WritersGoInTheOrderTheyCameAndNeverNap)
{
    constexpr int kWriters = 8;
    const std::uint64_t napsBefore = busyHandlerCalls();
    std::vector<std::thread> writers;
    std::vector<QString> failures(kWriters);
    {
        Transaction holding(db());
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([this, w, &failures] {
                try {
                    Connection own = openConnection(path());
                    Transaction tx(own);
                    execute(own, "INSERT INTO arrival (writer) VALUES (?)", {w});
                    tx.commit();
                } catch (const StoreError& e) {
                    failures[size_t(w)] = e.message();
                }
            });
            ASSERT_TRUE(queueReaches(w + 1)) << "writer " << w << " never queued";
        }
        holding.commit();
    }
    for (std::thread& t : writers)
        t.join();
    for (const QString& f : failures)
        EXPECT_TRUE(f.isEmpty()) << f.toStdString();
    QList<QVariantList> expected;
    for (int w = 0; w < kWriters; ++w)
        expected.append(QVariantList{qint64(w)});
    EXPECT_EQ(rows(db(), "SELECT writer FROM arrival ORDER BY rowid"), expected);
    EXPECT_EQ(busyHandlerCalls(), napsBefore);
    EXPECT_EQ(lock().waited(), std::uint64_t(kWriters));
}

// A writer asking ahead goes before every writer waiting already, and they follow in their order.
TEST_F(store_WriteLock, AWriterAskingAheadGoesBeforeTheQueue)
{
    std::mutex mutex;
    std::vector<int> order;
    const auto writer = [&](int w, bool ahead) {
        WriteLockGuard guard(lock(), ahead);
        std::lock_guard hold(mutex);
        order.push_back(w);
    };
    std::vector<std::thread> writers;
    lock().lock();
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back(writer, w, false);
        ASSERT_TRUE(queueReaches(w + 1)) << "writer " << w << " never queued";
    }
    writers.emplace_back(writer, 9, true);
    ASSERT_TRUE(queueReaches(4));
    lock().unlock();
    for (std::thread& t : writers)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{9, 0, 1, 2}));
}

// Whatever way a write ends, the lock is free again: another connection of this thread can write
// (it is refused while this thread still holds the lock).
TEST_F(store_WriteLock, IsGivenBackOnEveryPath)
{
    const struct
    {
        const char* name;
        std::function<void(Connection&)> write;
    } cases[] = {
        {"commit",
         [](Connection& c) {
             Transaction tx(c);
             execute(c, "INSERT INTO arrival (writer) VALUES (1)");
             tx.commit();
         }},
        {"exception in a transaction",
         [](Connection& c) {
             Transaction tx(c);
             execute(c, "INSERT INTO arrival (writer) VALUES (2)");
             throw StoreError(QStringLiteral("the call failed"));
         }},
        {"failed commit after the database rolled back",
         [](Connection& c) {
             Transaction tx(c);
             sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
             tx.commit();
         }},
        {"atomic scope committed",
         [](Connection& c) {
             AtomicScope scope(c);
             execute(c, "INSERT INTO arrival (writer) VALUES (3)");
             scope.commit();
         }},
        {"atomic scope left by an exception",
         [](Connection& c) {
             AtomicScope scope(c);
             execute(c, "INSERT INTO arrival (writer) VALUES (4)");
             throw StoreError(QStringLiteral("the call failed"));
         }},
        {"write outside a transaction",
         [](Connection& c) { execute(c, "INSERT INTO arrival (writer) VALUES (5)"); }},
        {"failed write outside a transaction",
         [](Connection& c) { execute(c, "INSERT INTO arrival (writer) VALUES (NULL)"); }},
        {"statement reset after its first row",
         [](Connection& c) {
             Statement s(c, "INSERT INTO arrival (writer) VALUES (6), (7) RETURNING writer");
             EXPECT_TRUE(s.step());
             EXPECT_TRUE(c.holdsWriteLock());
             s.reset();
         }},
    };
    Connection other = openConnection(path());
    int n = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write(db());
        } catch (const StoreError&) {
        }
        EXPECT_FALSE(db().holdsWriteLock());
        EXPECT_NO_THROW(execute(other, "INSERT INTO arrival (writer) VALUES (?)", {++n}));
    }
    EXPECT_EQ(rows(db(), "SELECT writer FROM arrival WHERE writer < 100 ORDER BY writer"),
              (QList<QVariantList>{{1}, {3}, {5}, {6}, {7}}));
}

// A writer reads through the page cache, unmapped before it queues; the queries after it read
// through the mapping again, however its transaction ended.
TEST_F(store_WriteLock, WritersReadUnmappedAndQueriesMapped)
{
    const auto mapping = [&] { return scalar(db(), "PRAGMA mmap_size").toLongLong(); };
    ASSERT_GT(mapping(), 0);
    {
        Transaction tx(db());
        EXPECT_EQ(mapping(), 0);
        execute(db(), "INSERT INTO arrival (writer) VALUES (1)");
        tx.commit();
    }
    EXPECT_GT(mapping(), 0);
    try {
        AtomicScope scope(db());
        EXPECT_EQ(mapping(), 0);
        throw StoreError(QStringLiteral("the call failed"));
    } catch (const StoreError&) {
    }
    EXPECT_GT(mapping(), 0);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM arrival").toInt(), 1);
}

// A second connection of a thread that holds the lock would wait for itself for ever: refused.
TEST_F(store_WriteLock, RefusesAWriterWaitingForItsOwnThread)
{
    Connection other = openConnection(path());
    Transaction tx(db());
    EXPECT_THROW(Transaction second(other), StoreError);
    EXPECT_THROW(execute(other, "INSERT INTO arrival (writer) VALUES (1)"), StoreError);
    EXPECT_EQ(scalar(other, "SELECT count(*) FROM arrival").toInt(), 0) << "a reader needs no lock";
}

// Readers never queue behind a writer.
TEST_F(store_WriteLock, ReadersPassAHeldLock)
{
    Transaction tx(db());
    execute(db(), "INSERT INTO arrival (writer) VALUES (1)");
    auto read = std::async(std::launch::async, [this] {
        Connection own = openConnection(path());
        return scalar(own, "SELECT count(*) FROM arrival").toInt();
    });
    ASSERT_EQ(read.wait_for(10s), std::future_status::ready) << "the reader waited for the writer";
    EXPECT_EQ(read.get(), 0);
    EXPECT_EQ(lock().queued(), 0);
}

// A writer outside this process (a backup, an administrator's tool) is still waited for, in the
// busy handler, and the server's write goes through once it has finished.
TEST_F(store_WriteLock, WaitsInTheBusyHandlerForAnOutsideWriter)
{
    sqlite3* outside = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &outside), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outside, "BEGIN IMMEDIATE; INSERT INTO arrival (writer) VALUES (1)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const std::uint64_t napsBefore = busyHandlerCalls();
    std::thread finisher([outside] {
        std::this_thread::sleep_for(300ms);
        sqlite3_exec(outside, "COMMIT", nullptr, nullptr, nullptr);
    });
    {
        Transaction tx(db());
        execute(db(), "INSERT INTO arrival (writer) VALUES (2)");
        tx.commit();
    }
    finisher.join();
    sqlite3_close(outside);
    EXPECT_GT(busyHandlerCalls(), napsBefore);
    EXPECT_EQ(rows(db(), "SELECT writer FROM arrival ORDER BY rowid"), (QList<QVariantList>{{1}, {2}}));
}

// The histogram's percentiles come within a bucket (10%) of the samples', never past the largest.
TEST(store_DurationHistogram, PercentilesFallWithinABucketOfTheSamples)
{
    DurationHistogram h;
    EXPECT_EQ(h.percentileMs(0.5), 0.0);
    for (int ms = 1; ms <= 100; ++ms)
        h.add(std::chrono::milliseconds(ms));
    h.add(std::chrono::nanoseconds(-5)); // a clock step back counts as nothing
    EXPECT_EQ(h.count(), 101u);
    EXPECT_DOUBLE_EQ(h.maxMs(), 100.0);
    EXPECT_NEAR(h.meanMs(), 5050.0 / 101, 1e-9);
    const struct
    {
        double p;
        double sample;
    } cases[] = {{0.005, 0}, {0.01, 1}, {0.02, 2}, {0.5, 50}, {0.9, 90}, {0.99, 99}, {1.0, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        const double got = h.percentileMs(c.p);
        EXPECT_GE(got, c.sample);
        EXPECT_LE(got, std::max(c.sample * 1.1, 0.001));
        EXPECT_LE(got, h.maxMs());
    }
}

// A hold is timed from the moment the lock is granted, to a waiter from its hand-over and not from
// when it asked; a commit's time is split off from the statements before it.
TEST_F(store_WriteLock, TimesEachHoldFromItsGrantAndSplitsOffTheCommit)
{
    lock().resetHoldTimes();
    {
        Transaction tx(db());
        execute(db(), "INSERT INTO arrival (writer) VALUES (1)");
        std::this_thread::sleep_for(120ms);
        tx.commit();
    }
    HoldTimes t = lock().holdTimes();
    ASSERT_EQ(t.held.count(), 1u);
    EXPECT_EQ(t.commit.count(), 1u);
    EXPECT_GE(t.statements.maxMs(), 120.0);
    EXPECT_NEAR(t.held.maxMs(), t.wake.maxMs() + t.statements.maxMs() + t.commit.maxMs(), 0.01);

    lock().resetHoldTimes();
    {
        Transaction tx(db());
        execute(db(), "INSERT INTO arrival (writer) VALUES (2)");
    } // rolled back: no commit part
    t = lock().holdTimes();
    EXPECT_EQ(t.held.count(), 1u);
    EXPECT_EQ(t.commit.count(), 0u);

    lock().resetHoldTimes();
    lock().lock();
    std::thread waiter([this] {
        lock().lock();
        lock().unlock();
    });
    ASSERT_TRUE(queueReaches(1));
    std::this_thread::sleep_for(300ms);
    lock().unlock();
    waiter.join();
    t = lock().holdTimes();
    ASSERT_EQ(t.held.count(), 2u);
    EXPECT_GE(t.held.maxMs(), 300.0);
    EXPECT_LT(t.held.percentileMs(0.5), 150.0) << "the waiter's hold included its wait";
    EXPECT_EQ(t.commit.count(), 0u);
}

} // namespace
} // namespace zd::store::test
