/*
 * Drives an SmsGateway against a simulator process that holds two accounts, a banned word and two
 * numbers it refuses. A test logs in, calls the balance, content, password or send operations, and
 * checks the returned codes, often together with the simulator's journal of what it received.
 * Texts and account names travel as GBK, and the connection is accepted only under the right CA
 * file. The last tests cover the time limit and calls from two threads, including a login that
 * replaces a session in use.
 */
#include "platform/devices/SmsGateway.h"
#include "platform/data/GbkText.h"
#include "tests/fixtures/SmsSimulatorProcess.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace zd;
using zd::test::SmsSimulatorProcess;

namespace {

QByteArray gbk(const char* utf8)
{
    return toGbk(QString::fromUtf8(utf8));
}

class SmsGatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(zd::test::testCertificates().caFile.isEmpty()) << "openssl made no certificates";
        // An account is given as name, password and balance, so the first one starts with 55. The
        // sending test counts down from that small amount.
        m_sim = std::make_unique<SmsSimulatorProcess>(QStringList{"--account", "店长:密码1:55", "--account",
                                                                  "shop2:pw:1000", "--ban", "赌博", "--fail",
                                                                  "13900000001", "--fail", "13900000002"});
        ASSERT_TRUE(m_sim->waitReady());
        m_gateway.setCaCertificatesFile(zd::test::testCertificates().caFile);
    }

    QByteArray endpoint() const { return m_sim->endpoint().toLatin1(); }
    int loginShop2() { return m_gateway.login(endpoint(), "shop2", "pw"); }

    std::unique_ptr<SmsSimulatorProcess> m_sim;
    SmsGateway m_gateway;
};

TEST_F(SmsGatewayTest, LoginAnswersTheGatewaysCodes)
{
    const QByteArray closed = "127.0.0.1:" + QByteArray::number(zd::test::closedPort());
    struct Case
    {
        QByteArray endpoints;
        QByteArray account;
        QByteArray password;
        int code;
    };
    const Case cases[] = {
        {endpoint(), gbk("店长"), gbk("密码1"), SmsCode::Ok},
        {endpoint(), "nobody", gbk("密码1"), SmsCode::NoSuchAccount},
        {endpoint(), gbk("店长"), "wrong", SmsCode::WrongPassword},
        {closed, "shop2", "pw", SmsCode::NetworkError},
        {"no port here", "shop2", "pw", SmsCode::NetworkError},
        {"", "shop2", "pw", SmsCode::NetworkError},
        // The first endpoint does not answer: the second one is tried.
        {closed + ";" + endpoint(), "shop2", "pw", SmsCode::Ok},
    };
    // The cases share one gateway, so a refused login after a good one also shows that the earlier
    // login is gone: the second row expects loggedIn to be false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoints.toStdString() + " " + c.account.toStdString());
        EXPECT_EQ(m_gateway.login(c.endpoints, c.account, c.password), c.code);
        EXPECT_EQ(m_gateway.loggedIn(), c.code == SmsCode::Ok);
    }
    // The account name reached the gateway as GBK.
    EXPECT_EQ(m_sim->journal("login").first().account, gbk("店长"));
}

TEST_F(SmsGatewayTest, AServerCertificateFromAnotherCaRefusesTheLogin)
{
    m_gateway.setCaCertificatesFile(zd::test::testCertificates().otherCaFile);
    EXPECT_EQ(loginShop2(), SmsCode::NetworkError);
    EXPECT_FALSE(m_gateway.loggedIn());

    // A CA file that cannot be read never falls back to the system's list.
    m_gateway.setCaCertificatesFile(m_sim->folder() + "/missing.pem");
    EXPECT_EQ(loginShop2(), SmsCode::NetworkError);
    // Nothing reached the gateway: the connection ended in the handshake.
    EXPECT_TRUE(m_sim->journal("login").isEmpty());

    m_gateway.setCaCertificatesFile(zd::test::testCertificates().caFile);
    EXPECT_EQ(loginShop2(), SmsCode::Ok);
}

