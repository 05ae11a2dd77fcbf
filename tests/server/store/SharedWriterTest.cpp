#include "StoreTestSupport.h"

#include "server/store/Authorizer.h"
#include "server/store/SharedFile.h"
#include "server/store/SharedWriter.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"
#include "server/store/WalSync.h"

#include <sqlite3.h>

#include <QByteArray>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace zd::store::test {
namespace {

constexpr int kRows = 200; // a page each

class store_SharedWriter : public TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        db().exec("CREATE TABLE page (id INTEGER PRIMARY KEY, body BLOB NOT NULL, touched INTEGER)");
        Transaction tx(db());
        for (int i = 1; i <= kRows; ++i)
            execute(db(), "INSERT INTO page (id, body) VALUES (?, ?)", {i, QByteArray(3000, 'x')});
        tx.commit();
        writer_.emplace(openWorker());
    }
    void TearDown() override { db().sharedFile().syncs.beforeSync = nullptr; }

    // A connection as a worker opens it.
    Connection openWorker()
    {
        Connection c = openConnection(path());
        shareWalSyncs(c);
        return c;
    }
    SharedWriter& writer() { return *writer_; }
    WalSyncCounts counts() { return walSyncCounts(db().sharedFile()); }

    // A bill's pattern: every page read, one row changed.
    static void readAllAndTouch(Connection& c, int row)
    {
        EXPECT_EQ(queryValue(c, "SELECT sum(length(body)) FROM page").toLongLong(), qint64(kRows) * 3000);
        execute(c, "UPDATE page SET touched = ? WHERE id = ?", {row, row});
    }
    // Pages the connection read from the file since it was last asked.
    static int cacheMisses(Connection& c)
    {
        int now = 0;
        int highest = 0;
        sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_MISS, &now, &highest, 1);
        return now;
    }

private:
    std::optional<SharedWriter> writer_;
};

// SQLite empties a connection's cache when another connection has committed: the second worker's
// own transaction reads every page again. Through the shared writer it finds them cached.
TEST_F(store_SharedWriter, KeepsThePagesCachedFromOneWorkersCommitToTheNext)
{
    Connection first = openWorker();
    Connection second = openWorker();
    const auto ownTransaction = [](Connection& c, int row) {
        Transaction tx(c);
        readAllAndTouch(c, row);
        tx.commit();
        return cacheMisses(c);
    };
    ownTransaction(first, 1);
    ownTransaction(second, 2);
    cacheMisses(first);
    EXPECT_GE(ownTransaction(first, 3), kRows) << "the fault this writer is for is gone";

    const auto turn = [&](Connection& own, int row) {
        WriterTurn t(writer(), own);
        {
            Transaction tx(t.db());
            readAllAndTouch(t.db(), row);
            tx.commit();
        }
        const int misses = cacheMisses(t.db());
        t.finish();
        return misses;
    };
    turn(first, 4);
    EXPECT_LT(turn(second, 5), 5);
    EXPECT_LT(turn(first, 6), 5);
    EXPECT_EQ(rows(db(), "SELECT id FROM page WHERE touched = id ORDER BY id"),
              (QList<QVariantList>{{1}, {2}, {3}, {4}, {5}, {6}}));
}

// The server's statements stay prepared on the writer from one worker's turn to the next; generic
// SQL, which the authorizer judges when it is prepared, never gets one of them, and a statement in
// use is not handed out twice.
TEST_F(store_SharedWriter, KeepsTheServersStatementsButNoneForGenericSql)
{
    const QString sql = QStringLiteral("UPDATE page SET touched = ? WHERE id = ?");
    Connection first = openWorker();
    Connection second = openWorker();
    sqlite3_stmt* kept = nullptr;
    {
        WriterTurn turn(writer(), first);
        Statement s(turn.db(), sql);
        kept = s.handle();
        s.bind(1, qint64(1)).bind(2, qint64(1));
        EXPECT_FALSE(s.step());
        turn.finish();
    }
    WriterTurn turn(writer(), second);
    {
        Statement again(turn.db(), sql);
        EXPECT_EQ(again.handle(), kept);
        Statement twice(turn.db(), sql);
        EXPECT_NE(twice.handle(), kept);
    }
    {
        // The authorizer refuses this table to client SQL: a kept statement would slip past it.
        GenericSqlGuard armed(turn.db(), GenericAccess::Operator);
        EXPECT_THROW(Statement s(turn.db(), sql), StoreError);
    }
    Statement server(turn.db(), sql);
    EXPECT_EQ(server.handle(), kept);
    EXPECT_EQ(rows(db(), "SELECT id FROM page WHERE touched IS NOT NULL"), (QList<QVariantList>{{1}}));
}

// A commit through a turn is synced only once the lock has gone, through the worker's own
// connection, and finish() returns once it is on disk, whichever way the turn committed.
TEST_F(store_SharedWriter, FinishReturnsOnceTheCommitIsOnDiskSyncedOutsideTheLock)
{
    const struct
    {
        const char* name;
        std::function<void(Connection&)> write;
        int commits;
    } cases[] = {
        {"transaction",
         [](Connection& c) {
             Transaction tx(c);
             execute(c, "UPDATE page SET touched = 1 WHERE id = 1");
             tx.commit();
         },
         1},
        {"statements outside a transaction",
         [](Connection& c) {
             execute(c, "UPDATE page SET touched = 2 WHERE id = 2");
             execute(c, "UPDATE page SET touched = 3 WHERE id = 3");
         },
         2},
        {"transaction that wrote nothing",
         [](Connection& c) {
             Transaction tx(c);
             queryValue(c, "SELECT count(*) FROM page");
             tx.commit();
         },
         0},
    };
    Connection own = openWorker();
    bool syncedUnderLock = false;
    db().sharedFile().syncs.beforeSync = [&](std::uint64_t) {
        syncedUnderLock = syncedUnderLock || db().sharedFile().writeLock.heldHere();
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WalSyncCounts before = counts();
        WriterTurn turn(writer(), own);
        c.write(turn.db());
        EXPECT_EQ(counts().syncs, before.syncs) << "synced while holding the lock";
        turn.finish();
        const WalSyncCounts after = counts();
        EXPECT_EQ(after.commits, before.commits + std::uint64_t(c.commits));
        EXPECT_EQ(after.syncs, before.syncs + (c.commits > 0 ? 1 : 0));
        EXPECT_EQ(after.durable, after.commits);
        EXPECT_FALSE(db().sharedFile().writeLock.heldHere());
    }
    EXPECT_FALSE(syncedUnderLock);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM page WHERE touched = id").toInt(), 3);
}

