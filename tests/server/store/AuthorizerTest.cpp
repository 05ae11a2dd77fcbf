/*
 * Runs statements against a temporary database to pin down what generic SQL may touch. The fixture
 * prepares the database with no guard in force. Each test then arms the connection with a
 * GenericSqlGuard, for an operator or for a client before its login, and looks at what is refused,
 * what comes back as null and what the tables hold afterwards. Armed and unarmed calls share one
 * connection, so it matters where a guard's scope begins and ends: the same query can give
 * different answers inside and outside it.
 */
#include "StoreTestSupport.h"

#include "server/store/Authorizer.h"
#include "server/store/Passwords.h"
#include "server/store/Schema.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"

#include <QFileInfo>

namespace zd::store::test {
namespace {

// Fixture whose database holds one known password hash and one known srv_sequence row, so tests
// can tell a hidden value from a missing one.
class store_Authorizer : public TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        // The base SetUp has to come first, as db() is used from here on. These statements run
        // without a guard because the armed connection refuses writes to both U_Pass and
        // srv_sequence.
        prepareDatabase(db(), "2024-06-15");
        execute(db(), "UPDATE Users SET U_Pass = ? WHERE U_Name = 'admin'", {hashPassword("open sesame")});
        execute(db(), "INSERT INTO srv_sequence (Name, Day, Value) VALUES ('XF', '2024-06-15', 7)");
    }

    // Runs one statement the way generic SQL runs: armed, to its end.
    void runArmed(const QString& sql, GenericAccess access = GenericAccess::Operator)
    {
        // The guard lives until the function returns or execute throws, so the connection is
        // unarmed again before the caller looks at the result.
        GenericSqlGuard guard(db(), access);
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
        "SELECT * FROM srv_request",
        "SELECT * FROM srv_pay_attempt",
        "UPDATE srv_pay_attempt SET Outcome = 'paid'",
        "SELECT Version FROM srv_schema",
        "INSERT INTO srv_sequence (Name, Day, Value) VALUES ('XF', '2024-06-15', 1)",
        "UPDATE srv_schema SET Version = 99",
        "DELETE FROM srv_wechat_log",
        "SELECT m.Member_ID FROM Member m JOIN srv_sequence s ON s.Name = m.Member_Name",
        "UPDATE Users SET Basic_Settings = '1111111111'",
        "update users set U_Name = 'x' where U_Name = 'admin'",
        "INSERT INTO Users (id, U_Name) VALUES ('00009', 'admin2')",
        "INSERT INTO Users SELECT * FROM Users",
        "DELETE FROM Users WHERE U_Name <> 'admin'",
        "DELETE FROM sqlite_sequence",
        "UPDATE Users SET U_Pass = '' WHERE U_Name = 'admin'",
        "UPDATE Member SET Member_Pass = ''",
        "UPDATE Member SET Member_Tel = '', Member_HasPass = 0",
        "UPDATE Member SET Member_HasPass = 1 WHERE Member_ID = '00001'",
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
            // The denial must be non-empty before the next check means anything, since every
            // string contains the empty one. Together they show that the authorizer stopped the
            // statement, not a syntax error or a constraint.
            EXPECT_FALSE(db().lastDenial().isEmpty()) << e.what();
            EXPECT_TRUE(e.message().contains(db().lastDenial())) << e.what();
        }
    }
    // Comparing the whole dump catches a statement that raised an error but still left a change
    // behind. The file check does the same for ATTACH and VACUUM INTO, which would write outside
    // this database.
    EXPECT_EQ(dump(db()), before);
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_FALSE(db().genericSqlArmed());
}

TEST_F(store_Authorizer, LetsPlainStatementsOnShopTablesThrough)
{
    const char* allowed[] = {
        "INSERT INTO Member_Temp (Member_Name, Member_Tel) VALUES ('张三', '')",
        "UPDATE Member SET Member_Tel = '13800000000' WHERE Member_ID = '00001'",
        "SELECT m.Member_ID, c.Chain_Name FROM Member m LEFT JOIN Chain c ON c.Chain_ID = m.Chain_ID",
        "SELECT * FROM Member WHERE Member_ID IN (SELECT Member_ID FROM Member_Package)",
        "INSERT INTO Sys_Log (U_Name, rq, nr, Chain_ID) VALUES ('admin', '2024-06-15 10:00:00', 'x', '01')",
        "INSERT INTO Services_Lb (Father_Num, Child_Num, NoteName) VALUES ('00000001', '00000002', 'Hair')",
        "SELECT seq FROM sqlite_sequence WHERE name = 'Services_Lb'",
        "SELECT count(*) FROM Users",
        "SELECT upper(Chain_Name), abs(-1), round(1.23456, 4) FROM Chain",
        "DELETE FROM Member_Temp WHERE Member_Name = '张三'",
    };
    for (const char* sql : allowed)
        EXPECT_NO_THROW(runArmed(sql)) << sql << ": " << db().errorText().toStdString();
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Sys_Log").toInt(), 1);
    // The single insert into Services_Lb moves SQLite's own counter to 2. That bookkeeping has to
    // work under the guard, although a client statement writing sqlite_sequence directly is
    // refused.
    EXPECT_EQ(scalar(db(), "SELECT seq FROM sqlite_sequence WHERE name = 'Services_Lb'").toInt(), 2);
}

