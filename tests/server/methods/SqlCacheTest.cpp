#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"

#include <QCborArray>
#include <gtest/gtest.h>

using zd::serverMethod;
using zd::test::ServerProcess;
using zd::test::testServerArguments;

namespace {

const QString kPassword = QStringLiteral("pw-Cache-17");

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
    ServerProcess server(testServerArguments("@DIR@", kPassword, 1));
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    zd::ClientTransport admin;
    admin.open("127.0.0.1", server.port(), QStringLiteral("marovi-ADMIN"), kPassword);
    const qint64 login = zd::test::logInAsAdmin(admin, QStringLiteral("marovi-ADMIN"));
    ASSERT_TRUE(login == 0 || login == 5) << login;
    zd::ClientTransport stranger;
    stranger.open("127.0.0.1", server.port(), QStringLiteral("marovi-STRANGER"), kPassword);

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

} // namespace