// A failed sync fails the turn's finish, and the later turns': the pages it lost may lie under
// their commits.
TEST_F(store_SharedWriter, AFailedSyncFailsTheTurnAndEveryLaterOne)
{
    Connection own = openWorker();
    db().sharedFile().syncs.beforeSync = [](std::uint64_t) { return false; };
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        WriterTurn turn(writer(), own);
        execute(turn.db(), "UPDATE page SET touched = ? WHERE id = ?", {row, row});
        EXPECT_THROW(turn.finish(), StoreError);
        EXPECT_FALSE(db().sharedFile().writeLock.heldHere());
    }
    EXPECT_EQ(counts().durable, 0u);
    EXPECT_EQ(counts().syncs, 1u) << "no sync after the failed one";
}

// However a turn ends, its open transaction is undone and the lock is free for the next turn,
// which finds the writer out of any transaction.
TEST_F(store_SharedWriter, ATurnLeftAnyWayGivesTheWriterBackClean)
{
    const struct
    {
        const char* name;
        std::function<void(Connection&)> write;
    } cases[] = {
        {"exception in a transaction",
         [](Connection& c) {
             Transaction tx(c);
             execute(c, "UPDATE page SET touched = 1 WHERE id = 1");
             throw StoreError(QStringLiteral("the call failed"));
         }},
        {"transaction begun straight on the handle",
         [](Connection& c) { c.exec("BEGIN IMMEDIATE; UPDATE page SET touched = 2 WHERE id = 2"); }},
        {"failed statement outside a transaction",
         [](Connection& c) { execute(c, "UPDATE page SET body = NULL WHERE id = 3"); }},
    };
    Connection own = openWorker();
    Connection other = openWorker();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            WriterTurn turn(writer(), own);
            c.write(turn.db());
        } catch (const StoreError&) {
        }
        EXPECT_FALSE(db().sharedFile().writeLock.heldHere());
        std::thread next([&] {
            WriterTurn turn(writer(), other);
            EXPECT_TRUE(sqlite3_get_autocommit(turn.db().handle()));
            Transaction tx(turn.db());
            execute(turn.db(), "UPDATE page SET touched = 0 WHERE id = 4");
            tx.commit();
            turn.finish();
        });
        next.join();
    }
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM page WHERE touched > 0").toInt(), 0);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM page WHERE touched = 0").toInt(), 1);
}

// A thread in its turn that writes any other way would wait for itself for ever: refused.
TEST_F(store_SharedWriter, RefusesASecondWriterOnTheThreadInItsTurn)
{
    Connection own = openWorker();
    Connection other = openWorker();
    WriterTurn turn(writer(), own);
    EXPECT_THROW(WriterTurn second(writer(), other), StoreError);
    EXPECT_THROW(execute(own, "UPDATE page SET touched = 1 WHERE id = 1"), StoreError);
    EXPECT_THROW(Transaction tx(other), StoreError);
    EXPECT_NO_THROW(execute(turn.db(), "UPDATE page SET touched = 2 WHERE id = 2"));
    turn.finish();
    EXPECT_EQ(rows(db(), "SELECT id, touched FROM page WHERE touched IS NOT NULL"),
              (QList<QVariantList>{{2, 2}}));
}

// Workers on threads of their own take turns at the one writer: every write lands once, and none
// of them napped in SQLite's busy handler.
TEST_F(store_SharedWriter, WorkersOnManyThreadsTakeTurns)
{
    constexpr int kWorkers = 6;
    constexpr int kEach = 25;
    const std::uint64_t napsBefore = busyHandlerCalls();
    std::vector<QString> failures(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            try {
                Connection own = openWorker();
                for (int i = 0; i < kEach; ++i) {
                    WriterTurn turn(writer(), own);
                    Transaction tx(turn.db());
                    execute(turn.db(), "UPDATE page SET touched = coalesce(touched, 0) + 1 WHERE id = ?",
                            {w + 1});
                    tx.commit();
                    turn.finish();
                    // What the worker booked, its own connection reads at once.
                    if (queryValue(own, "SELECT touched FROM page WHERE id = ?", {w + 1}).toInt() != i + 1)
                        throw StoreError(QStringLiteral("the worker's own read missed its write"));
                }
            } catch (const StoreError& e) {
                failures[size_t(w)] = e.message();
            }
        });
    for (std::thread& t : workers)
        t.join();
    for (const QString& f : failures)
        EXPECT_TRUE(f.isEmpty()) << f.toStdString();
    EXPECT_EQ(scalar(db(), "SELECT sum(touched) FROM page").toInt(), kWorkers * kEach);
    EXPECT_EQ(counts().durable, counts().commits);
    EXPECT_EQ(busyHandlerCalls(), napsBefore);
}

} // namespace
} // namespace zd::store::test
