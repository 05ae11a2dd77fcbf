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

const QString kLimitPassword = QStringLiteral("pw-Limit-52");
const QString kUser = QStringLiteral("marovi-L1M1T");
constexpr qint64 kMiB = 1024 * 1024;

// A query whose answer would be far larger than a frame may be ends with the reason once the
// packet reaches the frame limit; the server never holds the whole result.
TEST(server_sqlLimit, HugeResultStopsAtTheFrameLimit)
{
    ServerProcess server(testServerArguments("@DIR@", kLimitPassword, 2),
                         QProcessEnvironment::systemEnvironment(), 1024 * kMiB);
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    zd::ClientTransport t;
    t.open("127.0.0.1", server.port(), kUser, kLimitPassword);
    const qint64 login = zd::test::logInAsAdmin(t, kUser);
    ASSERT_TRUE(login == 0 || login == 5) << login;

    // 48 texts of 512 KiB: their cross join is 2304 rows of 1 MiB.
    QString fill;
    for (int i = 0; i < 48; ++i)
        fill += QStringLiteral("insert into Sys_Log (nr) values (replicate('x', 524288)); ");
    const zd::CallAnswer filled = t.call(serverMethod("Exe_SQL"), {QString(), fill});
    ASSERT_EQ(filled.result.toInteger(-1), 0) << filled.params.at(0).toString().toStdString();

    const zd::CallAnswer huge =
        t.call(serverMethod("GetSearchData"),
               {QString(), QStringLiteral("select a.nr, b.nr as nr2 from Sys_Log a, Sys_Log b"), QCborMap()});
    EXPECT_EQ(huge.result.toInteger(-1), 2);
    const QString reason = huge.params.at(0).toString();
    EXPECT_TRUE(reason.contains(QString::number(zd::kDefaultFrameLimit) + " bytes")) << reason.toStdString();

    // The same connection goes on, and a result under the limit still comes whole.
    const zd::CallAnswer small =
        t.call(serverMethod("GetSearchData"),
               {QString(), QStringLiteral("select top 40 a.nr from Sys_Log a, Sys_Log b"), QCborMap()});
    EXPECT_EQ(small.result.toInteger(-1), 0) << small.params.at(0).toString().toStdString();
    EXPECT_EQ(small.params.at(2).toMap().value(QStringLiteral("rows")).toArray().size(), 40);
    EXPECT_TRUE(server.running());
#if !defined(__SANITIZE_ADDRESS__) // its quarantine keeps freed memory resident
    const qint64 peak = server.peakResidentBytes();
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 400 * kMiB) << peak / kMiB << " MiB";
#endif
}

} // namespace
