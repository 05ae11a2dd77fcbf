#include "StoreTestSupport.h"

#include "server/store/SqliteSetup.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"
#include "server/store/Upgrade.h"

#include <sqlite3.h>

namespace zd::store::test {
namespace {

class store_Connection : public TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        ensureSchema(db());
    }
    int members() { return scalar(db(), "SELECT count(*) FROM Member").toInt(); }
};

TEST_F(store_Connection, OpensWithDurableSettings)
{
    EXPECT_EQ(scalar(db(), "PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(scalar(db(), "PRAGMA synchronous").toInt(), 2); // FULL
    // The busy timeout is a counted handler of its own, which the pragma does not report: see
    // store_WriteLock.WaitsInTheBusyHandlerForAnOutsideWriter.
    EXPECT_EQ(scalar(db(), "PRAGMA foreign_keys").toInt(), 0);
    EXPECT_EQ(sqlite3_limit(db().handle(), SQLITE_LIMIT_LENGTH, -1), kMaxValueBytes);
}

// Each worker owns its connection; a connection mutex would only add a lock to every call.
TEST_F(store_Connection, RunsWithoutAMutexOfItsOwn)
{
    EXPECT_EQ(sqlite3_db_mutex(db().handle()), nullptr);
    EXPECT_NE(sqlite3_threadsafe(), 0);
}

// The set-up must come first: once SQLite has started it would silently keep the statistics on.
TEST(store_SqliteSetup, RefusesOnceSqliteHasStarted)
{
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    const QString error = setUpSqlite();
    EXPECT_TRUE(error.contains("already in use")) << error.toStdString();
}

TEST_F(store_Connection, DoubleQuotesNameColumnsNeverStrings)
{
    EXPECT_THROW(scalar(db(), "SELECT \"no_such_column\" FROM Chain"), StoreError);
    EXPECT_NO_THROW(scalar(db(), "SELECT \"Chain_ID\" FROM Chain"));
}

TEST_F(store_Connection, RefusesExtensionsAndOversizedValues)
{
    char* message = nullptr;
    EXPECT_NE(sqlite3_load_extension(db().handle(), "libm.so.6", nullptr, &message), SQLITE_OK);
    sqlite3_free(message);
    EXPECT_THROW(scalar(db(), "SELECT load_extension('libm.so.6')"), StoreError);

    EXPECT_THROW(scalar(db(), QString("SELECT zeroblob(%1)").arg(kMaxValueBytes + 1)), StoreError);
    EXPECT_EQ(scalar(db(), "SELECT length(zeroblob(1000))").toInt(), 1000);
}

TEST_F(store_Connection, TimeLimitStopsARunawayQueryAndThenLetsGo)
{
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
        Transaction tx(db());
        db().exec("INSERT INTO Member (Member_ID) VALUES ('00002')");
        tx.commit();
    }
    EXPECT_EQ(members(), 1);
}

TEST_F(store_Transaction, RefusesToNestAndRejectsASecondCommit)
{
    Transaction tx(db());
    EXPECT_THROW(Transaction inner(db()), StoreError);
    tx.commit();
    EXPECT_THROW(tx.commit(), StoreError);
}

TEST_F(store_Transaction, AtomicScopeInsideATransactionUndoesOnlyItsOwnPart)
{
    Transaction tx(db());
    db().exec("INSERT INTO Member (Member_ID) VALUES ('outer')");
    try {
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
