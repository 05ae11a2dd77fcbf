#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/fixtures/SettingsHome.h"

#include <QCborArray>
#include <gtest/gtest.h>

using zd::FieldType;
using zd::serverMethod;
using zd::test::ServerProcess;
using zd::test::testServerArguments;

namespace {

const QString kLimitPassword = QStringLiteral("pw-Limit-52");
const QString kUser = QStringLiteral("marovi-L1M1T");
constexpr qint64 kMiB = 1024 * 1024;

// A query whose answer would be far larger than an answer may be ends with the reason once the
// packet reaches the answer limit; the server never holds the whole result.
TEST(server_sqlLimit, HugeResultStopsAtTheFrameLimit)
{
    // Set to 64 MiB, where memory is measured against it below.
    zd::test::SettingsHome home;
    home.write(QStringLiteral("Marovi_Zaduva_Server.ini"), QStringLiteral("server"),
               QStringLiteral("answer_limit"), QString::number(zd::kDefaultFrameLimit));
    ServerProcess server(testServerArguments("@DIR@", kLimitPassword, 2), QProcessEnvironment::systemEnvironment(),
                         1024 * kMiB);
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

// An answer longer than anything a client may send (a year's report lines) arrives whole through
// the default limits, every value of every field type as the query made it.
TEST(server_sqlLimit, AnswerOverTheMessageLimitArrivesWhole)
{
    ServerProcess server(testServerArguments("@DIR@", kLimitPassword, 2), QProcessEnvironment::systemEnvironment(),
                         2048 * kMiB);
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    zd::ClientTransport t;
    t.open("127.0.0.1", server.port(), kUser, kLimitPassword);
    const qint64 login = zd::test::logInAsAdmin(t, kUser);
    ASSERT_TRUE(login == 0 || login == 5) << login;

    // 48 texts of 512 KiB, each of its own letter; 160 rows of their cross join are 80 MiB.
    constexpr int kTexts = 48;
    constexpr int kTextSize = 512 * 1024;
    constexpr int kRows = 160;
    QString fill;
    for (int i = 0; i < kTexts; ++i)
        fill += QStringLiteral("insert into Sys_Log (nr, U_Name) values (replicate('%1', %2), '会员%3'); ")
                    .arg(QChar(char16_t(u'A' + i % 26)))
                    .arg(kTextSize)
                    .arg(i);
    const zd::CallAnswer filled = t.call(serverMethod("Exe_SQL"), {QString(), fill});
    ASSERT_EQ(filled.result.toInteger(-1), 0) << filled.params.at(0).toString().toStdString();
    ASSERT_GT(qint64(kRows) * kTextSize, zd::kDefaultFrameLimit);

    const zd::CallAnswer big = t.call(
        serverMethod("GetSearchData"),
        {QString(),
         QStringLiteral("select top %1 a.id, b.id as id2, a.nr, b.U_Name, cast(a.id * 1.25 as float) as f, "
                        "cast(b.id * 1.0001 as money) as m, cast(b.id % 2 as bit) as odd, "
                        "case when b.id % 3 = 0 then null else b.U_Name end as maybe "
                        "from Sys_Log a, Sys_Log b order by a.id, b.id")
             .arg(kRows),
         QCborMap()});
    ASSERT_EQ(big.result.toInteger(-1), 0) << big.params.at(0).toString().toStdString();
    const zd::DataPacket packet = zd::DataPacket::fromCbor(big.params.at(2));
    ASSERT_EQ(packet.rows.size(), kRows);
    const QList<FieldType> types = {FieldType::Integer, FieldType::Integer, FieldType::Memo,
                                    FieldType::String,  FieldType::Float,   FieldType::Currency,
                                    FieldType::Boolean, FieldType::String};
    ASSERT_EQ(packet.fields.size(), types.size());
    for (qsizetype c = 0; c < types.size(); ++c)
        EXPECT_EQ(packet.fields[c].type, types[c]) << packet.fields[c].name.toStdString();
    for (int r = 0; r < kRows; ++r) {
        SCOPED_TRACE(r);
        const zd::PacketRow& row = packet.rows[r];
        const qint64 a = 1 + r / kTexts;
        const qint64 b = 1 + r % kTexts;
        EXPECT_EQ(row[0].toLongLong(), a);
        EXPECT_EQ(row[1].toLongLong(), b);
        EXPECT_EQ(row[2].toString(), QString(kTextSize, QChar(char16_t(u'A' + (a - 1) % 26))));
        EXPECT_EQ(row[3].toString(), QStringLiteral("会员%1").arg(b - 1));
        EXPECT_EQ(row[4].toDouble(), double(a) * 1.25);
        EXPECT_EQ(row[5].value<zd::Currency>(), zd::Currency::fromDouble(double(b) * 1.0001));
        EXPECT_EQ(row[6].toBool(), b % 2 == 1);
        EXPECT_EQ(row[7].isValid(), b % 3 != 0);
        if (b % 3 != 0) {
            EXPECT_EQ(row[7].toString(), row[3].toString());
        }
    }
    EXPECT_TRUE(server.running());
}

} // namespace
