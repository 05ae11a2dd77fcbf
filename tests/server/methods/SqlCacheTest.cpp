#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/server/methods/SqlServerSupport.h"

#include <QCborArray>
#include <gtest/gtest.h>

using zd::serverMethod;
using zd::test::ServerProcess;
using zd::test::testServerArguments;

namespace {

const QString kCachePassword = QStringLiteral("pw-Cache-17");

qint64 searchResult(zd::ClientTransport& t, const QString& sql, QString* message = nullptr)
{
    const zd::CallAnswer a = t.call(serverMethod("GetSearchData"), {QString(), sql, QCborMap()});
    if (message)
        *message = a.params.at(0).toString();
    return a.result.toInteger(-1);
}

// One worker, so that every call meets the same kept translations and statements: what an
// operator's connection read is still refused to a connection before its login, and the
// operator's reads still come whole.
TEST(server_sqlCache, KeptStatementsDoNotCarryAnOperatorsAccess)
{
    ServerProcess server(testServerArguments("@DIR@", kCachePassword, 1));
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    zd::ClientTransport admin;
    admin.open("127.0.0.1", server.port(), QStringLiteral("marovi-ADMIN"), kCachePassword);
    const qint64 login = zd::test::logInAsAdmin(admin, QStringLiteral("marovi-ADMIN"));
    ASSERT_TRUE(login == 0 || login == 5) << login;
    zd::ClientTransport stranger;
    stranger.open("127.0.0.1", server.port(), QStringLiteral("marovi-STRANGER"), kCachePassword);

    const QString members =
        QStringLiteral("select Member_ID, Member_Name from Member where Member_ID='00001'");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(searchResult(admin, members), 0);
        QString refusal;
        EXPECT_NE(searchResult(stranger, members, &refusal), 0);
        EXPECT_TRUE(refusal.contains("Member")) << refusal.toStdString();
        // The same shape with another number: a kept translation, still refused.
        EXPECT_NE(searchResult(stranger, QStringLiteral("select Member_ID, Member_Name from Member where "
                                                        "Member_ID='00002'")),
                  0);
    }
}

// A kept translation reads its literals from parameters: text with quotes, the empty text and
// numbers land and match as written, round after round on every worker.
TEST(server_sqlCache, KeptStatementsTakeTheirLiteralsAsWritten)
{
    zd::test::SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    const QString names[] = {QStringLiteral("o'neil"), QString(), QStringLiteral("周 %_"),
                             QStringLiteral("x"),      QString(), QStringLiteral("it's ''")};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < int(std::size(names)); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            const QString quoted = u'\'' + QString(names[i]).replace(u'\'', QStringLiteral("''")) + u'\'';
            const QString mark =
                QStringLiteral("'kept-%1-%2'").arg(QString::number(round), QString::number(i));
            zd::test::execOrFail(
                server, QStringLiteral("insert into Sys_Log (U_Name, rq, nr, Chain_ID) values (") + quoted +
                            QStringLiteral(", '2024-05-01 10:00:00', ") + mark + QStringLiteral(", '01')"));
            EXPECT_EQ(
                zd::test::scalarOf(
                    server, QStringLiteral("select isnull(U_Name, 'null') from Sys_Log where nr = ") + mark)
                    .toString(),
                names[i]);
            EXPECT_EQ(zd::test::scalarOf(server, QStringLiteral("select count(*) from Sys_Log where id > ") +
                                                     QString::number(i) + QStringLiteral(" and U_Name = ") +
                                                     quoted + QStringLiteral(" and nr = ") + mark)
                          .toInt(),
                      1);
        }
    }
}

} // namespace
