/*
 * Checks the card change and the member deletion against a database where member M01 appears in
 * many tables. kHolders lists the columns that hold a card number and the row to seed for each,
 * and the tests walk that list to count rows under the old and the new number. change() and
 * remove() send a false operator and branch, so that the log line shows whose name the server
 * used. Refused calls are compared through a full dump of the database.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "common/ResultCodes.h"
#include "tests/fixtures/OperatorPacket.h"

#include <gtest/gtest.h>

#include <map>

using zd::test::SqlServer;

namespace {

// Every column that holds a card number, with the fixture's row there for member M01.
struct Holder
{
    // A null insert marks M01's own Member row, which SetUp() writes before the others.
    const char* table;
    const char* column;
    const char* insert;
};

// Each entry leaves exactly one row with M01 in its column, and the card change test counts on
// that. The second entry is another member, M02, who names M01 as referrer. The package is seeded
// with 0 uses left, since remaining uses would block the deletion.
const Holder kHolders[] = {
    {"Member", "Member_ID", nullptr},
    {"Member", "jsr_id",
     "insert into Member (Member_ID,Member_Name,jsr_id,jsr_name) values ('M02','李娜','M01','王芳')"},
    {"Member_Package", "Member_ID",
     "insert into Member_Package (Member_ID,S_id,Package_SYCS) values ('M01','S1',0)"},
    {"Member_Account", "Member_ID",
     "insert into Member_Account (Member_ID,DJ_ID,YS,SS,Consumption_ZT,Date_Time) "
     "values ('M01','XF0001',100,100,2,'2026-01-05 10:00:00')"},
    {"Member_Account_FKJL", "Member_ID",
     "insert into Member_Account_FKJL (Member_ID,DJ_ID,YS,SS,Fk_zt,Consumption_ZT,Date_Time) "
     "values ('M01','XF0001',100,100,2,2,'2026-01-05 10:00:00')"},
    {"Member_Consumption", "Member_ID",
     "insert into Member_Consumption (Consumption_id,Member_ID,T_ID,dj,sl,zt,Date_Time) "
     "values ('XF0001','M01','S1',100,1,0,'2026-01-05 10:00:00')"},
    {"TempSave_Consumption", "Member_ID",
     "insert into TempSave_Consumption (Member_ID,T_ID) values ('M01','S1')"},
    {"Member_Remind", "Member_id", "insert into Member_Remind (Member_id,Remind_Type) values ('M01',0)"},
    {"Member_Photo", "Member_ID", "insert into Member_Photo (Member_ID,Photo_Simple) values ('M01','前')"},
    {"Member_Integral", "Member_ID", "insert into Member_Integral (Member_ID,Integral_Add) values ('M01',5)"},
    {"Reservation", "Member_ID",
     "insert into Reservation (Member_ID,Date_Time) values ('M01','2026-01-06 09:00')"},
    {"StaffTC", "Member_ID",
     "insert into StaffTC (Staff_name,Member_ID,tcje,DJ_ID) values ('小刘','M01',10,'XF0001')"},
    {"Tel_Record", "M_id", "insert into Tel_Record (M_id,M_Name) values ('M01','王芳')"},
};

class server_member_card : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        seed("insert into Member (Member_ID,Member_Name,Member_zt,Member_Card_Type) values "
             "('M01','王芳',0,'金卡')");
        for (const Holder& h : kHolders)
            if (h.insert)
                seed(h.insert);
    }

    void seed(const char* sql)
    {
        const zd::test::SqlAnswer a = server.seed(u8(sql));
        ASSERT_EQ(a.code, 0) << sql << ": " << a.message.toStdString();
    }
    qint64 count(const Holder& h, const char* id)
    {
        // The table and column names are put into the SQL text itself, so one query serves every
        // entry of kHolders.
        return zd::test::scalarOf(
                   server, QStringLiteral("select count(*) from %1 where %2='%3'")
                               .arg(QLatin1String(h.table), QLatin1String(h.column), QLatin1String(id)))
            .toLongLong();
    }
    qint64 call(const char* method, const QCborArray& params)
    {
        return zd::test::resultOf(server, u8(method), params, message);
    }
    qint64 change(const QString& from, const QString& to)
    {
        // The last two parameters are a made-up operator and branch that must not turn up in the
        // log.
        return call("Update_MemberChange", {from, to, u8("冒名"), u8("99")});
    }
    qint64 remove(const char* id) { return call("Delete_Member", {u8(id), u8("冒名"), u8("99")}); }
    QString lastLog()
    {
        // Reads the entry with the highest id, so call it straight after the action whose entry is
        // wanted.
        return zd::test::scalarOf(server,
                                  u8("select top 1 U_Name+'|'+Chain_ID+'|'+nr from Sys_Log order by id desc"))
            .toString();
    }
    void logInAs(const QString& name, const QString& memberRights)
    {
        // The caller sets only the second string, the member rights. The other groups are all
        // ones, so nothing else can cause a refusal.
        QStringList rights = {QString(18, u'1'), memberRights,      QString(8, u'1'),
                              QString(10, u'1'), QString(10, u'1'), QString(9, u'1')};
        // The account is created by whoever is logged in at the time. A second call in one test
        // works because the first clerk also holds the full rights outside the member group.
        ASSERT_EQ(server
                      .call(u8("Update_Users"),
                            {zd::test::newOperatorPacket(name, {}, u8("01"), u8("总店"), rights).toCbor()})
                      .result.toInteger(-1),
                  0);
        const qint64 code =
            server.call(u8("czydl"), {name, SqlServer::kUser, 0, QString()}).result.toInteger(-1);
        ASSERT_TRUE(code == 0 || code == 5);
    }

    SqlServer server;
    QString message;
};

TEST_F(server_member_card, ACardChangeRenamesEveryRowThatHoldsTheNumber)
{
    // The spaces around K88 must be dropped, since the counts below look for the bare number.
    ASSERT_EQ(change(u8("M01"), u8("  K88 ")), 0) << message.toStdString();
    for (const Holder& h : kHolders) {
        SCOPED_TRACE(std::string(h.table) + "." + h.column);
        // This covers M02's referrer column too, so the change has to reach other members' rows.
        EXPECT_EQ(count(h, "M01"), 0);
        EXPECT_EQ(count(h, "K88"), 1);
    }
    EXPECT_EQ(
        zd::test::scalarOf(server, u8("select Member_Name from Member where Member_ID='K88'")).toString(),
        u8("王芳"));
    // The session's operator and branch, not the names the call carried.
    EXPECT_EQ(lastLog(), u8("admin|01|会员换卡：王芳由[M01]换成[K88]"));
}

TEST_F(server_member_card, ARefusedCardChangeLeavesEverything)
{
    // "m01" differs from the card's own number only in case and still counts as existing. The long
    // number has 21 characters, one more than the 20 allowed. An empty old number is answered like
    // an unknown one.
    const struct
    {
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {"M01", "", "不能为空"},
        {"M01", "   ", "不能为空"},
        {"M01", "M02", "已经存在"},
        {"M01", "m01", "已经存在"},
        {"M01", "123456789012345678901", "20"},
        {"NOBODY", "K88", "不存在"},
        {"", "K88", "不存在"},
    };
    // One dump serves all the cases, as none of them may write anything.
    const QByteArray before = zd::test::dumpThroughQueries(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(change(u8(c.from), u8(c.to)), zd::ResultCode::Refused);
        EXPECT_TRUE(message.contains(u8(c.says))) << message.toStdString();
    }
    EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
}

TEST_F(server_member_card, EachMethodNeedsItsMemberRight)
{
    // Member rights 3 (delete) and 7 (card change) taken away in turn.
    logInAs(u8("clerk7"), u8("11111101111"));
    // The seventh character of this clerk's string is 0. His delete right, the third, is still 1,
    // so the deletion below goes through.
    EXPECT_EQ(change(u8("M01"), u8("K88")), zd::ResultCode::Refused);
    EXPECT_EQ(message, u8("您没有权限操作该功能！"));
    // M02 is deleted rather than M01, because M01 is needed for the second clerk.
    EXPECT_EQ(remove("M02"), 0) << "the delete right is enough for a delete";

    logInAs(u8("clerk3"), u8("11011111111"));
    EXPECT_EQ(remove("M01"), zd::ResultCode::Refused);
    EXPECT_EQ(message, u8("您没有权限操作该功能！"));
    EXPECT_EQ(change(u8("M01"), u8("K88")), 0) << message.toStdString();
}

TEST_F(server_member_card, AMemberWithMoneyOrUsesIsNotDeleted)
{
    // Each row creates one obstacle. The debt is YS less SS less YH: 300 - 100 - 50 gives 150.00.
    // An overpayment blocks as well: 100 - 120 gives -20.00.
    const struct
    {
        const char* set;
        const char* says;
    } cases[] = {
        {"update Member set Member_Money=0.01 where Member_ID='M01'", "余额0.01元"},
        {"update Member set Member_YS=300,Member_SS=100,Member_YH=50 where Member_ID='M01'", "欠款150.00元"},
        {"update Member set Member_YS=100,Member_SS=120 where Member_ID='M01'", "欠款-20.00元"},
        {"update Member_Package set Package_SYCS=3 where Member_ID='M01'", "还有3次"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        seed(c.set);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_EQ(remove("M01"), zd::ResultCode::Refused);
        EXPECT_TRUE(message.contains(u8(c.says))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
        // Clears the obstacle again, so that the next case is refused for its own reason and not
        // for one left over.
        seed("update Member set Member_Money=0,Member_YS=0,Member_SS=0,Member_YH=0");
        seed("update Member_Package set Package_SYCS=0");
    }
    EXPECT_EQ(remove("NOBODY"), zd::ResultCode::Refused);
}

TEST_F(server_member_card, ASettledMemberGoesAndHisBillsStayInTheReports)
{
    ASSERT_EQ(remove("M01"), 0) << message.toStdString();
    // The expected number of rows after the deletion. The member's own data goes, while bills,
    // payments, points and commission stay.
    const std::map<std::string, qint64> left = {
        {"Member.Member_ID", 0},   {"Member_Package", 0},  {"Member_Photo", 0},
        {"Member_Remind", 0},      {"Member_Account", 1},  {"Member_Account_FKJL", 1},
        {"Member_Consumption", 1}, {"Member_Integral", 1}, {"StaffTC", 1},
    };
    for (const Holder& h : kHolders) {
        const std::string table = h.table;
        // Member has two entries in kHolders, so its key includes the column; other tables are
        // looked up by name alone. Entries without a key are skipped.
        auto it = left.find(table == "Member" ? table + "." + h.column : table);
        if (it == left.end())
            continue;
        SCOPED_TRACE(it->first);
        EXPECT_EQ(count(h, "M01"), it->second);
    }
    // The referred member keeps his referrer's number and name as they were written.
    EXPECT_EQ(zd::test::scalarOf(server, u8("select jsr_name from Member where jsr_id='M01'")).toString(),
              u8("王芳"));
    // A takings report over the day still counts the deleted member's bill.
    EXPECT_EQ(zd::test::scalarOf(server, u8("select cast(sum(SS) as varchar) from Member_Account_FKJL "
                                            "where Date_Time>='2026-01-05' and Date_Time<'2026-01-06'"))
                  .toString(),
              u8("100.00"));
    EXPECT_EQ(lastLog(), u8("admin|01|删除会员：M01;王芳"));
}

} // namespace
