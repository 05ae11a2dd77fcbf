/*
 * Sends SQL through a server's generic query and exec calls and checks which texts are refused,
 * with what reason, and which still run. The fixture gives each of its tests a server of its own,
 * and a test goes on only once that server is ready. The refusal tests compare a dump of the data
 * taken before their loop with one taken after it. Rows that generic SQL may not write are planted
 * through DirectDb, which works on the server's database path without passing through the calls
 * under test. The password test builds its own servers, because it needs one with a login and one
 * without.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include <gtest/gtest.h>

using zd::test::SqlAnswer;
using zd::test::SqlServer;
using namespace Qt::StringLiterals;

namespace {

// Chooses the call that carries the text: Query goes to server.query, Statement to server.exec.
// The call matters for the reason: a delete sent as a Query is told "only a select", a select sent
// as a Statement is told "as a query".
enum class Via
{
    Query,
    Statement
};

class server_sqlRefusal : public ::testing::Test
{
protected:
    SqlServer server;
};

// SQL the generic calls must refuse: a non-zero result with a reason, the database untouched,
// the connection and the server still serving.
TEST_F(server_sqlRefusal, RefusedAndUnsupportedSqlGetsClearErrors)
{
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    const struct
    {
        Via via;
        const char* sql;
        const char* reason; // part of Result_Str, compared without regard to case
    } cases[] = {
        {Via::Statement, "create table x (a int)", "create"},
        {Via::Statement, "drop table Member", "drop"},
        {Via::Statement, "alter table Member add x int", "alter"},
        {Via::Statement, "truncate table Sys_Log", "truncate"},
        {Via::Query, "pragma table_info(Member)", "pragma"},
        {Via::Statement, "pragma writable_schema=1", "pragma"},
        {Via::Statement, "attach database 'other.db' as other", "attach"},
        {Via::Query, "select * from srv_session", "srv_session"},
        {Via::Query, "select U_Name from srv_session", "srv_session"},
        {Via::Statement, "delete from srv_schema", "srv_schema"},
        {Via::Statement, "insert into srv_sequence (Name, Day, Value) values ('XF','2024-01-01',1)",
         "srv_sequence"},
        {Via::Statement, "update srv_wechat_log set Log_Text=''", "srv_wechat_log"},
        {Via::Query, "select * from sqlite_master", "sqlite_master"},
        {Via::Query, "select load_extension('libx')", "load_extension"},
        {Via::Statement, "update Users set U_Pass='' where U_Name='admin'", "U_Pass"},
        {Via::Statement, "declare @a int", "declare"},
        {Via::Statement, "set @a = 1", "set @a"},
        {Via::Statement, "exec sp_who", "exec"},
        {Via::Statement, "if 1=1 delete from Sys_Log", "(if)"},
        {Via::Statement, "begin tran delete from Sys_Log commit", "transaction"},
        {Via::Query, "select * into Member2 from Member", "into"},
        {Via::Query, "select * from #temp", "#temp"},
        {Via::Query, "select 1 select 2", "only one"},
        {Via::Query, "delete from Sys_Log", "only a select"},
        {Via::Statement, "select * from Member", "as a query"},
        {Via::Query, "", "empty"},
        {Via::Statement, "   ", "empty"},
        {Via::Query, "selec * from Member", "selec"},
        {Via::Query, "select nosuchcolumn from Member", "nosuchcolumn"},
        {Via::Query, "select * from NoSuchTable", "NoSuchTable"},
        {Via::Query, "select cast('abc' as datetime)", "abc"},
    };
    // One dump serves all cases, so a difference at the end shows that some case changed data, but
    // not which one.
    const QByteArray before = zd::test::dumpThroughQueries(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        const SqlAnswer a = c.via == Via::Query ? server.query(sql) : server.exec(sql);
        EXPECT_NE(a.code, 0);
        EXPECT_TRUE(a.message.contains(QString::fromUtf8(c.reason), Qt::CaseInsensitive))
            << a.message.toStdString();
        // Asked inside the loop, so that a connection lost by a refusal is reported under the
        // statement that lost it.
        EXPECT_TRUE(server.echoes());
    }
    EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
    // An ordinary query must still be answered after all the refusals.
    EXPECT_EQ(zd::test::scalarOf(server, QStringLiteral("select count(*) from Users")), QVariant(qint64(1)));
}

// Money, uses, points and stock move only through the server's methods: generic SQL that would
// change them is refused with the table or column it may not touch, and changes nothing.
TEST_F(server_sqlRefusal, GenericSqlNeverMovesMoney)
{
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    const struct
    {
        const char* table;
        const char* column;
    } kept[] = {
        {"Member_Account", "SS"},
        {"Member_Account_FKJL", "SS"},
        {"Member_Consumption", "sl"},
        {"StaffTC", "tcje"},
        {"StockChange", "sl"},
        {"Member_Integral", "Integral"},
        {"Member_Package", "Package_SYCS"},
        {"Stock", "P_CBJ"},
    };
    // Each statement with what its refusal must name.
    QList<std::pair<QString, QString>> refused;
    // Each pair gives three statements. For Stock and P_CBJ they are "insert into Stock (P_CBJ)
    // values (1)", "update Stock set P_CBJ=P_CBJ" and "delete from Stock", and all three refusals
    // must name the table.
    for (const auto& k : kept) {
        const QString t = QString::fromLatin1(k.table);
        const QString c = QString::fromLatin1(k.column);
        refused.append({QStringLiteral("insert into %1 (%2) values (1)").arg(t, c), t});
        // Setting a column to itself leaves the values as they are even if it runs, so the dump
        // could not show it: only the result code and the message prove the refusal.
        refused.append({QStringLiteral("update %1 set %2=%2").arg(t, c), t});
        refused.append({QStringLiteral("delete from %1").arg(t), t});
    }
    // On Member the refusal goes by column and must name it, as in "update Member set
    // Member_YS=Member_YS". Other columns of the table stay writable, which the next test relies
    // on.
    for (const char* column : {"Member_ID", "Member_Money", "Member_YS", "Member_SS", "Member_YH",
                               "Member_xfje", "Member_Integral"})
        refused.append({QStringLiteral("update Member set %1=%1").arg(QString::fromLatin1(column)),
                        QString::fromLatin1(column)});
    refused.append({u"insert into Member (Member_ID, Member_Name) values ('x', 'y')"_s, u"Member"_s});
    refused.append({u"delete from Member where Member_ID='00001'"_s, u"Member"_s});
    refused.append({u"insert into Stock_Exchange (p_id, sl) values ('p', 1)"_s, u"Stock_Exchange"_s});
    // Only this column is named as refused: the next test updates other columns of Stock_Exchange
    // and uses zt just in its condition.
    refused.append({u"update Stock_Exchange set zt=1"_s, u"zt"_s});
    refused.append({u"update SMS_SYS set SMS_Pass='x'"_s, u"SMS_Pass"_s});
    // Member starts without rows, so this insert would add nothing if it ran. It must be refused
    // all the same: the refusal may not depend on how many rows are touched.
    refused.append({u"insert into Member_Account_FKJL (Member_ID) select Member_ID from Member"_s,
                    u"Member_Account_FKJL"_s});

    const QByteArray before = zd::test::dumpThroughQueries(server);
    for (const auto& [sql, named] : refused) {
        SCOPED_TRACE(sql.toStdString());
        const SqlAnswer a = server.exec(sql);
        EXPECT_NE(a.code, 0);
        // Case counts here, unlike in the test above: the name must come back spelled as in the
        // list.
        EXPECT_TRUE(a.message.contains(named)) << a.message.toStdString();
        EXPECT_TRUE(a.message.contains(u"server"_s) || a.message.contains(u"cannot be written"_s))
            << a.message.toStdString();
    }
    EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
}

// The windows' own plain statements on those tables and their neighbours go on working.
TEST_F(server_sqlRefusal, PlainStatementsOfTheWindowsStillRun)
{
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    // The rows are planted directly, because an insert into Member or Stock_Exchange through
    // server.exec is refused.
    zd::test::DirectDb db(server.dbPath());
    db.exec(u8("INSERT INTO Member (Member_ID, Member_Name) VALUES ('00001', '李')"));
    db.exec(u8(
        "INSERT INTO Stock_Exchange (p_id, Chain_ID_C, Chain_ID_R, sl, zt) VALUES ('p1', '01', '02', 3, 0)"));
    // The order matters where statements share a row: supplier G01 is inserted, updated and
    // deleted, and the planted Stock_Exchange row is updated before it is deleted. Some statements
    // match no row, such as the one with "where 1=0", and must be accepted too.
    const char* const statements[] = {
        "update Member set Member_bz='常客', Member_Skin='干', Member_Nursing='补水' where Member_ID='00001'",
        "update Member set Member_zt=1 where Member_ID='00001'",
        "update Member set Member_Card_Type='金卡' where Member_ID='00001'",
        "update Member set SrSMS_ZT='2024' where Member_ID='00001'",
        "insert into Sys_Log (U_Name, rq, nr, Chain_ID) values ('admin', '2024-06-15 09:00:00', '登录', "
        "'01')",
        "delete from Sys_Log",
        "insert into U_Jbtj (Rq_Begin, Rq_End, XJ, U_Name, Chain_ID) select '2024-06-15 08:00:00', "
        "'2024-06-15 18:00', sum(xj), 'admin', '01' from Member_Account_FKJL",
        "update Jfsz set Services_Jf=1, Product_Jf=2, Package_JF=3",
        "update Services set S_Jfzt=1, S_Jf=2 where 1=0",
        "insert into Member_Remind (Member_id, Remind_Type, Remind_DateTime, Remind_bz) values ('00001', 1, "
        "'2024-06-15', '回访')",
        "delete from Member_Remind where Member_id='00001'",
        "delete from Member_Photo where Member_ID='00001'",
        "insert into Member_Temp (Member_Name, Member_Tel) values ('王', '1')",
        "delete from Member_Temp where Member_Name='王'",
        "insert into Tel_Record (Date_Time, M_id, Tel_HM) values ('2024-06-15 09:00:00', '00001', '1')",
        "insert into SMS_Record (Date_Time, Tel, nr) values ('2024-06-15 09:00:00', '1', 'x')",
        "update SMS_SYS set hysr=-1",
        "update Sys_Parameter set Stock=1",
        "insert into ProvideBasic (Provide_id, Provide_Name) values ('G01', '供货商')",
        "update ProvideBasic set Provide_Tel='2' where Provide_id='G01'",
        "delete from ProvideBasic where Provide_id='G01'",
        "insert into Bed (Bed_id, Bed_bz, Chain_ID) values ('B1', '', '01')",
        "delete from TempSave_Consumption where Member_ID='00001'",
        "update Stock_Exchange set Chain_ID_C='01', Chain_ID_R='03', Chain_Name_C='总店', "
        "Chain_Name_R='西店', "
        "SL=2 where zt=0",
        "delete from Stock_Exchange where zt=0",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        const SqlAnswer a = server.exec(u8(sql));
        // A zero code tells only that the statement was accepted; what it stored is checked for
        // two tables after the loop.
        EXPECT_EQ(a.code, 0) << a.message.toStdString();
    }
    EXPECT_EQ(db.rows("SELECT Member_bz, Member_zt, Member_Card_Type FROM Member"),
              QList<QVariantList>({{u8("常客"), qint64(1), u8("金卡")}}));
    // The update leaves zt at 0, so the delete that follows it still finds the planted row and
    // empties the table.
    EXPECT_TRUE(db.rows("SELECT * FROM Stock_Exchange").isEmpty());
}

// The gateway password reads as nothing, before and after the login, like the operators' passwords.
TEST(server_sqlSecrets, GatewayPasswordIsHiddenFromGenericSql)
{
    for (const bool logIn : {false, true}) {
        SCOPED_TRACE(logIn ? "after the login" : "before the login");
        SqlServer server({}, logIn);
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        // Written directly, since generic SQL may not set SMS_Pass. The DirectDb is a temporary
        // and is gone before the server is queried.
        zd::test::DirectDb(server.dbPath()).exec("UPDATE SMS_SYS SET SMS_Pass = 'gw-secret'");
        for (const char* sql : {"select * from SMS_SYS", "select SMS_Pass from SMS_SYS",
                                "select count(*) as n from SMS_SYS where SMS_Pass='gw-secret'"}) {
            SCOPED_TRACE(sql);
            const SqlAnswer a = server.query(QString::fromUtf8(sql));
            // Hidden does not mean refused: the query must succeed, and only the value is missing.
            ASSERT_EQ(a.code, 0) << a.message.toStdString();
            // CBOR keeps text as plain UTF-8, so a search through the encoded packet finds the
            // password in whatever field it might stand.
            EXPECT_FALSE(QCborValue(a.packet.toCbor()).toCbor().contains("gw-secret"));
            if (QByteArray(sql).contains("count")) {
                // A count of 1 would confirm the password without showing it. With 0, the
                // condition does not see the stored text either.
                EXPECT_EQ(a.packet.rows.value(0).value(0), QVariant(qint64(0)));
            }
        }
    }
}

} // namespace
