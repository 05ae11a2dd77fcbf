/*
 * Tests payments by HTTPS against a simulator process, from rounding and signatures up to whole
 * charges. The fixture's start launches the simulator with the keys that config then gives to the
 * gateway, so start must come before config. Each order goes through pay or query and comes back
 * as Paid, Declined, Error or Unknown. The simulator's own journal and charge count show what
 * really happened on the service's side.
 */
#include "platform/devices/PaymentGateway.h"
#include "platform/devices/PaySignature.h"
#include "tests/fixtures/PaySimulatorProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zd;
using zd::test::PaySimulatorProcess;

namespace {

// Goes both to the simulator and into config(), since a shared-key signature only matches when
// both sides hold the same key.
constexpr char kWeChatKey[] = "wx-api-key-0123456789";

// An Alipay key pair made by openssl, as a shop would get it from the provider's tool.
struct KeyPair
{
    QByteArray privatePem;
    QByteArray publicPem;
    QString publicFile;
};

// Makes the pair once, on first use, and keeps it for the process. The folder is static too,
// because the simulator is given the path of the public key file. When openssl fails the pair is
// empty, which callers check before using it.
const KeyPair& alipayKeys()
{
    static QTemporaryDir dir;
    static const KeyPair keys = [] {
        const auto run = [](const QStringList& args) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start(QStringLiteral("openssl"), args);
            return p.waitForFinished(30000) && p.exitCode() == 0;
        };
        if (!run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "app.pem"}) ||
            !run({"pkey", "-in", "app.pem", "-pubout", "-out", "app.pub"}))
            return KeyPair{};
        const auto read = [](const QString& name) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        return KeyPair{read("app.pem"), read("app.pub"), dir.filePath("app.pub")};
    }();
    return keys;
}

class PaymentGatewayTest : public ::testing::Test
{
protected:
    // Adds the keys after the test's own options and waits until the simulator is ready. It
    // returns void because the ASSERT macros need that.
    void start(QStringList options)
    {
        ASSERT_FALSE(zd::test::testCertificates().caFile.isEmpty()) << "openssl made no certificates";
        ASSERT_FALSE(alipayKeys().publicFile.isEmpty()) << "openssl made no key pair";
        options << "--wx-key" << kWeChatKey << "--zfb-public-key" << alipayKeys().publicFile;
        m_sim = std::make_unique<PaySimulatorProcess>(options);
        ASSERT_TRUE(m_sim->waitReady());
    }

    // Reads the address from m_sim, so it needs a started simulator. The gateway signs Alipay
    // requests with the private key, whose public half the simulator got in start.
    HttpsPaymentGateway::Config config() const
    {
        HttpsPaymentGateway::Config c;
        c.serviceUrl = m_sim->url();
        c.caFile = zd::test::testCertificates().caFile;
        c.weChat = {"wxapp", "1900000109", kWeChatKey, {}, "测试消费"};
        c.alipay = {"2021000000", {}, {}, alipayKeys().privatePem, "测试消费"};
        // Kept short so that a late answer can be tested quickly; the slow script below waits 2500
        // ms, well past this limit.
        c.limits.answer = std::chrono::milliseconds(1500);
        return c;
    }

    static PayOrder order(PayService service, const QString& code, const QString& orderNo, qint64 fen = 1)
    {
        return {service, code, orderNo, QStringLiteral("admin"), fen};
    }

    std::unique_ptr<PaySimulatorProcess> m_sim;
};

TEST(PaymentAmount, FenAreRoundedNeverTruncated)
{
    // Halves go away from zero: 12.345 yuan is 1234.5 fen and gives 1235, and -0.015 is -1.5 fen
    // and gives -2. Below a half goes down, so 0.0149 yuan, 1.49 fen, gives 1.
    const struct
    {
        const char* yuan;
        qint64 fen;
    } cases[] = {{"0.01", 1},       {"0.015", 2},   {"0.0149", 1},  {"0.0049", 0}, {"12.345", 1235},
                 {"99.999", 10000}, {"100", 10000}, {"-0.015", -2}, {"0.0050", 1}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yuan);
        EXPECT_EQ(fenOf(*Currency::parse(QString::fromLatin1(c.yuan))), c.fen);
    }
}

