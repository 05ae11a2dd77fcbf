#include "SqlServerSupport.h"

#include <gtest/gtest.h>

using zd::test::SqlAnswer;
using zd::test::SqlServer;

namespace {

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
    const QByteArray before = zd::test::dumpThroughQueries(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        const SqlAnswer a = c.via == Via::Query ? server.query(sql) : server.exec(sql);
        EXPECT_NE(a.code, 0);
        EXPECT_TRUE(a.message.contains(QString::fromUtf8(c.reason), Qt::CaseInsensitive))
            << a.message.toStdString();
        EXPECT_TRUE(server.echoes());
    }
    EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
    EXPECT_EQ(zd::test::scalarOf(server, QStringLiteral("select count(*) from Users")), QVariant(qint64(1)));
}

} // namespace