// Before the login the start-up's and the login window's tables may be read, nothing else, and
// nothing may be changed; the same connection then serves an operator in full.
TEST_F(store_Authorizer, BeforeTheLoginOnlyTheStartupTablesCanBeRead)
{
    // One table outside the permitted set refuses the whole statement, wherever it stands: joined
    // to Users, inside an IN subquery, or in a scalar subquery in the select list.
    const struct
    {
        const char* sql;
        bool allowed;
    } cases[] = {
        {"SELECT * FROM Users", true},
        {"SELECT Chain_ID, Chain_Name FROM Chain", true},
        {"SELECT * FROM Sys_Parameter", true},
        {"SELECT * FROM Jfsz", true},
        {"SELECT * FROM sms_sys", true},
        {"SELECT u.U_Name, c.Chain_Name FROM Users u JOIN Chain c ON c.Chain_ID = u.Chain_ID", true},
        {"SELECT 1, upper('x')", true},
        {"SELECT * FROM Member", false},
        {"SELECT count(*) FROM Member_Consumption", false},
        {"SELECT u.U_Name FROM Users u JOIN Member m ON m.Member_Name = u.U_Name", false},
        {"SELECT * FROM Chain WHERE Chain_ID IN (SELECT Chain_ID FROM Staff)", false},
        {"SELECT (SELECT max(Member_Money) FROM Member) FROM Sys_Parameter", false},
        {"SELECT seq FROM sqlite_sequence", false},
        {"UPDATE Sys_Parameter SET xsw = 3", false},
        {"INSERT INTO Chain (Chain_ID, Chain_Name) VALUES ('02', 'x')", false},
        {"DELETE FROM Chain WHERE Chain_ID = 'nobody'", false},
    };
    const QString before = dump(db());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        bool ran = true;
        try {
            runArmed(c.sql, GenericAccess::BeforeLogin);
        } catch (const StoreError& e) {
            ran = false;
            EXPECT_TRUE(e.message().contains(db().lastDenial())) << e.what();
        }
        EXPECT_EQ(ran, c.allowed) << db().lastDenial().toStdString();
        // The same text runs again as an operator straight after the first attempt, so a refusal
        // must not stick to the connection. The three changing statements take effect here, which
        // is why the dump differs at the end.
        EXPECT_NO_THROW(runArmed(c.sql, GenericAccess::Operator)) << db().errorText().toStdString();
    }
    EXPECT_NE(dump(db()), before);
    {
        GenericSqlGuard guard(db(), GenericAccess::BeforeLogin);
        // Users is readable before the login, but the hash is masked there as well.
        EXPECT_FALSE(rows(db(), "SELECT U_Pass FROM Users").value(0).value(0).isValid());
    }
    // Guards the list itself: a name missing from the schema, or a private table added to it,
    // fails here.
    for (const QString& table : beforeLoginTables()) {
        const TableSpec* spec = findTable(table);
        ASSERT_TRUE(spec) << table.toStdString();
        EXPECT_FALSE(spec->info.isPrivate) << table.toStdString();
    }
}

TEST_F(store_Authorizer, PasswordHashReadsAsNullOnlyForGenericSql)
{
    {
        GenericSqlGuard guard(db(), GenericAccess::Operator);
        const auto all = rows(db(), "SELECT U_Name, U_Pass FROM Users");
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(all[0][0].toString(), "admin");
        EXPECT_FALSE(all[0][1].isValid());
        // Masking applies inside conditions and aggregates too. A null compared with '' is not
        // true, so the count is 0, and max over nulls is null; neither form reveals the hash.
        EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Users WHERE U_Pass <> ''").toInt(), 0);
        EXPECT_FALSE(scalar(db(), "SELECT max(U_Pass) FROM Users").isValid());
    }
    // With the guard gone the same column gives the real hash, and the srv_sequence row from SetUp
    // gives its 7, so the server's own statements are not restricted.
    EXPECT_TRUE(isPasswordHash(scalar(db(), "SELECT U_Pass FROM Users").toString()));
    EXPECT_EQ(scalar(db(), "SELECT Value FROM srv_sequence").toInt(), 7);
}

// Of a member's password generic SQL sees only whether there is one.
TEST_F(store_Authorizer, MemberPasswordReadsAsNullAndItsFlagAsItIs)
{
    // Inserted before the guard is armed, because generic SQL may not write Member_Pass or
    // Member_HasPass. M1 has a password and M2 an empty one.
    execute(db(),
            "INSERT INTO Member (Member_ID, Member_Pass, Member_HasPass) VALUES ('M1', ?, 1), ('M2', '', 0)",
            {hashPassword("1234")});
    GenericSqlGuard guard(db(), GenericAccess::Operator);
    // Both passwords read as null, even M2's empty string, so only the flag tells the two members
    // apart: 1 for M1, 0 for M2.
    EXPECT_EQ(rows(db(), "SELECT Member_ID, Member_Pass, Member_HasPass FROM Member ORDER BY Member_ID"),
              QList<QVariantList>({{QString("M1"), QVariant(), 1}, {QString("M2"), QVariant(), 0}}));
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Member WHERE Member_Pass LIKE '$argon2%'").toInt(), 0);
}

TEST_F(store_Authorizer, GuardDisarmsOnEveryPathAndLeavesTransactionsToTheServer)
{
    // The exception leaves the scope while the connection is armed, so only the guard's destructor
    // can disarm it.
    try {
        GenericSqlGuard guard(db(), GenericAccess::Operator);
        EXPECT_TRUE(db().genericSqlArmed());
        throw StoreError("client statement failed");
    } catch (const StoreError&) {
    }
    EXPECT_FALSE(db().genericSqlArmed());

    Transaction tx(db());
    {
        GenericSqlGuard guard(db(), GenericAccess::Operator);
        execute(db(), "INSERT INTO Member_Temp (Member_Name) VALUES ('00009')");
        // Committing while the guard is still armed must succeed, although COMMIT sent as generic
        // SQL is refused. The server can therefore wrap client statements in its own transaction.
        tx.commit();
    }
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Member_Temp").toInt(), 1);
}

} // namespace
} // namespace zd::store::test
