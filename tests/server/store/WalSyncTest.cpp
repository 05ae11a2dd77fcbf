/*
 * Checks that commits on one database file share the syncs of its write-ahead log and still return
 * only once they are durable. Connections from openWorker() join the sharing, and what they share
 * hangs on the file's SharedFile: the counts read by walSyncCounts() and the beforeSync hook.
 * Through the hook a test takes part in a sync: it is told up to which commit the sync reaches,
 * may hold it up, and its result decides whether the sync succeeds. The counts are then compared
 * with the rows that db(), a connection apart from the workers, can see.
 */
#include "StoreTestSupport.h"

#include "server/store/SharedFile.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"
#include "server/store/WalSync.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace zd::store::test {
namespace {

using namespace std::chrono_literals;

class store_WalSync : public TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        // This commit is not among the counted ones: the first test expects exactly its own eight.
        db().exec("CREATE TABLE entry (writer INTEGER NOT NULL)");
    }
    // The hooks capture locals of the test body by reference, and those are gone by now, so no
    // hook may stay behind.
    void TearDown() override { file().syncs.beforeSync = nullptr; }

    SharedFile& file() { return db().sharedFile(); }
    // A connection as a worker opens it.
    Connection openWorker()
    {
        Connection c = openConnection(path());
        shareWalSyncs(c);
        return c;
    }
    int entries() { return scalar(db(), "SELECT count(*) FROM entry").toInt(); }
};

// While one commit's sync runs, the write lock is free: the writers queued behind it commit, none
// of them returns before a sync begun after its commit, and one sync serves them all.
TEST_F(store_WalSync, CommitsThatLandDuringASyncShareTheNextOne)
{
    constexpr int kLater = 7;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> syncsBegun{0};
    std::vector<std::uint64_t> covered; // only the syncing thread appends, one sync at a time
    file().syncs.beforeSync = [&](std::uint64_t upTo) {
        covered.push_back(upTo);
        // Only the first sync is held, so the second can run as soon as this one is released.
        if (syncsBegun.fetch_add(1) == 0)
            released.wait();
        return true;
    };
    std::atomic<int> returned{0};
    // One slot for each writer, sized before any thread starts, so the threads write without a
    // lock.
    std::vector<QString> failures(kLater + 1);
    const auto writer = [&](int w) {
        // An exception that left the thread function would end the whole process, so the message
        // is kept and checked after the join.
        try {
            Connection own = openWorker();
            Transaction tx(own);
            execute(own, "INSERT INTO entry (writer) VALUES (?)", {w});
            tx.commit();
            ++returned;
        } catch (const StoreError& e) {
            failures[size_t(w)] = e.message();
        }
    };
    std::vector<std::thread> writers;
    writers.emplace_back(writer, 0);
    // The others start only once the first sync has begun. Otherwise some of their commits could
    // be covered by it and the expected {1, 8} would not hold.
    ASSERT_TRUE(eventually([&] { return syncsBegun.load() == 1; }));
    for (int w = 1; w <= kLater; ++w)
        writers.emplace_back(writer, w);
    // Kept in a variable and not asserted: a return here would leave the first sync waiting and
    // the threads unjoined.
    const bool allCommitted = eventually([&] { return walSyncCounts(file()).commits == kLater + 1; });
    EXPECT_TRUE(allCommitted) << "the first sync held the writers up";
    // After a timeout the number of rows is open, so the count is compared with itself and only
    // the failure above is reported.
    EXPECT_EQ(entries(), allCommitted ? kLater + 1 : entries());
    EXPECT_EQ(returned.load(), 0) << "a commit returned before its sync";
    release.set_value();
    for (std::thread& t : writers)
        t.join();
    for (const QString& f : failures)
        EXPECT_TRUE(f.isEmpty()) << f.toStdString();
    const WalSyncCounts counts = walSyncCounts(file());
    EXPECT_EQ(counts.commits, std::uint64_t(kLater + 1));
    EXPECT_EQ(counts.durable, counts.commits);
    // The first sync reached commit 1 alone; the second reached commit 8, taking in the seven that
    // landed meanwhile.
    EXPECT_EQ(covered, (std::vector<std::uint64_t>{1, kLater + 1}));
    EXPECT_EQ(counts.syncs, 2u);
}

