/*
 * Provokes errors that quote a stored value or an operator's name, then compares what the client
 * is told with what the server logs. The update has to come first, since the queries fail by
 * converting the text it stores, and the log is read once, after the last call.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include <gtest/gtest.h>

using zd::test::SqlServer;

namespace {

// Errors that quote values of the shop's data or of the call reach the client whole, but the
// server's log records the failure without the values.
TEST(server_errorLog, FailedCallsAreLoggedWithoutTheirValues)
{
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    const QString secret = u8("Kx-9931-secret");
    ASSERT_EQ(server.exec(u8("update Sys_Parameter set IC_MM = 'Kx-9931-secret'")).code, 0);
    const char* const queries[] = {
        "select cast(IC_MM as int) from Sys_Parameter",
        "select convert(money, IC_MM) from Sys_Parameter",
        "select convert(datetime, IC_MM) from Sys_Parameter",
        "select cast(IC_MM as bit) from Sys_Parameter",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        const zd::test::SqlAnswer a = server.query(u8(sql));
        EXPECT_NE(a.code, 0);
        EXPECT_TRUE(a.message.contains(secret)) << a.message.toStdString();
    }
    // Here the value arrives as the operator's name in the call itself, not from the database.
    const zd::CallAnswer login =
        server.call(QStringLiteral("czydl"), {secret, SqlServer::kUser, 0, QString()});
    EXPECT_EQ(login.result.toInteger(-1), 1);

    // Searching for the first part alone also catches a value that was logged cut short.
    const QString log = server.log();
    EXPECT_FALSE(log.contains(u8("Kx-9931"))) << log.toStdString();
    EXPECT_EQ(log.count(u8("call TServerMethods1.GetSearchData on connection")),
              qsizetype(std::size(queries)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u8("failed: result 1: 操作员“…”不存在！"))) << log.toStdString();
}

} // namespace
