/*
 * Tries master-data saves and deletes as operators with different rights and checks who gets
 * through. cases() lists the methods with the rights that allow them, and SetUp() derives the
 * operators from that list: one for each distinct right, one with none, one with empty rights
 * strings, and admin. The main test crosses the two lists, preparing rows as admin and then
 * calling as the operator under test, while holds() works out the expected answer. A refused call
 * must also leave the database dump unchanged.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "common/ResultCodes.h"
#include "tests/fixtures/DirectDb.h"
#include "tests/fixtures/MasterdataPackets.h"
#include "tests/fixtures/OperatorPacket.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using zd::test::SqlServer;

namespace {

// Group index (the Users columns' order) and 1-based position.
struct RightAt
{
    // The group indexes both kGroupLengths and an operator's list of rights strings. The position
    // starts at 1, so code that indexes a string subtracts one.
    int group;
    int position;
};

constexpr int kMConsume = 0;
constexpr int kMember = 1;
constexpr int kBasic = 4;
// The order must match the group constants above: kMConsume is entry 0 with 18 rights, kMember
// entry 1 with 11, kBasic entry 4 with 10.
const int kGroupLengths[] = {18, 11, 8, 10, 10, 9};

// Every group's string at its full length, all '0' but the given rights.
QStringList rightsStrings(const std::vector<RightAt>& granted)
{
    // For example, kProducts is group 4, position 2, so the fifth string becomes "0100000000" and
    // the other five stay all zeros.
    QStringList out;
    for (int length : kGroupLengths)
        out << QString(length, u'0');
    for (const RightAt& r : granted)
        out[r.group][r.position - 1] = u'1';
    return out;
}

// One operator the cases try, with what his row holds.
struct Clerk
{
    // The name doubles as the login name and as the key by which SetUp() spots an operator it has
    // already listed.
    QString name;
    QStringList rights;
    // Also set for admin, whose strings are full length but do not limit him. holds() looks at
    // this flag before it reads the strings.
    bool holdsAll = false; // strings too short to refuse anything
};

// A master-data save or delete: the parameters after Result_Str for the n-th try (fresh codes
// each time), what must be in place first, and the rights any one of which lets it through.
struct RightsCase
{
    // allowedBy is an "any of" list: a single right from it is enough. The test calls params after
    // the operator under test has logged in, but setUp while admin is logged in.
    const char* method;
    std::vector<RightAt> allowedBy;
    std::function<QCborArray(SqlServer&, int n)> params;
    // Left empty when a case needs no rows beforehand; the test checks for that before calling it.
    std::function<void(SqlServer&, int n)> setUp = {};
};

QString numbered(const char* prefix, int n)
{
    return u8(prefix) + QString::number(n);
}

// The packet builders take a const char*. The temporary returned here lives until the end of the
// full expression, so constData() must be used within the same call and not stored.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// Names for the rights used below. kAddMember and kDeskAddMember belong to other groups than the
// rest, yet they also open the card type and staff saves.
const RightAt kServices{kBasic, 1}, kProducts{kBasic, 2}, kPackages{kBasic, 3}, kCardTypes{kBasic, 4},
    kCommission{kBasic, 5}, kPromotions{kBasic, 6}, kStaff{kBasic, 7}, kOperators{kBasic, 8},
    kBranches{kBasic, 10}, kAddMember{kMember, 1}, kDeskAddMember{kMConsume, 1};

// The list is built afresh on each call. SetUp() uses only allowedBy from it, so a new case with a
// new right gets its own operator without further changes.
std::vector<RightsCase> cases()
{
    return {
        {"Update_Services",
         {kServices},
         [](SqlServer&, int n) {
             return QCborArray{zd::test::servicePacket(0, utf8(numbered("S", n)).constData(), "洁面")};
         }},
        {"Update_Card_type",
         {kCardTypes, kAddMember, kDeskAddMember},
         [](SqlServer&, int n) {
             return QCborArray{zd::test::cardTypePacket(0, utf8(numbered("C", n)).constData(),
                                                        utf8(numbered("卡", n)).constData())};
         }},
        {"Update_Product",
         {kProducts},
         [](SqlServer&, int n) {
             return QCborArray{zd::test::productPacket(0, utf8(numbered("P", n)).constData(), "面霜"),
                               zd::test::componentRows({})};
         }},
        {"Delete_Product",
         {kProducts},
         [](SqlServer&, int n) {
             // Only the first parameter names the product, and it must be the code that the setUp
             // step below inserts for the same n.
             return QCborArray{numbered("D", n), u8("someone"), u8("99")};
         },
         [](SqlServer& s, int n) {
             // Inserted by SQL, so the deletion does not depend on the product save working.
             zd::test::execOrFail(s, u8("insert into Product (P_ID, P_Name) values ('") + numbered("D", n) +
                                         u8("', '旧品')"));
         }},
        {"Update_Package",
         {kPackages},
         [](SqlServer&, int n) {
             return QCborArray{zd::test::packageHeader(0, utf8(numbered("K", n)).constData(), "补水套餐"),
                               zd::test::packageItems({{"S1", "补水", 10, 90, 0}})};
         }},
        {"Delete_Package",
         {kPackages},
         [](SqlServer&, int n) { return QCborArray{numbered("G", n)}; },
         [](SqlServer& s, int n) {
             zd::test::execOrFail(s, u8("insert into Package (Package_ID, Package_Name) values ('") +
                                         numbered("G", n) + u8("', '旧套餐')"));
         }},
        {"Update_Staff",
         {kStaff, kAddMember, kDeskAddMember},
         [](SqlServer&, int n) {
             return QCborArray{zd::test::staffPacket(0, utf8(numbered("E", n)).constData(),
                                                     utf8(numbered("员工", n)).constData())};
         }},
        {"Update_Staff_Lb",
         {kStaff, kAddMember, kDeskAddMember},
         [](SqlServer&, int n) {
             // A category is added by name, so the number goes into the name to keep it new on
             // each try.
             zd::test::CategoryEdit edit;
             edit.added = {numbered("类别", n)};
             return QCborArray{edit.packet()};
         }},
        {"Update_Promotions",
         {kPromotions},
         [](SqlServer&, int n) {
             return QCborArray{zd::test::promotionHeader(0, 1, utf8(numbered("R", n)).constData(), false,
                                                         {"", 1, 0.9, 90, "九折"}),
                               zd::test::promotionRows({})};
         },
         [](SqlServer& s, int n) {
             // The promotion header above names service R plus n, so that service is put in place
             // first.
             zd::test::execOrFail(s, u8("insert into Services (S_ID, S_Name, S_Price) values ('") +
                                         numbered("R", n) + u8("', '补水', 100)"));
         }},
        {"Update_Deduct_Program",
         {kCommission},
         [](SqlServer&, int n) {
             return QCborArray{zd::test::commissionHeader(false, 1, utf8(numbered("R", n)).constData(), false,
                                                          {"", 1, 10, 10, "按比例"}),
                               zd::test::commissionRows({})};
         },
         [](SqlServer& s, int n) {
             // The commission case gets a service under the code its header names, and a staff
             // category as well.
             zd::test::execOrFail(s, u8("insert into Services (S_ID, S_Name, S_Price) values ('") +
                                         numbered("R", n) + u8("', '补水', 100)"));
             zd::test::execOrFail(s, u8("insert into Staff_LB (Staff_LB) values ('") + numbered("类", n) +
                                         u8("')"));
         }},
        {"Update_Chain",
         {kBranches, kOperators},
         [](SqlServer&, int n) {
             return QCborArray{zd::test::chainPacket(0, utf8(numbered("B", n)).constData(), "新店")};
         }},
        {"Update_Users",
         {kOperators},
         [](SqlServer&, int n) {
             return QCborArray{zd::test::newOperatorPacket(numbered("op", n), QString(), u8("01"), u8("总店"),
                                                           rightsStrings({}))
                                   .toCbor()};
         }},
        {"Delete_Users",
         {kOperators},
         [](SqlServer& s, int n) {
             // The deletion takes the row's id, not the name, so the id is looked up at call time,
             // once setUp has created the operator.
             return QCborArray{zd::test::scalarOf(s, u8("select id from Users where U_Name = '") +
                                                         numbered("gone", n) + u8("'"))
                                   .toString()};
         },
         [](SqlServer& s, int n) {
             // The operator to be deleted is created through the server's own method, which itself
             // needs the operators right. That works because the test is logged in as admin at
             // this point.
             const zd::CallAnswer a = s.call(
                 u8("Update_Users"), {zd::test::newOperatorPacket(numbered("gone", n), QString(), u8("01"),
                                                                  u8("总店"), rightsStrings({}))
                                          .toCbor()});
             ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
         }},
    };
}

class server_masterdataRights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        // Gathers the rights of all cases, repeats included; the loop below drops the repeats.
        std::vector<RightAt> every;
        for (const RightsCase& c : cases())
            every.insert(every.end(), c.allowedBy.begin(), c.allowedBy.end());
        clerks.push_back({u8("nobody"), rightsStrings({})});
        for (const RightAt& r : every) {
            // The name is made from the right itself: kCardTypes, group 4 position 4, gives
            // holder4_4. Equal rights therefore give equal names.
            const QString name = QStringLiteral("holder%1_%2").arg(r.group).arg(r.position);
            // kStaff, for instance, is listed by two cases; without this check its operator would
            // be created twice.
            bool known = false;
            for (const Clerk& c : clerks)
                known = known || c.name == name;
            if (!known)
                clerks.push_back({name, rightsStrings({r})});
        }
        // Strings written by an older client, shorter than their groups.
        clerks.push_back({u8("older"), QStringList(6, QString()), true});
        // Must run before admin is added to the list, since he already has a row and must not be
        // created as new.
        for (const Clerk& c : clerks) {
            const zd::CallAnswer a = server.call(
                u8("Update_Users"),
                {zd::test::newOperatorPacket(c.name, QString(), u8("01"), u8("总店"), c.rights).toCbor()});
            ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
        }
        // "admin" holds every right whatever his row says.
        zd::test::DirectDb(server.dbPath())
            .exec(u8("UPDATE Users SET M_Consume = '000000000000000000', Member = '00000000000', "
                     "Basic_Settings = '0000000000' WHERE U_Name = 'admin'"));
        // His strings are all zeros here, so holdsAll alone makes holds() expect success.
        clerks.push_back({u8("admin"), rightsStrings({}), true});
    }

    void logIn(const QString& name)
    {
        const zd::CallAnswer a = server.call(u8("czydl"), {name, SqlServer::kUser, 0, QString()});
        // Both 0 and 5 count as a successful login. A failed assertion leaves only this helper,
        // not the test that called it.
        const qint64 code = a.result.toInteger(-1);
        ASSERT_TRUE(code == 0 || code == 5)
            << name.toStdString() << ": " << a.params.at(0).toString().toStdString();
    }

    SqlServer server;
    std::vector<Clerk> clerks;
};

bool holds(const Clerk& clerk, const std::vector<RightAt>& anyOf)
{
    // This must come first: the "older" operator's strings are empty, and indexing them below
    // would run past their end.
    if (clerk.holdsAll)
        return true;
    for (const RightAt& r : anyOf)
        if (clerk.rights[r.group][r.position - 1] == u'1')
            return true;
    return false;
}

TEST_F(server_masterdataRights, ASaveOrDeleteNeedsARightOfAWindowThatCallsIt)
{
    // Counts across both loops and never restarts, so a code saved for one operator cannot collide
    // with the next one's.
    int n = 0;
    for (const RightsCase& c : cases()) {
        for (const Clerk& clerk : clerks) {
            SCOPED_TRACE(std::string(c.method) + " by " + clerk.name.toStdString());
            ++n;
            // The previous round may have ended with an operator who lacks the rights that setUp
            // needs, so admin is logged in again each time.
            logIn(u8("admin"));
            if (c.setUp)
                c.setUp(server, n);
            logIn(clerk.name);
            const bool allowed = holds(clerk, c.allowedBy);
            // The dump is needed only where a refusal is expected. It is taken after the login, so
            // anything the login writes is not blamed on the refused call.
            const QByteArray before = allowed ? QByteArray() : zd::test::dumpThroughQueries(server);
            const zd::CallAnswer a = server.call(u8(c.method), c.params(server, n));
            const QString message = a.params.at(0).toString();
            if (allowed) {
                EXPECT_EQ(a.result.toInteger(-1), zd::ResultCode::Ok) << message.toStdString();
                continue;
            }
            EXPECT_EQ(a.result.toInteger(-1), zd::ResultCode::Refused);
            EXPECT_EQ(message, u8("您没有权限操作该功能！"));
            EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
        }
    }
}

// An operator whose row went while he was logged in is sent to log in again.
TEST_F(server_masterdataRights, AnOperatorWhoseRowWentIsRefused)
{
    // This operator passes every rights check while his row exists, so the refusal below comes
    // from the missing row and not from a missing right.
    logIn(u8("older"));
    // The row is removed directly in the database file, so the running session is not told.
    zd::test::DirectDb(server.dbPath()).exec(u8("DELETE FROM Users WHERE U_Name = 'older'"));
    const zd::CallAnswer a = server.call(u8("Update_Services"), {zd::test::servicePacket(0, "S1", "洁面")});
    EXPECT_EQ(a.result.toInteger(-1), zd::ResultCode::Refused);
    EXPECT_TRUE(a.params.at(0).toString().contains(u8("请重新登录")))
        << a.params.at(0).toString().toStdString();
    // The count is read under admin, whose row still exists; it shows that the refused save added
    // no service.
    logIn(u8("admin"));
    EXPECT_EQ(zd::test::scalarOf(server, u8("select count(*) from Services")).toInt(), 0);
}

} // namespace
