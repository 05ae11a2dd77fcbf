/*
 * Checks the import of a member's remaining service uses, one call per case, against one seeded
 * member and one seeded service. Each case logs in as its operator, calls the method and compares
 * the refusal text. The stored row is read after all the cases, so it also shows that the refused
 * ones booked nothing. A last step checks that plain SQL cannot insert such a row.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"
#include "tests/fixtures/OperatorPacket.h"

#include <gtest/gtest.h>

using zd::test::SqlServer;

namespace {

class server_member_imports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        zd::test::execOrFail(server, u8("insert into Member (Member_ID, Member_Name, Member_zt, Chain_ID) "
                                        "values ('H1', '王芳', 0, '01')"));
        // The price of 88 matters: the import sends none, and the test expects this one in the
        // booked row.
        zd::test::execOrFail(server, u8("insert into Services (S_ID, S_Name, S_Price, S_ZT) "
                                        "values ('F1', '面部护理', 88, 0)"));
        // A clerk with every member right but the import (Member 6).
        const zd::CallAnswer a =
            server.call(QStringLiteral("Update_Users"),
                        {zd::test::newOperatorPacket(QStringLiteral("clerk"), QString(), QStringLiteral("01"),
                                                     u8("总店"), {"1111111111", "1111101111", "", "", "", ""})
                             .toCbor()});
        // If the clerk could not be created, the rights case would have nobody to log in as, so
        // setup stops here.
        ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    }
    void logIn(const char* name)
    {
        const zd::CallAnswer a =
            server.call(QStringLiteral("czydl"), {u8(name), SqlServer::kUser, 0, QString()});
        // Either 0 or 5 is taken as a successful login.
        ASSERT_TRUE(a.result.toInteger(-1) == 0 || a.result.toInteger(-1) == 5)
            << a.params.at(0).toString().toStdString();
    }

    SqlServer server;
};

TEST_F(server_member_imports, RemainingUsesAreCheckedAndBookedByTheSessionsOperator)
{
    // Only the first case may book. The next four run as admin and each have one wrong value: an
    // unknown member, an unknown service, zero uses and negative uses. The last has good values
    // but an operator without the import right.
    const struct
    {
        const char* who;
        const char* member;
        const char* service;
        int uses;
        const char* refusal; // empty: booked
    } cases[] = {
        {"admin", "H1", "F1", 10, ""},
        {"admin", "H9", "F1", 5, "未找到会员信息,会员卡号[H9]"},
        {"admin", "H1", "F9", 5, "未找到服务项目,服务编号[F9]"},
        {"admin", "H1", "F1", 0, "剩余次数必须大于0！"},
        {"admin", "H1", "F1", -3, "剩余次数必须大于0！"},
        {"clerk", "H1", "F1", 5, "权限"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + "/" + c.service + "/" + std::to_string(c.uses) + " by " + c.who);
        // The operator changes between cases, so the login is repeated for each one.
        logIn(c.who);
        QString message;
        const qint64 result = zd::test::resultOf(server, QStringLiteral("Import_Member_Package"),
                                                 {u8(c.member), u8(c.service), c.uses}, message);
        // An empty refusal text begins with the terminating zero, which marks the case as one that
        // must succeed.
        if (*c.refusal == 0) {
            EXPECT_EQ(result, 0) << message.toStdString();
        } else {
            EXPECT_NE(result, 0);
            EXPECT_TRUE(message.contains(u8(c.refusal))) << message.toStdString();
        }
    }
    // One row from six calls: the five refusals left nothing behind.
    EXPECT_EQ(zd::test::scalarOf(server, u8("select count(*) from Member_Package")).toInt(), 1);
    // The total and the remaining uses both start at the imported 10. The remark is 导入, and the
    // operator is the one logged in at the time.
    EXPECT_EQ(zd::test::scalarOf(server, u8("select S_id+'|'+cast(Package_CS as varchar(9))+'|'+"
                                            "cast(Package_SYCS as varchar(9))+'|'+BZ+'|'+U_Name+'|'+"
                                            "cast(Package_lx as varchar(2)) from Member_Package"))
                  .toString(),
              u8("F1|10|10|导入|admin|0"));
    const QVariant price = zd::test::scalarOf(server, u8("select Package_DJ from Member_Package"));
    EXPECT_EQ(price.value<zd::Currency>(), zd::Currency::fromDouble(88)) << "the service's own list price";
    // Generic SQL writes no package rows: the method above is the only way in.
    logIn("admin");
    EXPECT_FALSE(server
                     .exec(u8("insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS) "
                              "values ('H1', 'F1', 5, 5)"))
                     .code == 0);
}

} // namespace
