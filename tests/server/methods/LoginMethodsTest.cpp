/*
 * Starts a real server process for each server test and talks to it over client connections,
 * covering logins, lockouts, password changes, the operator editor, generic SQL, repeated requests
 * and member passwords. A ClientRun stands for one client with its own id and login secret, and
 * its calls return the server's code and keep the message. The tests then read the database file
 * and the separate session file directly, so an answer is compared with what was really stored.
 * Two tests drive the login limiter alone with made-up times. Many cases depend on the failures
 * and logins of the cases before them.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/DataPacket.h"
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "server/methods/operators.h"
#include "server/store/Passwords.h"
#include "tests/fixtures/MemberPassword.h"
#include "tests/fixtures/MemberQuery.h"
#include "tests/fixtures/ServerProcess.h"

#include <QCborArray>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

using zd::CallAnswer;
using zd::test::DirectDb;
using namespace std::chrono_literals;

namespace {

// Opens the connection itself: the server process is started with it and each ClientRun presents
// it. It is separate from the operators' passwords.
const QString kPassword = QStringLiteral("login-test-pw");

// No answer may carry a stored password, whole or in part.
void expectNoHash(const CallAnswer& a, const QStringList& hashes, const QString& what)
{
    // Parameters and result are searched as one CBOR byte string, so a hash is found in whatever
    // field or nested packet it sits. Besides the common prefix, the part after the last '$' of
    // each given hash is looked for, which catches a hash whose beginning was cut off. The given
    // hashes must not be empty, since an empty text is found in anything.
    const QByteArray bytes = QCborValue(a.params).toCbor() + a.result.toCbor();
    EXPECT_FALSE(bytes.contains("$argon2")) << what.toStdString();
    for (const QString& hash : hashes)
        EXPECT_FALSE(bytes.contains(hash.section(u'$', -1).toLatin1())) << what.toStdString();
}

// One client run: its own connection, opened with its own connection id.
class ClientRun
{
public:
    // A new connection of a run presents the secret of its login, as the client does.
    ClientRun(quint16 port, const QString& id, const QString& secret = {}) : id_(id), secret_(secret)
    {
        transport_.open(QStringLiteral("127.0.0.1"), port, id, kPassword, secret);
    }

    const QString& id() const { return id_; }
    const QString& secret() const { return secret_; }

    // Sends a call with an empty string in front of the arguments, the place where the server
    // returns its message. This shifts the positions in the answer: for GetSearchData, params 0 is
    // the message, 1 the SQL and 2 the result packet.
    CallAnswer call(const char* method, const QCborArray& afterResultStr, const QString& request = {})
    {
        QCborArray all{QString()};
        for (const QCborValue& v : afterResultStr)
            all.append(v);
        const CallAnswer a = transport_.call(zd::serverMethod(QString::fromLatin1(method)), all, request);
        // An answer without a session must not wipe the secret of an earlier login, because
        // reconnect presents it again.
        if (!a.session.isEmpty())
            secret_ = a.session;
        // Overwritten by each call, so a test has to look at the message before it makes the next
        // call on the same run.
        lastMessage = a.params.at(0).toString();
        expectNoHash(a, {}, QString::fromLatin1(method));
        return a;
    }
    // Codes the tests expect: 0 admitted, 1 unknown operator, 2 an id that is not this
    // connection's, 4 wrong password, 5 admitted although no password is set, 6 locked for now. A
    // result that is no integer becomes -1, here and in the helpers below, so it cannot pass for
    // success.
    qint64 login(const QString& name, const QString& password)
    {
        return call("czydl", {name, id_, 0, password}).result.toInteger(-1);
    }
    qint64 changePassword(const QString& name, const QString& oldPass, const QString& newPass)
    {
        return call("Change_Password", {name, oldPass, newPass}).result.toInteger(-1);
    }
    qint64 updateUsers(const QCborValue& packet, const QString& request = {})
    {
        return call("Update_Users", {packet}, request).result.toInteger(-1);
    }
    qint64 query(const QString& sql) { return call("GetSearchData", {sql, QCborMap()}).result.toInteger(-1); }
    qint64 exec(const QString& sql) { return call("Exe_SQL", {sql}).result.toInteger(-1); }

    QString lastMessage;

private:
    QString id_;
    QString secret_;
    zd::ClientTransport transport_;
};

class server_login : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server works in a folder of its own for each test, so operators, sessions and
        // failure counts do not carry over from one test to the next.
        server_ = std::make_unique<zd::test::ServerProcess>(
            zd::test::testServerArguments(QStringLiteral("@DIR@"), kPassword, 3));
        // The port and the database file are used after this point, so the server must be up
        // first. A fatal failure in SetUp keeps gtest from running the test body.
        ASSERT_TRUE(server_->waitReady()) << server_->log().toStdString();
        db_ = std::make_unique<DirectDb>(dbPath());
    }

    QString dbPath() const { return server_->folder() + QStringLiteral("/t.db"); }
    DirectDb& db() { return *db_; }

    static QString runId(int n)
    {
        // Pads n to 32 hexadecimal digits and puts the whole text in upper case, prefix included:
        // 10 gives MAROVI-, 31 zeros and A. Different numbers therefore give different client
        // runs.
        return QStringLiteral("marovi-%1").arg(n, 32, 16, QLatin1Char('0')).toUpper();
    }
    std::unique_ptr<ClientRun> openRun(int n)
    {
        return std::make_unique<ClientRun>(server_->port(), runId(n));
    }
    // A new connection of that client run in place of its old one, as after a dropped link or a
    // server restart: the old connection is closed first, as the client does.
    void reconnect(std::unique_ptr<ClientRun>& run)
    {
        const QString id = run->id();
        const QString secret = run->secret();
        run.reset();
        run = std::make_unique<ClientRun>(server_->port(), id, secret);
    }

    // Written straight into the file, with the stored form the server keeps.
    QString addOperator(const char* id, const char* name, const char* password,
                        const char* basicSettings = "1111111111")
    {
        // An empty password is stored as an empty string, not as a hash; the tests use such
        // operators to log in with code 5. The values are placed directly into the SQL text, so
        // they must not contain a single quote. The stored form is returned for tests that search
        // answers for it.
        const QString stored = zd::store::hashPassword(u8(password));
        db().exec(
            QStringLiteral("INSERT INTO Users (id, U_Name, U_Pass, Chain_ID, Chain_Name, Basic_Settings) "
                           "VALUES ('%1', '%2', '%3', '01', '%4', '%5')")
                .arg(u8(id), u8(name), stored, u8("总店"), u8(basicSettings)));
        return stored;
    }
    QString storedPassword(const QString& name)
    {
        const QList<QVariantList> rows =
            db().rows(QStringLiteral("SELECT U_Pass FROM Users WHERE U_Name = '%1'").arg(name));
        // An operator without a password also gives an empty string, so the row count is what
        // tells him from a name that does not exist. After a rename the new name has to be asked
        // for.
        EXPECT_EQ(rows.size(), 1) << name.toStdString();
        return rows.isEmpty() ? QString() : rows[0][0].toString();
    }
    // A member written straight into the file, then his password through the server's routine.
    void addMember(const char* id, const char* password)
    {
        db().exec(
            QStringLiteral("INSERT INTO Member (Member_ID, Member_Name) VALUES ('%1', 'm')").arg(u8(id)));
        ASSERT_TRUE(zd::test::setMemberPassword(*server_, u8(id), u8(password)));
    }
    QString serverLog() const { return server_->log(); }
    QString loggedIn(const ClientRun& r)
    {
        // Sessions are kept in a second database file beside the main one. It is opened anew for
        // each question, and a run without a session row gives an empty string.
        const QList<QVariantList> rows =
            DirectDb(dbPath() + QStringLiteral(".sessions"))
                .rows(QStringLiteral("SELECT U_Name FROM srv_session WHERE AppID = '%1'").arg(r.id()));
        return rows.isEmpty() ? QString() : rows[0][0].toString();
    }

private:
    std::unique_ptr<zd::test::ServerProcess> server_;
    // Declared after server_, so it is destroyed first and its connection to the file is closed
    // before the server object goes away.
    std::unique_ptr<DirectDb> db_;
};

// The name is matched without outer spaces and without regard to case, and the session records the
// stored spelling; the password must match exactly.
TEST_F(server_login, LoginChecksThePassword)
{
    addOperator("00002", "Anna", "s3cret");
    auto r = openRun(1);
    const QString own = r->id();
    const QString foreign = QStringLiteral("marovi-FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    const struct
    {
        const char* name;
        const char* password;
        QString appId;
        qint64 code;
        const char* message;  // part of Result_Str
        const char* recorded; // the run's operator afterwards
    } cases[] = {
        {"Anna", "", own, 4, "密码错误", ""},           {"admin", "x", own, 4, "密码错误", ""},
        {"nobody", "", own, 1, "不存在", ""},           {"Anna", "s3cret", foreign, 2, "登录标识", ""},
        {"admin", "", own, 5, "尚未设置密码", "admin"}, {"Anna", "S3CRET", own, 4, "密码错误", "admin"},
        {" anna ", "s3cret", own, 0, "", "Anna"},       {"Anna", "s3cret ", own, 4, "密码错误", "Anna"},
        {"ANNA", "s3cret", own, 0, "", "Anna"},         {"admin", "", own, 5, "尚未设置密码", "admin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        const CallAnswer a = r->call("czydl", {u8(c.name), c.appId, 0, u8(c.password)});
        EXPECT_EQ(a.result.toInteger(-1), c.code);
        EXPECT_TRUE(r->lastMessage.contains(u8(c.message))) << r->lastMessage.toStdString();
        // An empty expected text is contained in any message, so for a plain success the check
        // above proves nothing and the message has to be compared with empty.
        if (c.code == 0) {
            EXPECT_TRUE(r->lastMessage.isEmpty());
        }
        EXPECT_EQ(loggedIn(*r), u8(c.recorded));
    }
    // The refused foreign id must not have left a session. LIKE in SQLite ignores the case of
    // ASCII letters, so the row would be found in either spelling of the prefix.
    EXPECT_TRUE(DirectDb(dbPath() + QStringLiteral(".sessions"))
                    .rows("SELECT * FROM srv_session WHERE AppID LIKE 'marovi-FFFF%'")
                    .isEmpty());
}

TEST(server_loginLimiter, LockWindowDoublesUpToAMinute)
{
    // Nothing is locked below three failures. From the third on the window is 1000 ms and doubles:
    // the eighth gives 1000 * 2^5 = 32000 ms, and the ninth would give 64000 but is held at 60000.
    // The row with 500 makes sure that the doubling does not overflow for a large count.
    const struct
    {
        int failures;
        std::chrono::milliseconds lock;
    } cases[] = {{0, 0ms},     {2, 0ms},     {3, 1000ms},   {4, 2000ms},   {5, 4000ms},
                 {8, 32000ms}, {9, 60000ms}, {10, 60000ms}, {500, 60000ms}};
    for (const auto& c : cases)
        EXPECT_EQ(zd::server::LoginLimiter::lockAfter(c.failures), c.lock) << c.failures;
}

TEST(server_loginLimiter, CountsPerOperatorWithoutRegardToCase)
{
    zd::server::LoginLimiter limiter;
    // The times are handed in, so the windows are checked to the millisecond without any sleeping.
    const auto t0 = zd::server::LoginLimiter::Clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.waitLeft(u8("Anna"), t0), 0ms) << i;
        // The spelling alternates between anna and ANNA, so three failures are reached only if
        // both count for the same operator.
        limiter.recordFailure(i % 2 ? u8("ANNA") : u8("anna"), t0);
    }
    EXPECT_EQ(limiter.waitLeft(u8("Anna"), t0 + 400ms), 600ms);
    EXPECT_GT(limiter.waitLeft(u8("aNNa"), t0 + 999ms), 0ms);
    // The window ends exactly at its length: 999 ms after the failure there is still something to
    // wait, at 1000 ms nothing.
    EXPECT_EQ(limiter.waitLeft(u8("Anna"), t0 + 1000ms), 0ms);
    EXPECT_EQ(limiter.waitLeft(u8("Bert"), t0), 0ms);
    // The end of a window does not clear the count. This is the fourth failure, so the wait is
    // 2000 ms and not 1000 again.
    limiter.recordFailure(u8("Anna"), t0 + 1000ms);
    EXPECT_EQ(limiter.waitLeft(u8("Anna"), t0 + 1000ms), 2000ms);
    limiter.recordSuccess(u8("ANNA"));
    EXPECT_EQ(limiter.waitLeft(u8("Anna"), t0 + 1000ms), 0ms);
    // After a success this counts as the first failure, which brings no wait. With the four old
    // failures still counted it would.
    limiter.recordFailure(u8("Anna"), t0 + 1000ms);
    EXPECT_EQ(limiter.waitLeft(u8("Anna"), t0 + 1000ms), 0ms);
}

// Wrong passwords at the login and at the password change count together; while locked even the
// right password is refused, and a right one admitted in between starts the count again.
TEST_F(server_login, WrongPasswordsLockTheOperatorForAWhile)
{
    addOperator("00002", "Anna", "pw-a");
    addOperator("00003", "Bert", "pw-b");
    auto r = openRun(1);
    struct Attempt
    {
        const char* method;
        const char* name;
        const char* password;
        qint64 code;
        const char* message;
    };
    // Bert fails twice and is admitted, which clears his count. The wrong old password in
    // Change_Password is then failure one and the two logins after it are two and three, which
    // locks him for a second. The rows with code 6 must be reached within that second. Bert has to
    // be the run's operator for his password change to be checked at all, and Anna's login shows
    // that his lock does not hold others.
    const Attempt before[] = {
        {"czydl", "Bert", "x", 4, "密码错误"},
        {"czydl", "Bert", "y", 4, "密码错误"},
        {"czydl", "Bert", "pw-b", 0, ""},
        {"Change_Password", "Bert", "z", 4, "初始密码错误！"},
        {"czydl", "bert", "x", 4, "密码错误"},
        {"czydl", "Bert", "x", 4, "密码错误"},
        {"czydl", "Bert", "pw-b", 6, "请1秒后再试"},
        {"czydl", "BERT", "pw-b", 6, "请1秒后再试"},
        {"Change_Password", "Bert", "pw-b", 6, "秒后再试"},
        {"czydl", "Anna", "pw-a", 0, ""},
    };
    const auto step = [&](const Attempt& c) {
        SCOPED_TRACE(std::string(c.method) + " " + c.name + " / " + c.password);
        // The new password passed here must never take effect, since each password change in the
        // lists is refused; the end of the test verifies that pw-b is still the stored one.
        const qint64 code = QByteArray(c.method) == "czydl"
                                ? r->login(u8(c.name), u8(c.password))
                                : r->changePassword(u8(c.name), u8(c.password), u8("new"));
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(r->lastMessage.contains(u8(c.message))) << r->lastMessage.toStdString();
    };
    for (const auto& c : before)
        step(c);
    ASSERT_EQ(loggedIn(*r), u8("Anna"));

    // Outlasts the one-second lock of the third failure with 100 ms to spare. The wrong password
    // that follows is then checked as the fourth failure, so the lock after it is two seconds.
    QThread::msleep(1100);
    const Attempt after[] = {
        {"czydl", "Bert", "x", 4, "密码错误"},
        {"czydl", "Bert", "pw-b", 6, "请2秒后再试"},
    };
    for (const auto& c : after)
        step(c);
    EXPECT_EQ(storedPassword(u8("Bert")).left(10), u8("$argon2id$"));
    EXPECT_TRUE(zd::store::verifyPassword(storedPassword(u8("Bert")), u8("pw-b")));
}

// Guesses sent side by side on many connections as a lock window ends: only one is checked, the
// rest are refused unchecked. Right passwords of an operator who has not failed go side by side.
TEST_F(server_login, ParallelGuessesGetOneCheckPerLockWindow)
{
    addOperator("00002", "Anna", "pw-a");
    addOperator("00003", "Bert", "pw-b");
    constexpr int kParallel = 8;
    std::vector<std::unique_ptr<ClientRun>> runs;
    for (int i = 0; i < kParallel; ++i)
        runs.push_back(openRun(10 + i));
    // Every run tries at once; the codes in the order of the runs.
    const auto together = [&](int count, const char* name, const char* password) {
        std::vector<qint64> codes(size_t(count), -1);
        // The latch holds the threads until all of them have started, so the logins reach the
        // server as close together as possible. Each thread uses its own run and its own place in
        // codes, which is why no lock is needed.
        std::latch start(count);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                codes[size_t(i)] = runs[size_t(i)]->login(u8(name), u8(password));
            });
        for (std::thread& t : threads)
            t.join();
        return codes;
    };
    const auto count = [](const std::vector<qint64>& codes, qint64 code) {
        return std::count(codes.begin(), codes.end(), code);
    };

    // Without earlier failures there is nothing to hold back, so all three logins must be admitted
    // even though they arrive together.
    const std::vector<qint64> right = together(3, "Anna", "pw-a");
    EXPECT_EQ(count(right, 0), 3);

    // Three failures open a one-second window; the sleep lets it pass, so that the guesses meet an
    // operator who may be checked again.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(runs[0]->login(u8("Bert"), u8("wrong")), 4) << i;
    QThread::msleep(1100);
    const std::vector<qint64> guesses = together(kParallel, "Bert", "guess");
    // One guess is checked and fails with 4. The other seven get 6, because that check reserves
    // the operator for itself or has already locked him again.
    EXPECT_EQ(count(guesses, 4), 1);
    EXPECT_EQ(count(guesses, 6), kParallel - 1);
    EXPECT_EQ(runs[0]->login(u8("Bert"), u8("pw-b")), 6) << "the one failed check locks him again";
}

TEST_F(server_login, LockedOperatorIsAdmittedOnceTheWindowHasPassed)
{
    addOperator("00002", "Bert", "pw-b");
    auto r = openRun(1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(r->login(u8("Bert"), u8("wrong")), 4) << i;
    ASSERT_EQ(r->login(u8("Bert"), u8("pw-b")), 6);
    // The lock runs from the third failure. The refused right password just before must not count
    // as a fourth, as the lock would then be two seconds and this sleep too short.
    QThread::msleep(1100);
    EXPECT_EQ(r->login(u8("Bert"), u8("pw-b")), 0) << r->lastMessage.toStdString();
    EXPECT_EQ(loggedIn(*r), u8("Bert"));
}

TEST_F(server_login, OperatorChangesOnlyHisOwnPassword)
{
    addOperator("00002", "Anna", "old-a");
    addOperator("00003", "Carl", "");
    // Kept to show that neither a refused change nor a login touches the stored form. Hash texts
    // are compared whole, so storing even the same password under a new hash would be noticed.
    const QString before = storedPassword(u8("Anna"));
    auto r = openRun(1);
    // The steps run in order on one connection. A failed login gives no right to change a
    // password, and Carl is refused although his empty old password is correct, because Anna is
    // the one logged in. The old password is compared with its spaces, the name without regard to
    // case. Two wrong old passwords precede the right one; a third would lock Anna and turn the
    // last step into a 6.
    const struct
    {
        const char* method; // "czydl" logs in with `oldPass`
        const char* name;
        const char* oldPass;
        const char* newPass;
        qint64 code;
        const char* message;
    } steps[] = {
        {"Change_Password", "Anna", "old-a", "new-a", 1, "登录"},
        {"czydl", "Anna", "bad", "", 4, "密码错误"},
        {"Change_Password", "Anna", "old-a", "new-a", 1, "登录"},
        {"czydl", "Anna", "old-a", "", 0, ""},
        {"Change_Password", "Carl", "", "x", 1, "只能修改当前登录操作员"},
        {"Change_Password", "nobody", "", "x", 1, "只能修改当前登录操作员"},
        {"Change_Password", "Anna", "wrong", "new-a", 4, "初始密码错误！"},
        {"Change_Password", "Anna", " old-a", "new-a", 4, "初始密码错误！"},
        {"Change_Password", "anna", "old-a", "new-a", 0, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.method) + " " + s.name + " / " + s.oldPass);
        const qint64 code = QByteArray(s.method) == "czydl"
                                ? r->login(u8(s.name), u8(s.oldPass))
                                : r->changePassword(u8(s.name), u8(s.oldPass), u8(s.newPass));
        EXPECT_EQ(code, s.code);
        EXPECT_TRUE(r->lastMessage.contains(u8(s.message))) << r->lastMessage.toStdString();
        // The successful change is the one step that may alter Anna's stored password.
        if (s.code != 0 || QByteArray(s.method) == "czydl") {
            EXPECT_EQ(storedPassword(u8("Anna")), before);
        }
    }
    const QString after = storedPassword(u8("Anna"));
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.startsWith(u8("$argon2id$"))) << after.toStdString();
    EXPECT_FALSE(after.contains(u8("new-a")));
    // An empty and a null QString compare equal, so this holds for Carl's empty column.
    EXPECT_EQ(storedPassword(u8("Carl")), QString());

    // A second run shows that the change belongs to the operator and not to the connection on
    // which it was made.
    auto other = openRun(2);
    EXPECT_EQ(other->login(u8("Anna"), u8("old-a")), 4);
    EXPECT_EQ(other->login(u8("Anna"), u8("new-a")), 0);
    // An empty new password is stored as empty, and the login then carries the notice.
    EXPECT_EQ(other->changePassword(u8("Anna"), u8("new-a"), QString()), 0)
        << other->lastMessage.toStdString();
    EXPECT_EQ(storedPassword(u8("Anna")), QString());
    EXPECT_EQ(r->login(u8("Anna"), QString()), 5);
}

TEST_F(server_login, PassEmptyHintIsOnlyForAdmin)
{
    addOperator("00002", "Dora", "");
    auto r = openRun(1);
    const auto passEmpty = [&](const char* name) {
        // The 7 occupies the place where the server returns its hint. As the expected values are 0
        // and 1, an answer that merely echoed the input would be noticed.
        const CallAnswer a = r->call("Get_PassEmpty", {u8(name), 7});
        EXPECT_EQ(a.result.toInteger(-1), 0) << name;
        return a.params.at(2).toInteger(-1);
    };
    // Dora has no password either but gets 0, the same as a name that does not exist, so the hint
    // tells nothing about operators other than admin.
    const struct
    {
        const char* name;
        qint64 emptyNow;
        qint64 emptyAfterChange;
    } cases[] = {{"admin", 1, 0}, {"ADMIN", 1, 0}, {"Dora", 0, 0}, {"nobody", 0, 0}, {"", 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(passEmpty(c.name), c.emptyNow) << c.name;
    // The password change needs an operator logged in on the connection, and admin is admitted
    // with code 5 while his password is empty.
    ASSERT_EQ(r->login(u8("admin"), QString()), 5);
    ASSERT_EQ(r->changePassword(u8("admin"), QString(), u8("adm-pw")), 0) << r->lastMessage.toStdString();
    for (const auto& c : cases)
        EXPECT_EQ(passEmpty(c.name), c.emptyAfterChange) << c.name;
}

// The input for one editor row, by default a new operator of branch 01 with every right. zt is 0
// for a new operator and 1 for a change; the refusal test sends 2, which the server rejects. The
// id stays empty for a new operator because the server assigns it.
struct OperatorFields
{
    int zt = 0;
    QString id;
    QString name;
    QString password;
    QString chainId = QStringLiteral("01");
    QString chainName = QString::fromUtf8("总店");
    QStringList rights = {QString(18, u'1'), QString(11, u'1'), QString(8, u'1'),
                          QString(10, u'1'), QString(10, u'1'), QString(9, u'1')};
};

// In the same order as OperatorFields::rights: operatorPacket pairs the two lists by index, so a
// column moved here has to be moved there as well.
const char* const kRightsColumns[] = {"M_Consume", "Member", "Report", "Stock", "Basic_Settings", "System"};

// The editor's one-row packet; `rows` copies of the row, `leaveOut` drops a field.
QCborValue operatorPacket(const OperatorFields& f, int rows = 1, const QString& leaveOut = {})
{
    zd::DataPacket p;
    zd::PacketRow row;
    const auto add = [&](const QString& name, zd::FieldType type, int size, const QVariant& value) {
        // The field and its value are left out together, which keeps the row in step with the
        // field list. The packet stays readable and merely lacks that one column.
        if (name == leaveOut)
            return;
        p.fields.append({name, type, size});
        row.append(value);
    };
    add(QStringLiteral("zt"), zd::FieldType::Integer, 0, QVariant(qint64(f.zt)));
    add(QStringLiteral("id"), zd::FieldType::String, 50, f.id);
    add(QStringLiteral("U_Name"), zd::FieldType::String, 50, f.name);
    add(QStringLiteral("U_Pass"), zd::FieldType::String, 50, f.password);
    add(QStringLiteral("Chain_ID"), zd::FieldType::String, 20, f.chainId);
    add(QStringLiteral("Chain_Name"), zd::FieldType::String, 200, f.chainName);
    for (int i = 0; i < 6; ++i)
        add(QString::fromLatin1(kRightsColumns[i]), zd::FieldType::String, 50, f.rights.at(i));
    // With rows at 0 the packet still has its fields, so the refusal concerns the number of rows
    // and not a missing field.
    for (int i = 0; i < rows; ++i)
        p.rows.append(row);
    return p.toCbor();
}

OperatorFields newOperator(const char* name, const char* password = "")
{
    OperatorFields f;
    f.name = u8(name);
    f.password = u8(password);
    return f;
}

// Describes a change of the operator with this id. An empty password means that the stored one is
// kept, not that it is cleared.
OperatorFields modified(const char* id, const char* name, const char* password = "")
{
    OperatorFields f = newOperator(name, password);
    f.zt = 1;
    f.id = u8(id);
    return f;
}

TEST_F(server_login, UpdateUsersSavesOperators)
{
    // Anna is saved into this branch below, and the server refuses an operator whose branch does
    // not exist.
    db().exec(u8("INSERT INTO Chain (Chain_ID, Chain_Name) VALUES ('02', '东店')"));
    auto admin = openRun(1);
    ASSERT_EQ(admin->login(u8("admin"), QString()), 5);

    OperatorFields anna = newOperator("Anna", "pa");
    anna.chainId = u8("02");
    anna.chainName = u8("东店");
    // Short, empty and mixed rights strings have to be stored as they were sent, without being
    // padded or cut.
    anna.rights = QStringList{u8("101"), u8("0"), u8(""), u8("1111111111"), u8("1111111011"), u8("11")};
    ASSERT_EQ(admin->updateUsers(operatorPacket(anna)), 0) << admin->lastMessage.toStdString();
    ASSERT_EQ(admin->updateUsers(operatorPacket(newOperator("  Bert "))), 0)
        << admin->lastMessage.toStdString();
    // Only plain numbers count for the next id.
    db().exec(u8("INSERT INTO Users (id, U_Name) VALUES ('X99', 'Xeno'), ('00007', 'Gus'), ('12a', 'Ida')"));
    // The highest plain number is 00007, so Cora becomes 00008. Counting 12a as 12 would give
    // 00013 instead.
    ASSERT_EQ(admin->updateUsers(operatorPacket(newOperator("Cora"))), 0) << admin->lastMessage.toStdString();

    const QList<QVariantList> rows = db().rows(
        "SELECT id, U_Name, Chain_ID, Chain_Name, M_Consume, Member, Report, Stock, Basic_Settings, System "
        "FROM Users WHERE U_Name IN ('Anna', 'Bert', 'Cora') ORDER BY id");
    ASSERT_EQ(rows.size(), 3);
    // admin has 00001, so the first two saved operators get 00002 and 00003. The spaces around
    // Bert's name are gone.
    const QStringList want[] = {
        {"00002", "Anna", "02", u8("东店"), "101", "0", "", "1111111111", "1111111011", "11"},
        {"00003", "Bert", "01", u8("总店"), QString(18, u'1'), QString(11, u'1'), QString(8, u'1'),
         QString(10, u'1'), QString(10, u'1'), QString(9, u'1')},
        {"00008", "Cora", "01", u8("总店"), QString(18, u'1'), QString(11, u'1'), QString(8, u'1'),
         QString(10, u'1'), QString(10, u'1'), QString(9, u'1')},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < want[r].size(); ++c)
            EXPECT_EQ(rows[r][c].toString(), want[r][c]) << "row " << r << " column " << c;
    const QString annaHash = storedPassword(u8("Anna"));
    EXPECT_TRUE(annaHash.startsWith(u8("$argon2id$"))) << annaHash.toStdString();
    EXPECT_TRUE(zd::store::verifyPassword(annaHash, u8("pa")));
    EXPECT_EQ(storedPassword(u8("Bert")), QString());

    // An empty password keeps the current one; a new name and rights land.
    OperatorFields renamed = modified("00002", "Anne");
    renamed.rights = QStringList{u8("1"), u8("1"), u8("1"), u8("1"), u8("1"), u8("1")};
    ASSERT_EQ(admin->updateUsers(operatorPacket(renamed)), 0) << admin->lastMessage.toStdString();
    EXPECT_EQ(storedPassword(u8("Anne")), annaHash);
    // Anna's strings were 101 and 11, which joined would read 10111; two single ones show that
    // both columns were replaced.
    EXPECT_EQ(
        db().rows("SELECT M_Consume || System FROM Users WHERE id = '00002'").value(0).value(0).toString(),
        u8("11"));
    ASSERT_EQ(admin->updateUsers(operatorPacket(modified("00002", "Anne", "pb"))), 0)
        << admin->lastMessage.toStdString();
    EXPECT_NE(storedPassword(u8("Anne")), annaHash);
    // A second run logs in under the new name, first with the replaced password and then with the
    // one set last.
    auto other = openRun(2);
    EXPECT_EQ(other->login(u8("Anne"), u8("pa")), 4);
    EXPECT_EQ(other->login(u8("Anne"), u8("pb")), 0);
}

// Every refusal answers 1 with its reason and leaves the operators as they were.
TEST_F(server_login, UpdateUsersRefusesAndChangesNothing)
{
    // The eighth character of Basic_Settings decides about editing operators. Bert has 0 there and
    // is refused. Carl's string ends after seven characters and Dora has 1 in that place alone;
    // both are allowed at the end of the test.
    addOperator("00002", "Anna", "");
    addOperator("00003", "Bert", "", "1111111011");
    addOperator("00004", "Carl", "", "1111111");
    addOperator("00005", "Dora", "", "0000000100");
    auto none = openRun(1);
    auto admin = openRun(2);
    auto bert = openRun(3);
    ASSERT_EQ(admin->login(u8("admin"), QString()), 5);
    ASSERT_EQ(bert->login(u8("Bert"), QString()), 5);
    OperatorFields wrongChain = newOperator("Eve");
    wrongChain.chainId = u8("77");
    OperatorFields badState = newOperator("Eve");
    badState.zt = 2;

    // Joins every column of every operator into one text, so a change in any field, an added row
    // or a missing one makes it differ from the snapshot.
    const auto users = [&] {
        std::string out;
        for (const QVariantList& row : db().rows("SELECT * FROM Users ORDER BY rowid"))
            for (const QVariant& v : row)
                out += v.toString().toStdString() + '|';
        return out;
    };
    // Taken after the logins, so that the comparison covers nothing but the refused saves.
    const std::string snapshot = users();

    // Each case breaks one rule, and its text makes sure that this rule was the reason for the
    // refusal. Names are compared without outer spaces and case, as " Admin " and "anna" show. The
    // admin row can be neither added again nor modified, and no other operator can take its name.
    const struct
    {
        const char* what;
        ClientRun* by;
        QCborValue packet;
        const char* message;
    } cases[] = {
        {"not logged in", none.get(), operatorPacket(newOperator("Eve", "pe")), "登录"},
        {"no right", bert.get(), operatorPacket(newOperator("Eve", "pe")), "没有权限"},
        {"empty name", admin.get(), operatorPacket(newOperator("   ", "pe")), "名称"},
        {"new admin", admin.get(), operatorPacket(newOperator(" Admin ")), "admin"},
        {"modify admin", admin.get(), operatorPacket(modified("00001", "admin", "pe")), "admin"},
        {"rename to admin", admin.get(), operatorPacket(modified("00002", "ADMIN")), "admin"},
        {"duplicate new", admin.get(), operatorPacket(newOperator("anna", "pe")), "已存在"},
        {"duplicate rename", admin.get(), operatorPacket(modified("00003", "ANNA")), "已存在"},
        {"unknown id", admin.get(), operatorPacket(modified("99999", "Eve")), "不存在"},
        {"unknown branch", admin.get(), operatorPacket(wrongChain), "77"},
        {"bad state", admin.get(), operatorPacket(badState), "zt"},
        {"two rows", admin.get(), operatorPacket(newOperator("Eve"), 2), "一行"},
        {"no rows", admin.get(), operatorPacket(newOperator("Eve"), 0), "一行"},
        {"field missing", admin.get(), operatorPacket(newOperator("Eve"), 1, u8("Chain_ID")), "Chain_ID"},
        {"not a packet", admin.get(), QCborValue(u8("Eve")), "无法读取"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.by->updateUsers(c.packet), 1);
        EXPECT_TRUE(c.by->lastMessage.contains(u8(c.message))) << c.by->lastMessage.toStdString();
        EXPECT_EQ(users(), snapshot);
    }

    // A rights string too short for position 8, or with '1' there, allows.
    auto carl = openRun(4);
    auto dora = openRun(5);
    ASSERT_EQ(carl->login(u8("Carl"), QString()), 5);
    ASSERT_EQ(dora->login(u8("Dora"), QString()), 5);
    EXPECT_EQ(carl->updateUsers(operatorPacket(newOperator("Eve"))), 0) << carl->lastMessage.toStdString();
    EXPECT_EQ(dora->updateUsers(operatorPacket(modified("00003", "Bert2"))), 0)
        << dora->lastMessage.toStdString();
    // Both saves really landed: Eve as a new operator and Bert under his new name.
    EXPECT_EQ(db().rows("SELECT count(*) FROM Users WHERE U_Name IN ('Eve', 'Bert2')")
                  .value(0)
                  .value(0)
                  .toLongLong(),
              2);
}

// Names and rights make logins: no client SQL writes an operator, whoever sends it, also inside
// a batch that would otherwise land; reading the list still works.
TEST_F(server_login, GenericSqlChangesNoOperator)
{
    addOperator("00002", "Anna", "pw-a");
    addOperator("00003", "Bert", "", "0000000000");
    auto admin = openRun(1);
    auto bert = openRun(2);
    ASSERT_EQ(admin->login(u8("admin"), QString()), 5);
    ASSERT_EQ(bert->login(u8("Bert"), QString()), 5);
    const auto users = [&] {
        std::string out;
        for (const QVariantList& row : db().rows("SELECT * FROM Users ORDER BY rowid"))
            for (const QVariant& v : row)
                out += v.toString().toStdString() + '|';
        return out;
    };
    // Includes the password columns, so the refused update of U_Pass is covered by the comparison
    // as well.
    const std::string snapshot = users();
    // 2: the database refused it; 1: the translator did, before the database saw it.
    const struct
    {
        ClientRun* by;
        const char* sql;
        qint64 code;
    } cases[] = {
        {admin.get(), "update Users set U_Name = 'old-admin' where U_Name = 'admin'", 2},
        {admin.get(), "insert into Users (id, U_Name) values ('00009', 'admin2')", 2},
        {admin.get(),
         "insert into Users (id, U_Name, Basic_Settings) values ('00009', 'mallory', '1111111111')", 2},
        {admin.get(), "update Users set U_Pass = '' where U_Name = 'Anna'", 1},
        {admin.get(), "delete from Users where U_Name = 'Anna'", 2},
        {admin.get(), "update Sys_Parameter set xsw = 3; delete from Users where U_Name = 'Bert'", 2},
        {bert.get(), "update Users set Basic_Settings = '1111111111' where U_Name = 'Bert'", 2},
        {bert.get(), "insert into Users (id, U_Name) select id + '9', U_Name + '9' from Users", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(c.by->exec(u8(c.sql)), c.code) << c.by->lastMessage.toStdString();
        EXPECT_EQ(users(), snapshot);
    }
    // The batch would have set xsw to 3. The value is still 2, so the refused delete took the
    // update before it back too.
    EXPECT_EQ(db().rows("SELECT xsw FROM Sys_Parameter").value(0).value(0).toLongLong(), 2);
    EXPECT_EQ(bert->query(u8("select U_Name, Basic_Settings from Users")), 0)
        << bert->lastMessage.toStdString();
    // No other way in: Bert still lacks the right, and "admin" is the seeded one.
    EXPECT_EQ(bert->updateUsers(operatorPacket(newOperator("Eve"))), 1);
    EXPECT_EQ(openRun(3)->login(u8("admin"), QString()), 5);
}

// The operator list's delete: the editor's right on the server, never "admin" nor the operator
// logged in on the connection; a deleted operator's logins end on every connection.
TEST_F(server_login, DeleteUsersChecksTheRightAndEndsTheLogins)
{
    addOperator("00002", "Anna", "");
    addOperator("00003", "Bert", "", "1111111011");
    addOperator("00004", "Carl", "");
    auto none = openRun(1);
    auto admin = openRun(2);
    auto anna = openRun(3);
    auto bert = openRun(4);
    auto carl = openRun(5);
    ASSERT_EQ(admin->login(u8("admin"), QString()), 5);
    ASSERT_EQ(anna->login(u8("Anna"), QString()), 5);
    ASSERT_EQ(bert->login(u8("Bert"), QString()), 5);
    ASSERT_EQ(carl->login(u8("Carl"), QString()), 5);
    // Returns the bare code; the reason stays in lastMessage of the run that asked.
    const auto remove = [](ClientRun& by, const char* id) {
        return by.call("Delete_Users", {u8(id)}).result.toInteger(-1);
    };
    const auto names = [&] {
        QStringList out;
        for (const QVariantList& row : db().rows("SELECT U_Name FROM Users ORDER BY rowid"))
            out << row.value(0).toString();
        return out;
    };
    const QStringList all = {u8("admin"), u8("Anna"), u8("Bert"), u8("Carl")};
    ASSERT_EQ(names(), all);

    // Bert has 0 as the eighth character of Basic_Settings and so lacks the right. Anna has it but
    // may not delete herself while she is logged in.
    const struct
    {
        const char* what;
        ClientRun* by;
        const char* id;
        const char* message;
    } refusals[] = {
        {"not logged in", none.get(), "00004", "登录"}, {"no right", bert.get(), "00004", "没有权限"},
        {"admin", admin.get(), "00001", "admin"},       {"himself", anna.get(), "00002", "当前登录"},
        {"unknown id", admin.get(), "99999", "不存在"}, {"empty id", admin.get(), "", "不存在"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(remove(*c.by, c.id), 1);
        EXPECT_TRUE(c.by->lastMessage.contains(u8(c.message))) << c.by->lastMessage.toStdString();
        EXPECT_EQ(names(), all);
    }

    // An operator with the right, not only "admin".
    ASSERT_EQ(remove(*anna, "00004"), 0) << anna->lastMessage.toStdString();
    EXPECT_EQ(names(), QStringList({u8("admin"), u8("Anna"), u8("Bert")}));
    // Carl's connection is still open, but his session row is gone and his next calls are treated
    // as those of a run without a login: 1 for a write, 2 for a query of a table closed before the
    // login.
    EXPECT_EQ(loggedIn(*carl), QString());
    EXPECT_EQ(carl->exec(u8("update Sys_Parameter set xsw = 1")), 1);
    EXPECT_EQ(carl->query(u8("select * from Member")), 2);
    // Deleting the same id again is an ordinary refusal, as for an id that never existed.
    EXPECT_EQ(remove(*anna, "00004"), 1);
    EXPECT_TRUE(anna->lastMessage.contains(u8("不存在"))) << anna->lastMessage.toStdString();
    // Ending Carl's logins must leave those of the remaining operators alone.
    EXPECT_EQ(bert->exec(u8("update Sys_Parameter set xsw = 1")), 0) << bert->lastMessage.toStdString();
}

// Generic SQL sees no stored password, whatever the query does with the column.
TEST_F(server_login, NoQueryReturnsAStoredPassword)
{
    const QStringList hashes = {addOperator("00002", "Anna", "pw-anna"),
                                addOperator("00003", "Bert", "pw-bert")};
    // admin starts without a password, so one is written here; otherwise there would be no hash of
    // his to look for.
    db().exec(QStringLiteral("UPDATE Users SET U_Pass = '%1' WHERE U_Name = 'admin'")
                  .arg(zd::store::hashPassword(u8("pw-admin"))));
    const QString adminHash = storedPassword(u8("admin"));
    ASSERT_TRUE(adminHash.startsWith(u8("$argon2id$")));
    const QStringList all = hashes + QStringList{adminHash};
    auto r = openRun(1);
    // The queries move the column out of its plain place: through expressions, aliases, subqueries
    // and a union that delivers it under the name U_Name. Blanking by the name of the result
    // column would miss several of these.
    const char* const queries[] = {
        "select * from Users",
        "select U_Pass from Users",
        "select U_Pass+'' p, upper(U_Pass) from Users",
        "select U_Name + U_Pass as x, isnull(U_Pass, 'none') as y from Users",
        "select substring(U_Pass, 10, 40) as tail from Users",
        "select u.U_Name, u.U_Pass, c.Chain_Name from Users u join Chain c on c.Chain_ID = u.Chain_ID",
        "select Chain_Name, (select max(U_Pass) from Users) as p from Chain",
        "select * from (select U_Name, U_Pass from Users) t",
        "select U_Name from Users union all select U_Pass from Users",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        const CallAnswer a = r->call("GetSearchData", {u8(sql), QCborMap()});
        // The queries have to succeed: the column is hidden, not refused, so that a list made with
        // select * keeps working.
        ASSERT_EQ(a.result.toInteger(-1), 0) << r->lastMessage.toStdString();
        expectNoHash(a, all, u8(sql));
        // An answer without rows would pass the search for hashes without showing anything.
        EXPECT_GT(zd::DataPacket::fromCbor(a.params.at(2)).rows.size(), 0);
    }
    // Nor can a condition on the column tell anything about it.
    const char* const oracles[] = {
        "select count(*) from Users where U_Pass like '%argon%'",
        "select count(*) from Users where U_Pass <> ''",
        "select count(*) from Users where len(U_Pass) > 0",
    };
    for (const char* sql : oracles) {
        SCOPED_TRACE(sql);
        const CallAnswer a = r->call("GetSearchData", {u8(sql), QCborMap()});
        ASSERT_EQ(a.result.toInteger(-1), 0) << r->lastMessage.toStdString();
        const zd::DataPacket p = zd::DataPacket::fromCbor(a.params.at(2));
        ASSERT_EQ(p.rows.size(), 1);
        // All three operators have a password, so a condition that saw the real column would count
        // 3 here.
        EXPECT_EQ(p.rows[0][0], QVariant(qint64(0)));
    }
}

// Before the login generic SQL reads only what the start-up and the login window read, and
// changes nothing; once an operator is admitted on the connection everything is open.
TEST_F(server_login, GenericSqlBeforeTheLoginReadsOnlyTheStartupTables)
{
    const QString bed = u8("insert into Bed (Bed_id, Bed_bz, Chain_ID) values ('B1', '窗边', '01')");
    // The tables are judged wherever they occur: a join with Staff or a subquery on Member closes
    // a query whose main table is open. ident_current is refused even though it names its table
    // only in a string.
    const struct
    {
        const char* sql;
        bool beforeLogin;
    } reads[] = {
        // The parameter load, the SMS step, the login window, the branch list.
        {"select * from Sys_Parameter", true},
        {"select * from Jfsz", true},
        {"select * from SMS_SYS", true},
        {"select * from Users", true},
        {"select Chain_ID,Chain_Name from Chain ", true},
        {"select Chain_ID, Chain_Name from Users where U_Name='admin'", true},
        {"select 7 as seven", true},
        {"select * from Member", false},
        {zd::test::kMemberListQuery, false},
        {"select count(*) from Member_Consumption", false},
        {"select u.U_Name from Users u join Staff s on s.Staff_Name = u.U_Name", false},
        {"select * from Chain where Chain_ID in (select Chain_ID from Member)", false},
        {"select ident_current('Sys_Log') as n", false},
    };
    auto r = openRun(1);
    const auto tryAll = [&](bool loggedIn) {
        for (const auto& c : reads) {
            SCOPED_TRACE(std::string(c.sql) + (loggedIn ? " (logged in)" : " (before the login)"));
            // The same list is run twice. Before the login the marked queries must answer 0 and
            // the others 2; afterwards each one must answer 0.
            const bool allowed = loggedIn || c.beforeLogin;
            EXPECT_EQ(r->query(u8(c.sql)), allowed ? 0 : 2) << r->lastMessage.toStdString();
            if (!allowed) {
                EXPECT_TRUE(r->lastMessage.contains(u8("logged in"))) << r->lastMessage.toStdString();
            }
        }
    };
    tryAll(false);
    EXPECT_EQ(r->exec(bed), 1);
    EXPECT_TRUE(r->lastMessage.contains(u8("请先登录"))) << r->lastMessage.toStdString();
    // The start-up's own methods need no login.
    EXPECT_EQ(r->call("Update_Xtqsh", {}).result.toInteger(-1), 0) << r->lastMessage.toStdString();
    EXPECT_EQ(r->call("Get_PassEmpty", {u8("admin"), 0}).params.at(2).toInteger(-1), 1);
    // The upgrade belongs to a logged-in operator.
    EXPECT_EQ(r->call("Update_Date_Client", {}).result.toInteger(-1), 1);
    EXPECT_TRUE(r->lastMessage.contains(u8("请先登录"))) << r->lastMessage.toStdString();
    // A refused login opens nothing.
    EXPECT_EQ(r->login(u8("nobody"), QString()), 1);
    EXPECT_EQ(r->query(u8("select * from Member")), 2);

    // Code 5 opens the connection just as 0 does; the notice about the missing password is no
    // refusal.
    ASSERT_EQ(r->login(u8("admin"), QString()), 5);
    tryAll(true);
    EXPECT_EQ(r->exec(bed), 0) << r->lastMessage.toStdString();
    // Exactly one row shows that the same insert, refused before the login, had left nothing
    // behind.
    EXPECT_EQ(db().rows("SELECT count(*) FROM Bed").value(0).value(0).toLongLong(), 1);

    // Another client run is not logged in by this one's login.
    auto other = openRun(2);
    EXPECT_EQ(other->query(u8("select * from Member")), 2);
    EXPECT_EQ(other->exec(bed), 1);
}

// A run that connects again after a dropped link and presents its login's secret keeps the login;
// an operator deleted meanwhile is not admitted again.
TEST_F(server_login, LoginSurvivesANewConnectionOfTheSameRun)
{
    addOperator("00002", "Anna", "pw-a");
    auto admin = openRun(1);
    auto anna = openRun(2);
    ASSERT_EQ(admin->login(u8("admin"), QString()), 5);
    ASSERT_EQ(anna->login(u8("ANNA"), u8("pw-a")), 0);

    // No login follows the reconnect. The update succeeds only because the new connection has the
    // same run id and presents the secret kept from the login.
    reconnect(admin);
    EXPECT_EQ(admin->exec(u8("update Sys_Parameter set xsw=3")), 0) << admin->lastMessage.toStdString();
    EXPECT_EQ(admin->query(u8("select * from Member")), 0);

    // Renamed by admin: the login goes with the new name.
    OperatorFields renamed = modified("00002", "Anne");
    ASSERT_EQ(admin->updateUsers(operatorPacket(renamed)), 0) << admin->lastMessage.toStdString();
    // Anna reconnects with the secret from before the rename, so the session must have followed
    // the operator to the new name.
    reconnect(anna);
    EXPECT_EQ(anna->exec(u8("update Sys_Parameter set xsw=2")), 0);

    ASSERT_EQ(admin->call("Delete_Users", {u8("00002")}).result.toInteger(-1), 0)
        << admin->lastMessage.toStdString();
    reconnect(anna);
    EXPECT_EQ(anna->exec(u8("update Sys_Parameter set xsw=1")), 1);
    EXPECT_EQ(anna->query(u8("select * from Member")), 2);
    // The last accepted write set xsw to 2; the write by the deleted operator would have made it
    // 1.
    EXPECT_EQ(db().rows("SELECT xsw FROM Sys_Parameter").value(0).value(0).toLongLong(), 2);
}

// A repeated request id gets the first answer again instead of a second operator; the id binds to
// its method and its client run, and nothing of the input (the password) is kept with it.
TEST_F(server_login, RepeatedRequestIsAnsweredAgainWithoutSavingTwice)
{
    const QString request = u8("0b6d5a3c-1f2e-4d4c-9b8a-7766554433aa");
    auto admin = openRun(1);
    auto second = openRun(2);
    ASSERT_EQ(admin->login(u8("admin"), QString()), 5);
    // Both runs are logged in as admin, so the later refusal of the second run comes from its run
    // id and not from a different operator.
    ASSERT_EQ(second->login(u8("admin"), QString()), 5);
    const QCborValue eve = operatorPacket(newOperator("Eve", "pe-secret"));
    const auto eves = [&] {
        return db().rows("SELECT count(*) FROM Users WHERE U_Name = 'Eve'").value(0).value(0).toLongLong();
    };

    ASSERT_EQ(admin->updateUsers(eve, request), 0) << admin->lastMessage.toStdString();
    const struct
    {
        const char* what;
        // Points to the owning pointer and not to the run, because reconnect destroys the
        // ClientRun and puts a new one in its place.
        std::unique_ptr<ClientRun>* by;
        bool anew; // on a new connection of that run
        const char* method;
        QString request;
        qint64 code;
        const char* message;
    } cases[] = {
        {"the same request", &admin, false, "Update_Users", request, 0, ""},
        {"the same request on a new connection of the run", &admin, true, "Update_Users", request, 0, ""},
        {"no request", &admin, false, "Update_Users", QString(), 1, "已存在"},
        {"another request", &admin, false, "Update_Users", u8("1b4e28ba-2fa1-41d2-883f-0016d3cca427"), 1,
         "已存在"},
        {"the id for another method", &admin, false, "Change_Password", request, 1, "请求编号"},
        {"the id by another run", &second, false, "Update_Users", request, 1, "请求编号"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anew)
            reconnect(*c.by);
        ClientRun& by = **c.by;
        const CallAnswer a = QByteArray(c.method) == "Update_Users"
                                 ? by.call("Update_Users", {eve}, c.request)
                                 : by.call("Change_Password", {u8("admin"), QString(), u8("x")}, c.request);
        EXPECT_EQ(a.result.toInteger(-1), c.code);
        EXPECT_TRUE(by.lastMessage.contains(u8(c.message))) << by.lastMessage.toStdString();
        EXPECT_EQ(eves(), 1);
    }
    // The old password sent with the reused id was correct, so an empty password here proves that
    // the change was not carried out.
    EXPECT_EQ(storedPassword(u8("admin")), QString());
    const QList<QVariantList> stored =
        db().rows("SELECT Request_ID, AppID, Method, Result, Answer FROM srv_request");
    // One row is left after all these calls: neither the save without an id nor the refused one
    // with its own id was kept.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), request);
    EXPECT_EQ(stored[0][1].toString(), admin->id());
    EXPECT_EQ(stored[0][2].toString(), u8("Update_Users"));
    EXPECT_FALSE(stored[0][4].toString().contains(u8("pe-secret")));
}

// The desk's password prompt asks the server; the limiter counts per member.
TEST_F(server_login, MemberPasswordIsCheckedExactlyOnTheServer)
{
    addMember("M1", "Ab1-secret");
    addMember("M2", "");
    auto r = openRun(1);
    const auto check = [&](const char* id, const char* pass) {
        return r->call("Check_Member_Pass", {u8(id), u8(pass)}).result.toInteger(-1);
    };
    // The password is right, so the 1 comes from the missing login.
    EXPECT_EQ(check("M1", "Ab1-secret"), 1) << "only with an operator logged in";
    EXPECT_TRUE(r->lastMessage.contains(u8("请先登录"))) << r->lastMessage.toStdString();
    ASSERT_EQ(r->login(u8("admin"), QString()), 5);

    // M1's wrong passwords never reach three in a row, because a right one clears the count after
    // each pair. The password is compared exactly, with case and spaces, while m1 finds the member
    // M1. The rows with quotes show that both values are taken as plain text and not as part of a
    // condition. M2 has no password, so the empty one is right.
    const struct
    {
        const char* id;
        const char* pass;
        qint64 result;
        const char* message;
    } cases[] = {
        {"M1", "Ab1-secret", 0, ""},
        {"M1", "ab1-secret", 4, "密码不正确，请重新输入！"},
        {"M1", "' or ''='", 4, "密码不正确，请重新输入！"},
        {"M1", "Ab1-secret", 0, ""},
        {"M1", "", 4, "密码不正确，请重新输入！"},
        {"M1", " Ab1-secret ", 4, "密码不正确，请重新输入！"},
        {"m1", "Ab1-secret", 0, ""},
        {"M2", "", 0, ""},
        {"M2", "x", 4, "密码不正确，请重新输入！"},
        {"M9", "", 1, "不存在"},
        {"' or ''='", "", 1, "不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " / " + c.pass);
        EXPECT_EQ(check(c.id, c.pass), c.result);
        EXPECT_TRUE(r->lastMessage.contains(u8(c.message))) << r->lastMessage.toStdString();
    }
    EXPECT_FALSE(serverLog().contains(u8("Ab1-secret"))) << "typed passwords are never logged";
}

TEST_F(server_login, WrongMemberPasswordsLockThatMemberForAWhile)
{
    addMember("M1", "1234");
    addMember("M2", "5678");
    auto r = openRun(1);
    ASSERT_EQ(r->login(u8("admin"), QString()), 5);
    const auto check = [&](const char* id, const char* pass) {
        return r->call("Check_Member_Pass", {u8(id), u8(pass)}).result.toInteger(-1);
    };
    // Three failures lock for one second, as with operators. The checks up to the sleep have to
    // run within that second.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(check("M1", "0000"), 4) << i;
    EXPECT_EQ(check("M1", "1234"), 6) << "locked: not even the right one is checked";
    EXPECT_TRUE(r->lastMessage.contains(u8("秒后再试"))) << r->lastMessage.toStdString();
    EXPECT_EQ(check("m1", "1234"), 6) << "the member number without regard to case";
    EXPECT_EQ(check("M2", "5678"), 0) << "another member is not held";
    EXPECT_EQ(r->login(u8("admin"), QString()), 5) << "nor the operator";
    QThread::msleep(1100);
    EXPECT_EQ(check("M1", "1234"), 0);
    EXPECT_EQ(check("M1", "0000"), 4) << "a right password cleared the count";
}

// Of a member's password generic SQL sees only the flag, whatever the query does with the column,
// and it can write neither.
TEST_F(server_login, NoQueryReturnsOrWritesAMembersPassword)
{
    addMember("M1", "Ab1-secret");
    addMember("M2", "");
    // Read from the file, since no client query returns it. The search in the answers needs the
    // real text, and the check below makes sure that it is a hash and not empty.
    const QString hash = db().rows(QStringLiteral("SELECT Member_Pass FROM Member WHERE Member_ID = 'M1'"))
                             .value(0)
                             .value(0)
                             .toString();
    ASSERT_TRUE(hash.startsWith(u8("$argon2id$")));
    auto r = openRun(1);
    ASSERT_EQ(r->login(u8("admin"), QString()), 5);
    // Besides plain selects these include member.*, a union into the Member_ID column and a case
    // expression that tries to tell a hash from other text. The member list's own query has to
    // work under the same rule.
    const char* const queries[] = {
        "select * from Member",
        "select Member_Pass from Member",
        "select Member.*, c.Chain_Name from Member left join Chain c on c.Chain_ID = Member.Chain_ID",
        "select Member_Name + Member_Pass as x, upper(Member_Pass) as y, isnull(Member_Pass, 'none') as z "
        "from Member",
        "select substring(Member_Pass, 10, 60) as tail, len(Member_Pass) as n from Member",
        "select (select max(Member_Pass) from Member) as p from Chain",
        "select * from (select Member_ID, Member_Pass from Member) t",
        "select Member_ID from Member union all select Member_Pass from Member",
        "select case when Member_Pass like '$argon%' then 'h' else Member_Pass end as p from Member",
        zd::test::kMemberListQuery,
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        const CallAnswer a = r->call("GetSearchData", {u8(sql), QCborMap()});
        ASSERT_EQ(a.result.toInteger(-1), 0) << r->lastMessage.toStdString();
        expectNoHash(a, {hash}, u8(sql));
        EXPECT_GT(zd::DataPacket::fromCbor(a.params.at(2)).rows.size(), 0);
    }
    const struct
    {
        const char* sql;
        qint64 count;
    } probes[] = {
        {"select count(*) from Member where Member_Pass like '%argon%'", 0},
        {"select count(*) from Member where Member_Pass <> ''", 0},
        {"select count(*) from Member where len(Member_Pass) > 0", 0},
        {"select count(*) from Member where Member_HasPass = 1", 1},
        {"select count(*) from Member where Member_ID = 'M1' and Member_HasPass = 1", 1},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.sql);
        const CallAnswer a = r->call("GetSearchData", {u8(p.sql), QCborMap()});
        ASSERT_EQ(a.result.toInteger(-1), 0) << r->lastMessage.toStdString();
        const zd::DataPacket packet = zd::DataPacket::fromCbor(a.params.at(2));
        ASSERT_EQ(packet.rows.size(), 1);
        EXPECT_EQ(packet.rows[0][0], QVariant(p.count));
    }

    // Numbers, passwords and flags of both members in one text, so that one comparison after the
    // writes covers them all.
    const QString before = db().rows(QStringLiteral("SELECT group_concat(Member_ID || Member_Pass || "
                                                    "Member_HasPass) FROM Member"))
                               .value(0)
                               .value(0)
                               .toString();
    // Neither column can be set by update or insert. One update also names the ordinary column
    // Member_Tel, and the statement is still refused as a whole.
    const char* const writes[] = {
        "update Member set Member_Pass = '' where Member_ID = 'M1'",
        "update Member set Member_HasPass = 0",
        "update Member set Member_Tel = '1', Member_HasPass = 1 where Member_ID = 'M2'",
        "insert into Member (Member_ID, Member_Pass) values ('M3', 'x')",
        "insert into Member (Member_ID, Member_HasPass) values ('M3', 1)",
    };
    for (const char* sql : writes) {
        SCOPED_TRACE(sql);
        EXPECT_NE(r->exec(u8(sql)), 0);
        EXPECT_TRUE(r->lastMessage.contains(u8("cannot be written"))) << r->lastMessage.toStdString();
    }
    EXPECT_EQ(db().rows(QStringLiteral(
                            "SELECT group_concat(Member_ID || Member_Pass || Member_HasPass) FROM Member"))
                  .value(0)
                  .value(0)
                  .toString(),
              before);
}

} // namespace