TEST(PaymentSignature, RoundTripsAndRefusesAnotherBody)
{
    ASSERT_FALSE(alipayKeys().privatePem.isEmpty());
    const QByteArray body = R"({"order_no":"WFK1"})";
    const QByteArray signature = privateKeySignature(alipayKeys().privatePem, body);
    ASSERT_FALSE(signature.isEmpty());
    EXPECT_TRUE(publicKeyVerifies(alipayKeys().publicPem, body, signature));
    EXPECT_FALSE(publicKeyVerifies(alipayKeys().publicPem, R"({"order_no":"WFK2"})", signature));
    // An unreadable key shows up as an empty signature, so callers must test for that before
    // sending.
    EXPECT_TRUE(privateKeySignature("not a key", body).isEmpty());
    EXPECT_EQ(hmacSignature("k", body), hmacSignature("k", body));
    EXPECT_NE(hmacSignature("k", body), hmacSignature("K", body));
    EXPECT_TRUE(hmacSignature({}, body).isEmpty());
}

TEST_F(PaymentGatewayTest, EachScriptedCodeGivesItsOutcomeWithTheServicesMessage)
{
    // The simulator answers by payment code; codes without a script, such as OK1 and OK2, are
    // paid.
    start({"--script", "D1=declined", "--script", "E1=error", "--script", "P1=pending"});
    HttpsPaymentGateway gateway(config());
    const struct
    {
        PayService service;
        const char* code;
        PayOutcome outcome;
        const char* message;
    } cases[] = {
        {PayService::WeChat, "OK1", PayOutcome::Paid, "支付成功"},
        {PayService::Alipay, "OK2", PayOutcome::Paid, "支付成功"},
        {PayService::WeChat, "D1", PayOutcome::Declined, "付款码余额不足"},
        {PayService::Alipay, "E1", PayOutcome::Error, "系统繁忙，请稍后再试"},
        {PayService::WeChat, "P1", PayOutcome::Unknown, "用户支付中，需要输入密码"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case gets its own order number, WFK1 to WFK5, because an order already paid would
        // answer Paid whatever the next code is.
        const PayAnswer a = gateway.pay(order(c.service, c.code, QStringLiteral("WFK%1").arg(++n), 250));
        EXPECT_EQ(a.outcome, c.outcome);
        EXPECT_EQ(a.message, QString::fromUtf8(c.message));
    }
    const QList<zd::test::PayJournalEntry> journal = m_sim->journal();
    // The journal keeps the order of the requests, so entry 1 is the Alipay payment with OK2.
    ASSERT_EQ(journal.size(), 5);
    EXPECT_EQ(journal[1].channel, u"zfb");
    EXPECT_EQ(journal[0].amountFen, u"250");
    EXPECT_EQ(journal[0].code, u"OK1");
}

TEST_F(PaymentGatewayTest, AnOrderNumberIsChargedOnceAndADeclineCanBeFollowedByAnotherCode)
{
    start({"--script", "POOR=declined"});
    HttpsPaymentGateway gateway(config());
    EXPECT_EQ(gateway.pay(order(PayService::WeChat, "POOR", "WFK1")).outcome, PayOutcome::Declined);
    EXPECT_EQ(gateway.query(PayService::WeChat, "WFK1").outcome, PayOutcome::Declined);
    EXPECT_EQ(gateway.pay(order(PayService::WeChat, "RICH", "WFK1")).outcome, PayOutcome::Paid);
    // A scanner's second Enter or a retry after a lost answer: paid, not charged again.
    EXPECT_EQ(gateway.pay(order(PayService::WeChat, "RICH", "WFK1")).outcome, PayOutcome::Paid);
    // Three payment requests carried WFK1: the declined one charged nothing and the repeat after
    // success added nothing.
    EXPECT_EQ(m_sim->charges(), 1);
    // Order numbers are kept per channel: WFK1 was paid through WeChat, so Alipay does not know it
    // as paid.
    EXPECT_EQ(gateway.query(PayService::Alipay, "WFK1").outcome, PayOutcome::Declined) << "another channel";
}

TEST_F(PaymentGatewayTest, ALateOrPendingAnswerIsUnknownAndAQueryFindsThePayment)
{
    start(
        {"--script", "SLOW=slow", "--slow-ms", "2500", "--script", "WAIT=pending", "--pending-queries", "1"});
    HttpsPaymentGateway gateway(config());
    const PayAnswer late = gateway.pay(order(PayService::WeChat, "SLOW", "WFK1"));
    // The gateway gives up after 1500 ms while the answer takes 2500 ms. The charge may have gone
    // through, so the outcome must be Unknown and not Error; a cashier told Error might charge
    // again.
    EXPECT_EQ(late.outcome, PayOutcome::Unknown);
    EXPECT_FALSE(late.message.isEmpty());
    EXPECT_EQ(gateway.query(PayService::WeChat, "WFK1").outcome, PayOutcome::Paid);

    EXPECT_EQ(gateway.pay(order(PayService::Alipay, "WAIT", "ZFK1")).outcome, PayOutcome::Unknown);
    // With --pending-queries 1 the first query still finds the payment open and the second finds
    // it paid.
    EXPECT_EQ(gateway.query(PayService::Alipay, "ZFK1").outcome, PayOutcome::Unknown);
    EXPECT_EQ(gateway.query(PayService::Alipay, "ZFK1").outcome, PayOutcome::Paid);
    // One charge for WFK1 and one for ZFK1; the queries added none.
    EXPECT_EQ(m_sim->charges(), 2);
}

TEST_F(PaymentGatewayTest, WhatNeverReachesTheServiceIsAnErrorThatChargesNothing)
{
    start({});
    // Starts each case from a working configuration and spoils one setting, so the error can only
    // come from that change.
    const auto answerWith = [this](const std::function<void(HttpsPaymentGateway::Config&)>& change,
                                   PayService service = PayService::WeChat) {
        HttpsPaymentGateway::Config c = config();
        change(c);
        return HttpsPaymentGateway(c).pay(order(service, "OK", "WFK1"));
    };
    // Error promises that no money moved, unlike Unknown. Certificate and connection failures
    // leave the text open, since it comes from the network layer; the other cases fix the exact
    // message.
    const struct
    {
        const char* what;
        std::function<void(HttpsPaymentGateway::Config&)> change;
        PayService service;
        const char* message; // empty: any
    } cases[] = {
        {"wrong API key", [](auto& c) { c.weChat.apiKey = "another"; }, PayService::WeChat, "签名错误"},
        {"no API key", [](auto& c) { c.weChat.apiKey.clear(); }, PayService::WeChat, "微信支付密钥未设置！"},
        {"wrong private key", [](auto& c) { c.alipay.privateKeyPem = "junk"; }, PayService::Alipay,
         "支付宝私钥文件无法读取！"},
        {"untrusted certificate", [](auto& c) { c.caFile = zd::test::testCertificates().otherCaFile; },
         PayService::WeChat, ""},
        {"plain http",
         [this](auto& c) { c.serviceUrl = "http://127.0.0.1:" + QString::number(m_sim->port()); },
         PayService::WeChat, "支付服务地址未设置或不是https地址！"},
        {"no address", [](auto& c) { c.serviceUrl.clear(); }, PayService::WeChat,
         "支付服务地址未设置或不是https地址！"},
        {"closed port",
         [](auto& c) { c.serviceUrl = "https://127.0.0.1:" + QString::number(zd::test::closedPort()); },
         PayService::WeChat, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PayAnswer a = answerWith(c.change, c.service);
        EXPECT_EQ(a.outcome, PayOutcome::Error);
        EXPECT_FALSE(a.message.isEmpty());
        if (*c.message) {
            EXPECT_EQ(a.message, QString::fromUtf8(c.message));
        }
    }
    // Checked after all cases: a single charge in any of them would show here.
    EXPECT_EQ(m_sim->charges(), 0);
}

} // namespace
