#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "platform/wire/WireError.h"
#include "server/store/Passwords.h"
#include "tests/fixtures/DirectDb.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/server/methods/TestValues.h"

#include <QThread>
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString kSessionPassword = QStringLiteral("session-test-pw");

// One client run: its connection id, the secret of its last login and its current connection.
struct SessionRun
{
    QString id;
    QString secret;
    std::unique_ptr<zd::ClientTransport> link;
};

class server_session : public ::testing::Test
{
protected:
    void SetUp() override { start(3600); }

    void start(int idleSeconds)
    {
        QStringList arguments = zd::test::testServerArguments(QStringLiteral("@DIR@"), kSessionPassword, 3);
        arguments << QStringLiteral("--session-idle") << QString::number(idleSeconds);
        server_ = std::make_unique<zd::test::ServerProcess>(arguments);
        ASSERT_TRUE(server_->waitReady()) << server_->log().toStdString();
        const QString stored = zd::store::hashPassword(u8("pw-a"));
        zd::test::DirectDb(server_->folder() + QStringLiteral("/t.db"))
            .exec(QStringLiteral("INSERT INTO Users (id, U_Name, U_Pass, Chain_ID, Chain_Name) "
                                 "VALUES ('00002', 'Anna', '%1', '01', 'x')")
                      .arg(stored));
    }

    SessionRun newRun()
    {
        SessionRun r;
        r.id = QStringLiteral("marovi-%1").arg(++runs_, 32, 10, QLatin1Char('0'));
        connect(r, QString());
        return r;
    }
    // A new connection of the run in place of its old one, presenting `secret`.
    void connect(SessionRun& r, const QString& secret)
    {
        r.link.reset();
        r.link = std::make_unique<zd::ClientTransport>();
        r.link->open(QStringLiteral("127.0.0.1"), server_->port(), r.id, kSessionPassword, secret);
    }
    zd::CallAnswer call(SessionRun& r, const char* method, const QCborArray& afterResultStr)
    {
        QCborArray all{QString()};
        for (const QCborValue& v : afterResultStr)
            all.append(v);
        return r.link->call(zd::serverMethod(QString::fromLatin1(method)), all);
    }
    // czydl; the run keeps the secret of an admitted login.
    qint64 login(SessionRun& r, const char* name, const char* password)
    {
        const zd::CallAnswer a = call(r, "czydl", {u8(name), r.id, 0, u8(password)});
        const qint64 code = a.result.toInteger(-1);
        if (code == 0 || code == 5) {
            EXPECT_EQ(a.session.size(), 64) << "256 random bits as hex";
            r.secret = a.session;
        } else {
            EXPECT_TRUE(a.session.isEmpty());
        }
        return code;
    }
    // Whether generic SQL runs for the connection, and whether the answer said the run's login ended.
    std::pair<bool, bool> admitted(SessionRun& r)
    {
        const zd::CallAnswer a = call(r, "Exe_SQL", {u8("delete from Sys_Log where 1=0")});
        return {a.result.toInteger(-1) == 0, a.notAdmitted};
    }

    std::unique_ptr<zd::test::ServerProcess> server_;
    int runs_ = 0;
};

