/*
 * Checks how a store connection is set up and how transactions on it begin, end and undo their
 * work. The fixtures give a test a temporary database with the schema in place, and a second
 * connection on the same path shows what has been committed. Limits and modes are read back
 * through SQLite's own calls, and refusals are expected as StoreError. The mutexes that the set-up
 * hands to SQLite are tried in a child process, because the library accepts such settings only
 * before it has started.
 */
#include "StoreTestSupport.h"

#include "server/store/SqliteSetup.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"
#include "server/store/Upgrade.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace zd::store::test {
namespace {

class store_Connection : public TempDatabase
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as ensureSchema works on the database behind db().
        TempDatabase::SetUp();
        ensureSchema(db());
    }
    // Reads through the connection under test, so rows of a transaction still open on it would
    // count too; the tests call it after the transaction's scope has ended.
    int members() { return scalar(db(), "SELECT count(*) FROM Member").toInt(); }
};

TEST_F(store_Connection, OpensWithDurableSettings)
{
    EXPECT_EQ(scalar(db(), "PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(scalar(db(), "PRAGMA synchronous").toInt(), 2); // FULL
    // The busy timeout is a counted handler of its own, which the pragma does not report: see
    // store_WriteLock.WaitsInTheBusyHandlerForAnOutsideWriter.
    EXPECT_EQ(scalar(db(), "PRAGMA foreign_keys").toInt(), 0);
    // A new limit of -1 changes nothing and returns the one in force.
    EXPECT_EQ(sqlite3_limit(db().handle(), SQLITE_LIMIT_LENGTH, -1), kMaxValueBytes);
}

// Each worker owns its connection; a connection mutex would only add a lock to every call.
TEST_F(store_Connection, RunsWithoutAMutexOfItsOwn)
{
    EXPECT_EQ(sqlite3_db_mutex(db().handle()), nullptr);
    // A library built without mutexes would return null above as well; a nonzero value here shows
    // that it has them and that this connection goes without.
    EXPECT_NE(sqlite3_threadsafe(), 0);
}

// The set-up must come first: once SQLite has started it would silently keep the statistics on.
TEST(store_SqliteSetup, RefusesOnceSqliteHasStarted)
{
    // Starts the library whether or not an earlier test did, so the refusal does not depend on the
    // order of the tests.
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    const QString error = setUpSqlite();
    EXPECT_TRUE(error.contains("already in use")) << error.toStdString();
}

// Runs in a process of its own, where SQLite has not started: what the library relies on of the
// mutexes the set-up gives it, then several connections writing one file through them.
[[noreturn]] void checkTheSetUpsMutexes(const QString& folder)
{
    // Leaves the child process with code 1, which fails the parent's expectation of code 0.
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::exit(1);
    };
    if (!setUpSqlite().isEmpty() || sqlite3_initialize() != SQLITE_OK)
        fail("the set-up was refused");
    // Tries the mutex from a new thread, since a recursive one would let its holder in again. A
    // lock the try obtains is given back by the same thread, and join() makes sure rc is written
    // before it is read.
    const auto heldElsewhere = [](sqlite3_mutex* m) {
        int rc = SQLITE_OK;
        std::thread([&] {
            rc = sqlite3_mutex_try(m);
            if (rc == SQLITE_OK)
                sqlite3_mutex_leave(m);
        }).join();
        return rc == SQLITE_BUSY;
    };
    sqlite3_mutex* recursive = sqlite3_mutex_alloc(SQLITE_MUTEX_RECURSIVE);
    sqlite3_mutex_enter(recursive);
    // The count of entries is 2 after this try, 1 after the first leave and 0 after the second;
    // another thread must be kept out until it reaches 0.
    if (sqlite3_mutex_try(recursive) != SQLITE_OK)
        fail("a recursive mutex did not let its holder in again");
    sqlite3_mutex_leave(recursive);
    if (!heldElsewhere(recursive))
        fail("a recursive mutex entered twice and left once was free");
    sqlite3_mutex_leave(recursive);
    if (heldElsewhere(recursive))
        fail("a recursive mutex left as often as entered was still held");
    sqlite3_mutex_free(recursive);

    sqlite3_mutex* fast = sqlite3_mutex_alloc(SQLITE_MUTEX_FAST);
    sqlite3_mutex_enter(fast);
    if (!heldElsewhere(fast))
        fail("a mutex did not keep another thread out");
    sqlite3_mutex_leave(fast);
    if (heldElsewhere(fast))
        fail("a mutex left was still held");
    sqlite3_mutex_free(fast);

    sqlite3_mutex* main = sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_MAIN);
    sqlite3_mutex* vfs = sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_VFS3);
    // A static id must yield the same object each time it is asked for, and different ids
    // different objects. The library owns them, so they are not freed here.
    if (main == nullptr || vfs == nullptr || main == vfs ||
        sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_MAIN) != main)
        fail("the static mutexes are not one each");
    sqlite3_mutex_enter(main);
    if (!heldElsewhere(main) || heldElsewhere(vfs))
        fail("a static mutex did not keep another thread out, or another one with it");
    sqlite3_mutex_leave(main);

    const QByteArray path = (folder + "/shared.db").toUtf8();
    constexpr int kWriters = 4;
    constexpr int kRows = 200;
    sqlite3* db = nullptr;
    // The WAL mode is stored in the file, so the writers' connections get it without asking.
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x)", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        fail("the shared file could not be made");
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&] {
            sqlite3* own = nullptr;
            // The four writers compete for one file; the timeout of ten seconds makes a blocked
            // INSERT wait instead of failing at once with SQLITE_BUSY.
            bool ok = sqlite3_open(path.constData(), &own) == SQLITE_OK &&
                      sqlite3_busy_timeout(own, 10000) == SQLITE_OK;
            // The first error ends this thread's loop. There is no transaction around the
            // statements, so each INSERT commits by itself.
            for (int i = 0; ok && i < kRows; ++i)
                ok = sqlite3_exec(own, "INSERT INTO t VALUES (1); SELECT count(*) FROM t", nullptr, nullptr,
                                  nullptr) == SQLITE_OK;
            if (!ok)
                ++failures;
            // Reached after a failed open too: SQLite usually hands back a handle even then, and
            // closing null does nothing.
            sqlite3_close(own);
        });
    for (std::thread& t : writers)
        t.join();
    sqlite3_stmt* count = nullptr;
    // The threads are joined, so the failure counter is final; 4 writers with 200 rows each must
    // give 800.
    if (failures != 0 || sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &count, nullptr) != SQLITE_OK ||
        sqlite3_step(count) != SQLITE_ROW || sqlite3_column_int(count, 0) != kWriters * kRows)
        fail("the writers' rows did not all arrive");
    sqlite3_finalize(count);
    sqlite3_close(db);
    std::fprintf(stderr, "the mutexes hold\n");
    std::exit(0);
}

