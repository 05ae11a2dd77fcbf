#include "StoreTestSupport.h"

#include "server/store/Passwords.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"

#include <QFileInfo>

namespace zd::store::test {
namespace {

class store_Authorizer : public TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        prepareDatabase(db(), "2024-06-15");
        execute(db(), "UPDATE Users SET U_Pass = ? WHERE U_Name = 'admin'", {hashPassword("open sesame")});
        recordSession(db(), "marovi-0123", "admin", "2024-06-15 09:00:00");
    }

    // Runs one statement the way generic SQL runs: armed, to its end.
    void runArmed(const QString& sql)
    {
        GenericSqlGuard guard(db());
        execute(db(), sql);
    }
};

TEST_F(store_Authorizer, RefusesEverythingButReadingAndChangingShopTables)
{
    const QString elsewhere = path() + ".copy";
    const QString refused[] = {
        "CREATE TABLE t (a)",
        "CREATE TEMP TABLE t (a)",
        "CREATE VIEW v AS SELECT 1",
        "CREATE INDEX ix_extra ON Member (Member_Tel)",
        "CREATE TRIGGER tr AFTER INSERT ON Member BEGIN DELETE FROM Member; END",
        "DROP TABLE Member",
        "DROP INDEX ix_Member_OpenID",
        "ALTER TABLE Member ADD COLUMN x TEXT",
        "ALTER TABLE Member RENAME TO Gone",
        "REINDEX",
        "ANALYZE",
        "ATTACH DATABASE '" + elsewhere + "' AS other",
        "VACUUM INTO '" + elsewhere + "'",
        "PRAGMA journal_mode",
        "PRAGMA writable_schema = 1",
        "PRAGMA foreign_keys = ON",
        "SELECT * FROM pragma_table_info('Users')",
        "SELECT * FROM sqlite_master",
        "SELECT name FROM sqlite_schema",
        "SELECT * FROM srv_session",
        "SELECT Version FROM srv_schema",
        "INSERT INTO srv_sequence (Name, Day, Value) VALUES ('XF', '2024-06-15', 1)",
        "UPDATE srv_schema SET Version = 99",
        "DELETE FROM srv_wechat_log",
        "SELECT m.Member_ID FROM Member m JOIN srv_session s ON s.U_Name = m.Member_Name",
        "DELETE FROM sqlite_sequence",
        "UPDATE sqlite_sequence SET seq = 0",
        "SELECT load_extension('libm.so.6')",
        "BEGIN",
        "COMMIT",
        "SAVEPOINT sp",
        "RELEASE sp",
    };
    const QString before = dump(db());
    for (const auto& sql : refused) {
        SCOPED_TRACE(sql.toStdString());
        try {
            runArmed(sql);
            ADD_FAILURE() << "allowed";
        } catch (const StoreError& e) {
            EXPECT_FALSE(db().lastDenial().isEmpty()) << e.what();
            EXPECT_TRUE(e.message().contains(db().lastDenial())) << e.what();
        }
    }
    EXPECT_EQ(dump(db()), before);
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_FALSE(db().genericSqlArmed());
}

TEST_F(store_Authorizer, LetsPlainStatementsOnShopTablesThrough)
{
    const char* allowed[] = {
        "INSERT INTO Member (Member_ID, Member_Name, Member_EndDate) VALUES ('00001', '张三', '')",
        "UPDATE Member SET Member_Tel = '13800000000' WHERE Member_ID = '00001'",
        "SELECT m.Member_ID, c.Chain_Name FROM Member m LEFT JOIN Chain c ON c.Chain_ID = m.Chain_ID",
        "SELECT * FROM Member WHERE Member_ID IN (SELECT Member_ID FROM Member_Package)",
        "INSERT INTO Sys_Log (U_Name, rq, nr, Chain_ID) VALUES ('admin', '2024-06-15 10:00:00', 'x', '01')",
        "INSERT INTO Services_Lb (Father_Num, Child_Num, NoteName) VALUES ('00000001', '00000002', 'Hair')",
        "SELECT seq FROM sqlite_sequence WHERE name = 'Services_Lb'",
        "SELECT count(*) FROM Users",
        "SELECT upper(Chain_Name), abs(-1), round(1.23456, 4) FROM Chain",
        "DELETE FROM Member WHERE Member_ID = '00001'",
    };
    for (const char* sql : allowed)
        EXPECT_NO_THROW(runArmed(sql)) << sql << ": " << db().errorText().toStdString();
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Sys_Log").toInt(), 1);
    EXPECT_EQ(scalar(db(), "SELECT seq FROM sqlite_sequence WHERE name = 'Services_Lb'").toInt(), 2);
}

TEST_F(store_Authorizer, PasswordHashReadsAsNullOnlyForGenericSql)
{
    {
        GenericSqlGuard guard(db());
        const auto all = rows(db(), "SELECT U_Name, U_Pass FROM Users");
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(all[0][0].toString(), "admin");
        EXPECT_FALSE(all[0][1].isValid());
        EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Users WHERE U_Pass <> ''").toInt(), 0);
        EXPECT_FALSE(scalar(db(), "SELECT max(U_Pass) FROM Users").isValid());
    }
    EXPECT_TRUE(isPasswordHash(scalar(db(), "SELECT U_Pass FROM Users").toString()));
    EXPECT_EQ(scalar(db(), "SELECT U_Name FROM srv_session").toString(), "admin");
}

TEST_F(store_Authorizer, GuardDisarmsOnEveryPathAndLeavesTransactionsToTheServer)
{
    try {
        GenericSqlGuard guard(db());
        EXPECT_TRUE(db().genericSqlArmed());
        throw StoreError("client statement failed");
    } catch (const StoreError&) {
    }
    EXPECT_FALSE(db().genericSqlArmed());

    Transaction tx(db());
    {
        GenericSqlGuard guard(db());
        execute(db(), "INSERT INTO Member (Member_ID) VALUES ('00009')");
        tx.commit();
    }
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Member").toInt(), 1);
}

} // namespace
} // namespace zd::store::test
