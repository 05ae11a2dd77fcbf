#include "tests/server/store/StoreTestSupport.h"

#include "server/methods/Refusal.h"
#include "server/methods/operators.h"
#include "server/store/Passwords.h"
#include "server/store/SessionFile.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"

namespace zd::server {
namespace {

using store::test::rows;
using namespace std::chrono_literals;

class server_Operators : public store::test::TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        store::prepareDatabase(db(), "2024-06-15");
    }

    // The code the check answers with, ResultCode::Ok when it lets the password through.
    int check(const QString& name, const QString& password)
    {
        const std::optional<OperatorRecord> op = findOperator(db(), name);
        if (!op) {
            ADD_FAILURE() << "no operator " << name.toStdString();
            return -1;
        }
        try {
            checkOperatorPassword(*op, password, QStringLiteral("wrong!"), limiter);
            return ResultCode::Ok;
        } catch (const Refusal& r) {
            if (r.code() == ResultCode::WrongPassword) {
                EXPECT_EQ(r.text(), QStringLiteral("wrong!"));
            }
            return r.code();
        }
    }

    LoginLimiter limiter;
};

TEST_F(server_Operators, OperatorsAreFoundWithoutRegardToCase)
{
    store::execute(db(), "INSERT INTO Users (id, U_Name) VALUES ('00002', 'Anna')");
    const struct
    {
        const char* name;
        const char* found; // as the row spells the name
    } cases[] = {{"admin", "admin"},  {"ADMIN", "admin"},  {"anna", "Anna"},
                 {"admin ", nullptr}, {"nobody", nullptr}, {"", nullptr}};
    for (const auto& c : cases) {
        const std::optional<OperatorRecord> op = findOperator(db(), c.name);
        EXPECT_EQ(op.has_value(), c.found != nullptr) << "'" << c.name << "'";
        if (op && c.found) {
            EXPECT_EQ(op->name, QString(c.found)) << "'" << c.name << "'";
        }
    }
}

// The seeded "admin" has the empty password; a stored hash takes only its own password.
TEST_F(server_Operators, PasswordCheckAdmitsOnlyTheStoredPassword)
{
    EXPECT_EQ(check("admin", ""), ResultCode::Ok);
    EXPECT_EQ(check("admin", "admin"), ResultCode::WrongPassword);
    store::execute(db(), "UPDATE Users SET U_Pass = ? WHERE U_Name = 'admin'", {store::hashPassword("Abc1")});
    const char* const wrong[] = {"", "abc1", "Abc1 ", "Abc"};
    for (const char* password : wrong) {
        limiter.recordSuccess("admin");
        EXPECT_EQ(check("admin", password), ResultCode::WrongPassword) << password;
    }
    EXPECT_EQ(check("admin", "Abc1"), ResultCode::Ok);
}

// While locked the right password is refused without a check; the wrong ones counted before.
TEST_F(server_Operators, PasswordCheckKeepsToTheLimiter)
{
    for (int i = 0; i < LoginLimiter::kFreeFailures - 1; ++i)
        EXPECT_EQ(check("admin", "x"), ResultCode::WrongPassword) << i;
    EXPECT_EQ(limiter.waitLeft("admin", LoginLimiter::Clock::now()), 0ms);
    EXPECT_EQ(check("admin", ""), ResultCode::Ok);
    for (int i = 0; i < LoginLimiter::kFreeFailures; ++i)
        EXPECT_EQ(check("ADMIN", "x"), ResultCode::WrongPassword) << i;
    EXPECT_GT(limiter.waitLeft("admin", LoginLimiter::Clock::now()), 0ms);
    EXPECT_EQ(check("admin", ""), ResultCode::LockedOut);
}

TEST_F(server_Operators, ASessionIsOneRowPerRunHoldingItsLatestLogin)
{
    store::Connection sessions = store::openSessionFile(path());
    recordSession(sessions, "marovi-AAAA", "admin", "2024-06-15 09:00:00");
    recordSession(sessions, "marovi-BBBB", "admin", "2024-06-15 09:05:00");
    recordSession(sessions, "marovi-AAAA", "anna", "2024-06-15 17:30:00");
    EXPECT_EQ(rows(sessions, "SELECT AppID, U_Name, Login_Time, Last_Seen FROM srv_session ORDER BY AppID"),
              QList<QVariantList>({{QString("marovi-AAAA"), QString("anna"), QString("2024-06-15 17:30:00"),
                                    QString("2024-06-15 17:30:00")},
                                   {QString("marovi-BBBB"), QString("admin"), QString("2024-06-15 09:05:00"),
                                    QString("2024-06-15 09:05:00")}}));
    // Run ids compare exactly.
    EXPECT_TRUE(rows(sessions, "SELECT U_Name FROM srv_session WHERE AppID = 'marovi-aaaa'").isEmpty());
    EXPECT_THROW(recordSession(sessions, "", "admin", "2024-06-15 09:00:00"), store::StoreError);
    renameSessionsOf(sessions, "ANNA", "anne");
    forgetSessionsOf(sessions, "Admin");
    EXPECT_EQ(rows(sessions, "SELECT AppID, U_Name FROM srv_session"),
              QList<QVariantList>({{QString("marovi-AAAA"), QString("anne")}}));
}

TEST_F(server_Operators, PasswordIsReplacedOnlyWhileItHoldsTheCheckedForm)
{
    const std::optional<OperatorRecord> admin = findOperator(db(), "admin");
    ASSERT_TRUE(admin);
    const QString first = store::hashPassword("one");
    EXPECT_TRUE(replaceStoredPassword(db(), admin->rowid, admin->storedPassword, first));
    EXPECT_FALSE(
        replaceStoredPassword(db(), admin->rowid, admin->storedPassword, store::hashPassword("two")));
    EXPECT_EQ(findOperator(db(), "admin")->storedPassword, first);
}

} // namespace
} // namespace zd::server