TEST_F(SmsGatewayTest, WithoutALoginEveryOperationSaysSo)
{
    // No failed query may write to balance, so -1 has to survive to the end of the test. Sending
    // has a not-logged-in code of its own, apart from the one the other operations share.
    int balance = -1;
    QByteArray reason;
    QList<QByteArray> failed;
    EXPECT_EQ(m_gateway.queryBalance(&balance), SmsCode::NotLoggedIn);
    EXPECT_EQ(m_gateway.checkContent("hello", &reason), SmsCode::NotLoggedIn);
    EXPECT_EQ(m_gateway.changePassword("x"), SmsCode::NotLoggedIn);
    EXPECT_EQ(m_gateway.multiSend("13800000000", "hello", &failed), SmsCode::SendNotLoggedIn);

    // A gateway that forgot the login answers the same.
    ASSERT_EQ(loginShop2(), SmsCode::Ok);
    ASSERT_TRUE(m_sim->control("forget-sessions"));
    EXPECT_EQ(m_gateway.queryBalance(&balance), SmsCode::NotLoggedIn);
    EXPECT_EQ(m_gateway.checkContent("hello", &reason), SmsCode::NotLoggedIn);
    EXPECT_EQ(m_gateway.multiSend("13800000000", "hello", &failed), SmsCode::SendNotLoggedIn);
    EXPECT_EQ(balance, -1);

    m_gateway.logout();
    EXPECT_FALSE(m_gateway.loggedIn());
}

TEST_F(SmsGatewayTest, ContentCheckGivesTheReasonWithTheWordInBrackets)
{
    ASSERT_EQ(loginShop2(), SmsCode::Ok);
    // The old text must be cleared on success, or a caller would show a reason that belongs to an
    // earlier check.
    QByteArray reason = "stale";
    EXPECT_EQ(m_gateway.checkContent(gbk("生日快乐"), &reason), SmsCode::Ok);
    EXPECT_TRUE(reason.isEmpty());

    const int code = m_gateway.checkContent(gbk("欢迎来赌博场"), &reason);
    EXPECT_NE(code, SmsCode::Ok);
    EXPECT_NE(code, SmsCode::NotLoggedIn);
    const QString text = fromGbk(reason);
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')');
    ASSERT_GE(open, 0);
    // The bracket order is settled first because mid takes a negative length as the whole rest of
    // the text. With open at 4 and close at 7 the word is mid(5, 2).
    ASSERT_GT(close, open);
    EXPECT_EQ(text.mid(open + 1, close - open - 1), QString::fromUtf8("赌博"));
}

