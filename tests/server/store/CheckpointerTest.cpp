#include "StoreTestSupport.h"

#include "server/store/Checkpointer.h"
#include "server/store/SharedFile.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"
#include "server/store/WalSync.h"

#include <QByteArray>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>

namespace zd::store::test {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kPageBytes = 4096;

class store_Checkpointer : public TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        db().exec("CREATE TABLE page (body BLOB NOT NULL)");
        // Thousands of commits: their syncs would only slow the test, the WAL grows the same.
        db().exec("PRAGMA synchronous=OFF");
        handCheckpointsOver(db());
    }
    qint64 walBytes() const { return QFileInfo(path() + QStringLiteral("-wal")).size(); }

    // One commit of about one page's worth of new data.
    void commitAPage()
    {
        Transaction tx(db());
        execute(db(), "INSERT INTO page (body) VALUES (?)", {QByteArray(3000, 'x')});
        tx.commit();
    }
};

// A worker's commits leave the WAL to the checkpointer: past the length where SQLite's own
// checkpoint would have run on the committing call, no commit has copied anything back.
TEST_F(store_Checkpointer, CommitsDoNotCheckpoint)
{
    Checkpointer checkpointer(path(), {.passivePages = 100000, .lockedPages = 200000, .idle = 1h});
    for (int i = 0; i < 1500; ++i)
        commitAPage();
    EXPECT_GT(walBytes(), 1500 * kPageBytes);
    const CheckpointCounts counts = checkpointer.counts();
    EXPECT_EQ(counts.passive + counts.truncated, 0u);
}

// Once the writers pause, a truncating checkpoint empties the WAL, the rows being in the file.
TEST_F(store_Checkpointer, EmptiesTheWalWhenIdle)
{
    Checkpointer checkpointer(path(), {.passivePages = 100000, .lockedPages = 200000, .idle = 200ms});
    for (int i = 0; i < 50; ++i)
        commitAPage();
    EXPECT_GT(walBytes(), 0);
    EXPECT_TRUE(eventually([&] { return checkpointer.counts().truncated >= 1; }));
    EXPECT_EQ(walBytes(), 0);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM page").toInt(), 50);
    // New commits after the truncation are checkpointed at the next pause too.
    commitAPage();
    EXPECT_GT(walBytes(), 0);
    EXPECT_TRUE(eventually([&] { return checkpointer.counts().truncated >= 2; }));
    EXPECT_EQ(walBytes(), 0);
}

// A writer that never pauses still has its WAL copied back and started again from the front:
// it stays near the checkpointer's lengths instead of growing with every bill. Every hundred
// commits the writer lets a starved checkpointer catch up, so that a loaded machine neither fails
// the test nor hands the work to the committing worker's own checkpoint (at twice the locked
// length, which a hundred commits from a caught-up WAL do not reach).
TEST_F(store_Checkpointer, KeepsTheWalShortUnderASteadyWriter)
{
    // A checkpoint that finds the WAL busy is tried again a quarter of the idle time later.
    const CheckpointPolicy policy{.passivePages = 50, .lockedPages = 200, .idle = 1s};
    Checkpointer checkpointer(path(), policy);
    const auto caughtUp = [&] {
        WalWatch& w = db().sharedFile().wal;
        std::lock_guard hold(w.mutex);
        return w.pages - w.copied < policy.passivePages;
    };
    qint64 longest = 0;
    std::uint64_t before = 0;
    for (int i = 1; i <= 3000; ++i) {
        commitAPage();
        longest = std::max(longest, walBytes());
        // A hundred commits grow the WAL past the checkpointer's length: one must have followed.
        if (i % 100 == 0) {
            ASSERT_TRUE(eventually([&] { return checkpointer.counts().passive > before && caughtUp(); }))
                << "no checkpoint after commit " << i;
            before = checkpointer.counts().passive;
        }
    }
    EXPECT_LT(longest, 1000 * kPageBytes) << "the WAL grew to " << longest << " bytes";
}

// A checkpointer that falls behind (here: one that never wakes for growth) does not let the WAL
// grow without bound: past twice its locked length the committing worker checkpoints itself.
TEST_F(store_Checkpointer, ALaggingCheckpointerLeavesTheCommitsToCheckpoint)
{
    Checkpointer checkpointer(path(), {.passivePages = 100000, .lockedPages = 100, .idle = 1h});
    qint64 longest = 0;
    for (int i = 0; i < 3000; ++i) {
        commitAPage();
        longest = std::max(longest, walBytes());
    }
    EXPECT_LT(longest, 600 * kPageBytes) << "the WAL grew to " << longest << " bytes";
}

// Stopping runs a last truncating checkpoint even while other connections stay open.
TEST_F(store_Checkpointer, StopEmptiesTheWal)
{
    Checkpointer checkpointer(path(), {.passivePages = 100000, .lockedPages = 200000, .idle = 1h});
    for (int i = 0; i < 20; ++i)
        commitAPage();
    EXPECT_GT(walBytes(), 0);
    checkpointer.stop();
    EXPECT_EQ(walBytes(), 0);
    EXPECT_EQ(checkpointer.counts().truncated, 1u);
}

// A sync of the database file that fails stops the checkpoints: the descriptor has reported the
// error, and a later checkpoint's own sync through it would pass over pages the disk dropped, then
// start the WAL that holds them again. The WAL keeps every commit, and the file's writes fail.
TEST_F(store_Checkpointer, AFailedSyncOfTheFileStopsTheCheckpointsAndFailsTheWrites)
{
    std::atomic<int> fileSyncs{0};
    db().sharedFile().wal.beforeFileSync = [&] {
        ++fileSyncs;
        return false;
    };
    Checkpointer checkpointer(path(), {.passivePages = 50, .lockedPages = 100000, .idle = 100ms});
    int committed = 0;
    ASSERT_TRUE(eventually([&] {
        commitAPage();
        ++committed;
        return fileSyncs.load() > 0;
    }));
    const CheckpointCounts failedAt = checkpointer.counts();
    EXPECT_EQ(failedAt.locked, 0u) << "the tail was copied after the failed sync";
    Connection worker = openConnection(path());
    shareWalSyncs(worker);
    EXPECT_THROW(
        {
            Transaction tx(worker);
            execute(worker, "INSERT INTO page (body) VALUES (x'00')");
            tx.commit();
        },
        StoreError);
    for (int i = 0; i < 100; ++i)
        commitAPage();
    checkpointer.stop();
    const CheckpointCounts after = checkpointer.counts();
    EXPECT_EQ(after.passive, failedAt.passive);
    EXPECT_EQ(after.truncated, 0u);
    EXPECT_EQ(fileSyncs.load(), 1);
    EXPECT_GT(walBytes(), 100 * kPageBytes);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM page").toInt(), committed + 100 + 1);
}

// Without a checkpointer on the file, a worker's connection checkpoints as SQLite's automatic
// checkpoint would, so that a tool or a test that opens a worker store alone keeps a short WAL.
TEST_F(store_Checkpointer, CheckpointsItselfWhenNoCheckpointerRuns)
{
    qint64 longest = 0;
    for (int i = 0; i < 3000; ++i) {
        commitAPage();
        longest = std::max(longest, walBytes());
    }
    EXPECT_LT(longest, 1500 * kPageBytes) << "the WAL grew to " << longest << " bytes";
}

} // namespace
} // namespace zd::store::test