TEST(store_SqliteSetup, GivesTheLibraryMutexesThatHold)
{
    // A process that starts afresh and runs only this test, so that SQLite has not started there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child runs this test again from its top, so it makes a folder of
    // its own before it reaches the check.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EXIT(checkTheSetUpsMutexes(folder.path()), ::testing::ExitedWithCode(0), "the mutexes hold");
}

TEST_F(store_Connection, DoubleQuotesNameColumnsNeverStrings)
{
    // SQLite can fall back to reading an unknown double-quoted name as a string, which would turn
    // a misspelt column into a constant; here it must be an error.
    EXPECT_THROW(scalar(db(), "SELECT \"no_such_column\" FROM Chain"), StoreError);
    EXPECT_NO_THROW(scalar(db(), "SELECT \"Chain_ID\" FROM Chain"));
}

TEST_F(store_Connection, RefusesExtensionsAndOversizedValues)
{
    char* message = nullptr;
    // The C call and the SQL function are separate ways to load an extension, so both are tried.
    // The message belongs to the caller, and sqlite3_free accepts null.
    EXPECT_NE(sqlite3_load_extension(db().handle(), "libm.so.6", nullptr, &message), SQLITE_OK);
    sqlite3_free(message);
    EXPECT_THROW(scalar(db(), "SELECT load_extension('libm.so.6')"), StoreError);

    // One byte over the limit must fail, while the 1000 bytes below show that zeroblob itself
    // works.
    EXPECT_THROW(scalar(db(), QString("SELECT zeroblob(%1)").arg(kMaxValueBytes + 1)), StoreError);
    EXPECT_EQ(scalar(db(), "SELECT length(zeroblob(1000))").toInt(), 1000);
}