TEST_F(SmsGatewayTest, SendingAnswersItsCodesAndTheFailedNumbers)
{
    ASSERT_EQ(m_gateway.login(endpoint(), gbk("店长"), gbk("密码1")), SmsCode::Ok);
    int balance = 0;
    ASSERT_EQ(m_gateway.queryBalance(&balance), SmsCode::Ok);
    EXPECT_EQ(balance, 55);

    struct Case
    {
        const char* numbers;
        const char* text;
        int code;
        QList<QByteArray> failed;
        int balanceAfter;
    };
    // Each accepted number costs 10, and the rows run in order on one balance: 55 - 10 = 45, then
    // two numbers leave 25. Of the next three, two are refused and not charged, which leaves 15.
    // Two more would need 20, so the answer is NoBalance and nothing is taken. No later row
    // changes the 15.
    const Case cases[] = {
        {"13800000000", "您好，欢迎光临", SmsCode::Ok, {}, 45},
        {"13800000000\r\n\n13800000003\n", "第二条", SmsCode::Ok, {}, 25},
        {"13900000001\n13800000000\n13900000002",
         "有两个失败",
         SmsCode::NumbersRefused,
         {"13900000001", "13900000002"},
         15},
        {"13800000000\n13800000003", "余额只够一条", SmsCode::NoBalance, {}, 15},
        {"13800000000", "含赌博的内容", SmsCode::InvalidContent, {}, 15},
        {"138-0000", "格式", SmsCode::BadFormat, {}, 15},
        {"\n \n", "没有号码", SmsCode::NothingToSend, {}, 15},
        {"13800000000", "  ", SmsCode::NothingToSend, {}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from a stale entry shows that multiSend replaces the list, leaving it empty
        // where no number was refused.
        QList<QByteArray> failed{"stale"};
        EXPECT_EQ(m_gateway.multiSend(c.numbers, gbk(c.text), &failed), c.code);
        EXPECT_EQ(failed, c.failed);
        ASSERT_EQ(m_gateway.queryBalance(&balance), SmsCode::Ok);
        EXPECT_EQ(balance, c.balanceAfter);
    }

    // The gateway received the texts as GBK, one per send that reached it.
    const QList<zd::test::SmsJournalEntry> sends = m_sim->journal("send");
    // Eight rows give six sends: the two NothingToSend rows never reach the simulator. Line breaks
    // between numbers become commas on the way, and blank lines vanish.
    ASSERT_EQ(sends.size(), 6);
    EXPECT_EQ(sends[0].fields.value(0), "13800000000");
    EXPECT_EQ(sends[0].fields.value(2), gbk("您好，欢迎光临"));
    EXPECT_EQ(sends[1].fields.value(0), "13800000000,13800000003");

    // A code the gateway may answer that has no name here comes through unchanged.
    ASSERT_TRUE(m_sim->control("send-result 4321"));
    EXPECT_EQ(m_gateway.multiSend("13800000000", "x", nullptr), 4321);
}

TEST_F(SmsGatewayTest, PasswordChangeTakesEffectAtTheNextLogin)
{
    ASSERT_EQ(loginShop2(), SmsCode::Ok);
    EXPECT_EQ(m_gateway.changePassword(gbk("新密码")), SmsCode::Ok);
    EXPECT_EQ(loginShop2(), SmsCode::WrongPassword);
    EXPECT_EQ(m_gateway.login(endpoint(), "shop2", gbk("新密码")), SmsCode::Ok);
    // The journal never holds a password.
    for (const zd::test::SmsJournalEntry& e : m_sim->journal()) {
        for (const QByteArray& field : e.fields) {
            EXPECT_FALSE(field.contains(gbk("新密码")));
        }
    }
}

TEST_F(SmsGatewayTest, ASlowGatewayEndsTheOperationWithinItsLimit)
{
    ASSERT_EQ(loginShop2(), SmsCode::Ok);
    ASSERT_TRUE(m_sim->control("delay 5000"));
    m_gateway.setLimits({std::chrono::milliseconds(2000), std::chrono::milliseconds(300)});
    QElapsedTimer timer;
    timer.start();
    int balance = 0;
    EXPECT_EQ(m_gateway.queryBalance(&balance), SmsCode::NetworkError);
    // The bound is the 2000 ms limit plus 500 ms of slack, well below the simulator's delay, so
    // passing means the call gave up and did not wait for the answer.
    EXPECT_LT(timer.elapsed(), 2500);
}

TEST_F(SmsGatewayTest, TwoThreadsShareOneGateway)
{
    ASSERT_EQ(loginShop2(), SmsCode::Ok);
    constexpr int kEach = 8;
    std::atomic<int> sent{0};
    auto job = [&](const char* number) {
        for (int i = 0; i < kEach; ++i) {
            QList<QByteArray> failed;
            if (m_gateway.multiSend(number, gbk("并行"), &failed) == SmsCode::Ok) {
                ++sent;
            }
        }
    };
    std::thread a(job, "13800000011");
    std::thread b(job, "13800000012");
    a.join();
    b.join();
    // Both threads have ended, so the totals are final. 16 sends at 10 each leave 1000 - 160 =
    // 840, and a lost or doubled send would show in the balance or the journal.
    EXPECT_EQ(sent.load(), 2 * kEach);
    int balance = 0;
    ASSERT_EQ(m_gateway.queryBalance(&balance), SmsCode::Ok);
    EXPECT_EQ(balance, 1000 - 10 * 2 * kEach);
    EXPECT_EQ(m_sim->journal("send").size(), 2 * kEach);
}

TEST_F(SmsGatewayTest, ANewLoginReplacesTheOldOneWithoutAGap)
{
    ASSERT_EQ(loginShop2(), SmsCode::Ok);
    std::atomic<bool> done{false};
    std::thread relogin([&] {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(loginShop2(), SmsCode::Ok);
        }
        done = true;
    });
    int notLoggedIn = 0;
    int queries = 0;
    // Queries run for as long as the other thread logs in, so they can fall between two logins. A
    // moment without a session would answer NotLoggedIn, the one code counted here.
    while (!done) {
        int balance = 0;
        notLoggedIn += m_gateway.queryBalance(&balance) == SmsCode::NotLoggedIn;
        ++queries;
    }
    relogin.join();
    EXPECT_GT(queries, 1);
    EXPECT_EQ(notLoggedIn, 0);
    // Each login ended the one before it on the gateway.
    EXPECT_EQ(m_sim->journal("logout").size(), 10);
}

} // namespace