// Every way a worker's connection commits returns only once a sync covers the commit; a
// transaction that wrote nothing needs none.
TEST_F(store_WalSync, EveryWayOfCommittingIsDurableWhenItReturns)
{
    const struct
    {
        const char* name;
        std::function<void(Connection&)> write;
        // Rows the case adds; 0 also means that no commit and no sync are expected.
        int rows;
    } cases[] = {
        {"transaction",
         [](Connection& c) {
             Transaction tx(c);
             execute(c, "INSERT INTO entry (writer) VALUES (1)");
             tx.commit();
         },
         1},
        {"atomic scope",
         [](Connection& c) {
             AtomicScope scope(c);
             execute(c, "INSERT INTO entry (writer) VALUES (2)");
             scope.commit();
         },
         1},
        {"statement outside a transaction",
         [](Connection& c) { execute(c, "INSERT INTO entry (writer) VALUES (3)"); }, 1},
        {"text run straight on the connection", [](Connection& c) { c.exec("INSERT INTO entry VALUES (4)"); },
         1},
        {"transaction run straight on the connection",
         [](Connection& c) {
             c.exec("BEGIN IMMEDIATE; INSERT INTO entry VALUES (5); INSERT INTO entry VALUES (6); COMMIT");
         },
         2},
        {"transaction that wrote nothing",
         [](Connection& c) {
             Transaction tx(c);
             queryValue(c, "SELECT count(*) FROM entry");
             tx.commit();
         },
         0},
    };
    Connection worker = openWorker();
    EXPECT_EQ(queryValue(worker, "PRAGMA synchronous").toInt(), 1) << "NORMAL, the syncs are ours";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WalSyncCounts before = walSyncCounts(file());
        // Read through db(), so the worker's rows show up only once they are committed.
        const int rowsBefore = entries();
        c.write(worker);
        const WalSyncCounts after = walSyncCounts(file());
        // Commits are counted, not rows: the case that inserts 5 and 6 adds two rows but one
        // commit and one sync.
        const std::uint64_t commits = c.rows > 0 ? 1 : 0;
        EXPECT_EQ(entries(), rowsBefore + c.rows);
        EXPECT_EQ(after.commits, before.commits + commits);
        EXPECT_EQ(after.syncs, before.syncs + commits);
        EXPECT_EQ(after.durable, after.commits);
        EXPECT_FALSE(worker.holdsWriteLock());
    }
}

// A sync that fails fails its commit and every later one, whichever way it was made: the disk may
// have dropped pages that lie under them.
TEST_F(store_WalSync, FailedSyncFailsItsCommitAndEveryLaterOne)
{
    Connection worker = openWorker();
    Connection other = openWorker();
    // Runs before the hook is set, so commit 1 is durable and marks where durability must stop.
    execute(worker, "INSERT INTO entry (writer) VALUES (0)");
    int syncs = 0;
    // Fails the first sync only (1 > 1 is false); a second call would succeed, so the later cases
    // cannot fail because of the hook.
    file().syncs.beforeSync = [&](std::uint64_t) { return ++syncs > 1; };
    const auto transaction = [](Connection& c) {
        Transaction tx(c);
        execute(c, "INSERT INTO entry (writer) VALUES (1)");
        tx.commit();
    };
    const struct
    {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"the commit whose sync failed", [&] { transaction(worker); }},
        {"a later commit with a good sync", [&] { transaction(worker); }},
        {"a later commit on another connection", [&] { transaction(other); }},
        {"a statement outside a transaction",
         [&] { execute(other, "INSERT INTO entry (writer) VALUES (2)"); }},
        {"text run straight on the connection", [&] { other.exec("INSERT INTO entry VALUES (3)"); }},
    };
    // The order matters: the first case makes the sync fail, and the rest rely on that.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.write(), StoreError);
        EXPECT_FALSE(worker.holdsWriteLock());
        EXPECT_FALSE(other.holdsWriteLock());
    }
    EXPECT_EQ(walSyncCounts(file()).durable, 1u);
    EXPECT_EQ(syncs, 1) << "no sync after the failed one";
}

} // namespace
} // namespace zd::store::test