TEST_F(store_Connection, TimeLimitStopsARunawayQueryAndThenLetsGo)
{
    // The recursion has no end condition and count(*) gives no row before it ends, so only an
    // interruption while the statement runs can stop it.
    const QString endless =
        "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT count(*) FROM r";
    {
        TimeLimitGuard limit(db(), std::chrono::milliseconds(50));
        try {
            scalar(db(), endless);
            FAIL() << "the endless query was not stopped";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains("time limit")) << e.what();
        }
    }
    // The flag outlives the guard, so a caller can still ask for the reason after the scope has
    // closed.
    EXPECT_TRUE(db().timeLimitHit());
    // Disarmed again: a long but finite query runs to its end.
    EXPECT_EQ(scalar(db(), "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 200000) "
                           "SELECT count(*) FROM r")
                  .toInt(),
              200000);
}

TEST_F(store_Connection, SecondConnectionSeesOnlyCommittedRows)
{
    Connection other = openConnection(path());
    // The row stays invisible to the other connection while this transaction is open, and the read
    // is not blocked by it.
    Transaction tx(db());
    db().exec("INSERT INTO Member (Member_ID) VALUES ('00001')");
    EXPECT_EQ(scalar(other, "SELECT count(*) FROM Member").toInt(), 0);
    tx.commit();
    EXPECT_EQ(scalar(other, "SELECT count(*) FROM Member").toInt(), 1);
}

class store_Transaction : public store_Connection
{
};

TEST_F(store_Transaction, RollsBackWhenAnExceptionLeavesTheScope)
{
    // The second insert throws, so commit() is not reached and the destructor of tx has to undo
    // the first insert as well. Autocommit being on afterwards shows that no transaction was left
    // open.
    try {
        Transaction tx(db());
        db().exec("INSERT INTO Member (Member_ID) VALUES ('00001')");
        db().exec("INSERT INTO Member (Member_ID) VALUES ('00001')"); // duplicate key throws
        tx.commit();
    } catch (const StoreError&) {
    }
    EXPECT_EQ(members(), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(db().handle()));
}

TEST_F(store_Transaction, RollsBackWhenLeftWithoutCommit)
{
    {
        Transaction tx(db());
        db().exec("INSERT INTO Member (Member_ID) VALUES ('00001')");
    }
    EXPECT_EQ(members(), 0);
    {
        // A second transaction on the same connection shows that the first was really closed; the
        // count of 1 is '00002' alone.
        Transaction tx(db());
        db().exec("INSERT INTO Member (Member_ID) VALUES ('00002')");
        tx.commit();
    }
    EXPECT_EQ(members(), 1);
}

TEST_F(store_Transaction, RefusesToNestAndRejectsASecondCommit)
{
    Transaction tx(db());
    // The refused inner transaction must leave the outer one intact, which the commit after it
    // relies on.
    EXPECT_THROW(Transaction inner(db()), StoreError);
    tx.commit();
    EXPECT_THROW(tx.commit(), StoreError);
}

TEST_F(store_Transaction, AtomicScopeInsideATransactionUndoesOnlyItsOwnPart)
{
    Transaction tx(db());
    db().exec("INSERT INTO Member (Member_ID) VALUES ('outer')");
    try {
        // Left by the exception without commit(), so 'inner' is undone while 'outer', inserted
        // before this scope, stays pending.
        AtomicScope inner(db());
        db().exec("INSERT INTO Member (Member_ID) VALUES ('inner')");
        throw StoreError("inner work failed");
    } catch (const StoreError&) {
    }
    {
        AtomicScope kept(db());
        db().exec("INSERT INTO Member (Member_ID) VALUES ('kept')");
        kept.commit();
    }
    tx.commit();
    EXPECT_EQ(rows(db(), "SELECT Member_ID FROM Member ORDER BY Member_ID"),
              QList<QVariantList>({{QString("kept")}, {QString("outer")}}));
}

} // namespace
} // namespace zd::store::test