// A login belongs to the run that holds its secret: a connection that only knows the run's id
// is not admitted, whatever happened to the run.
TEST_F(server_session, ReconnectIsAdmittedOnlyWithTheLiveSecret)
{
    enum class Between
    {
        Nothing,
        NewLogin,        // the run logs in again: the old secret is dead
        PasswordChanged, // another run of the operator changes his password
        OperatorDeleted, // admin deletes him
        Restart,         // the server starts again
        Logout,          // the run logs out (its operator leaves, the client closes)
    };
    enum class Presents
    {
        Nothing,
        WrongSecret,
        Secret,    // the run's latest
        OldSecret, // of its login before the latest
    };
    const struct
    {
        const char* what;
        const char* name;
        const char* password;
        Between between;
        Presents presents;
        bool admitted;
    } cases[] = {
        {"borrowed id without a secret", "admin", "", Between::Nothing, Presents::Nothing, false},
        {"borrowed id with a guessed secret", "admin", "", Between::Nothing, Presents::WrongSecret, false},
        {"reconnect with the secret", "admin", "", Between::Nothing, Presents::Secret, true},
        {"reconnect after a new login", "Anna", "pw-a", Between::NewLogin, Presents::Secret, true},
        {"old secret after a new login", "Anna", "pw-a", Between::NewLogin, Presents::OldSecret, false},
        {"after a password change", "Anna", "pw-a", Between::PasswordChanged, Presents::Secret, false},
        {"after the operator's deletion", "Anna", "pw-a", Between::OperatorDeleted, Presents::Secret, false},
        {"after a server restart", "admin", "", Between::Restart, Presents::Secret, false},
        {"after a logout", "admin", "", Between::Logout, Presents::Secret, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionRun r = newRun();
        ASSERT_EQ(admitted(r), std::make_pair(false, false)) << "nothing before the login";
        const qint64 code = login(r, c.name, c.password);
        ASSERT_TRUE(code == 0 || code == 5) << code;
        ASSERT_TRUE(admitted(r).first);
        const QString first = r.secret;
        switch (c.between) {
        case Between::Nothing:
            break;
        case Between::NewLogin:
            ASSERT_EQ(login(r, c.name, c.password), 0);
            ASSERT_NE(r.secret, first);
            break;
        case Between::PasswordChanged: {
            SessionRun other = newRun();
            ASSERT_EQ(login(other, c.name, c.password), 0);
            ASSERT_EQ(call(other, "Change_Password", {u8(c.name), u8(c.password), u8("pw-new")})
                          .result.toInteger(-1),
                      0);
            EXPECT_TRUE(admitted(other).first) << "the changing run keeps its login";
            // The connection the run is on loses its login at once.
            EXPECT_EQ(admitted(r), std::make_pair(false, true));
            ASSERT_EQ(call(other, "Change_Password", {u8(c.name), u8("pw-new"), u8(c.password)})
                          .result.toInteger(-1),
                      0);
            break;
        }
        case Between::OperatorDeleted: {
            SessionRun admin = newRun();
            ASSERT_EQ(login(admin, "admin", ""), 5);
            ASSERT_EQ(call(admin, "Delete_Users", {u8("00002")}).result.toInteger(-1), 0);
            break;
        }
        case Between::Restart:
            r.link.reset();
            ASSERT_TRUE(server_->restart());
            break;
        case Between::Logout:
            ASSERT_EQ(call(r, "Logout", {}).result.toInteger(-1), 0);
            EXPECT_EQ(admitted(r), std::make_pair(false, false)) << "the logout's own connection";
            EXPECT_EQ(call(r, "Logout", {}).result.toInteger(-1), 0) << "twice changes nothing";
            break;
        }
        const QString presented = c.presents == Presents::Secret        ? r.secret
                                  : c.presents == Presents::OldSecret   ? first
                                  : c.presents == Presents::WrongSecret ? QString(64, u'a')
                                                                        : QString();
        r.link.reset(); // the link drops; the run opens a new one
        connect(r, presented);
        const auto [yes, ended] = admitted(r);
        EXPECT_EQ(yes, c.admitted);
        // A run that presented a secret the server does not admit is told so, to log in again.
        EXPECT_EQ(ended, !c.admitted && c.presents != Presents::Nothing);
        // The ended run logs in again and goes on.
        if (!c.admitted && c.between != Between::OperatorDeleted) {
            ASSERT_EQ(login(r, "admin", ""), 5);
            EXPECT_EQ(admitted(r), std::make_pair(true, false));
        }
    }
}

TEST_F(server_session, ConnectionIdWhileItsOwnerIsConnectedIsRefused)
{
    SessionRun owner = newRun();
    ASSERT_EQ(login(owner, "admin", ""), 5);
    zd::ClientTransport thief;
    EXPECT_THROW(
        thief.open(QStringLiteral("127.0.0.1"), server_->port(), owner.id, kSessionPassword, owner.secret),
        zd::WireError);
    EXPECT_TRUE(admitted(owner).first);
}

TEST_F(server_session, UnusedLoginEndsAfterTheIdleTime)
{
    server_.reset();
    start(1);
    SessionRun r = newRun();
    ASSERT_EQ(login(r, "admin", ""), 5);
    EXPECT_EQ(admitted(r), std::make_pair(true, false));
    QThread::msleep(600);
    EXPECT_EQ(admitted(r), std::make_pair(true, false)) << "a call is a use";
    QThread::msleep(1500);
    EXPECT_EQ(admitted(r), std::make_pair(false, true));
    connect(r, r.secret);
    EXPECT_EQ(admitted(r), std::make_pair(false, true)) << "the secret ended with it";
}

TEST_F(server_session, LogNamesConnectionsByAShortHashAndAnswersCarryNoPassword)
{
    SessionRun r = newRun();
    const zd::CallAnswer a = call(r, "czydl", {u8("Anna"), r.id, 0, u8("pw-a")});
    ASSERT_EQ(a.result.toInteger(-1), 0);
    r.secret = a.session;
    ASSERT_FALSE(r.secret.isEmpty());
    const QByteArray answer = QCborValue(a.params).toCbor();
    EXPECT_FALSE(answer.contains("pw-a"));
    EXPECT_FALSE(call(r, "Change_Password", {u8("Anna"), u8("wrong-old"), u8("pw-b")})
                     .params.toCborValue()
                     .toCbor()
                     .contains("pw-b"));
    call(r, "Exe_SQL", {u8("select nosuchcolumn")}); // a failure the log notes
    const QString log = server_->log();
    EXPECT_FALSE(log.contains(r.id)) << log.toStdString();
    EXPECT_TRUE(log.contains(u8(" opened by ") + zd::connectionTag(r.id))) << log.toStdString();
    EXPECT_FALSE(log.contains(r.secret));
}

// Right passwords of one operator sent side by side all get in: only wrong ones count.
TEST_F(server_session, SimultaneousRightLoginsAllGetIn)
{
    constexpr int kRuns = 16;
    std::vector<SessionRun> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(newRun());
    std::vector<qint64> codes(kRuns, -1);
    std::latch start(kRuns);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRuns; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            const zd::CallAnswer a =
                call(runs[size_t(i)], "czydl", {u8("Anna"), runs[size_t(i)].id, 0, u8("pw-a")});
            codes[size_t(i)] = a.result.toInteger(-1);
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kRuns; ++i)
        EXPECT_EQ(codes[size_t(i)], 0) << i;
}

} // namespace
