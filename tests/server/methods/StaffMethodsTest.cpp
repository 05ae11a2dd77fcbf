/*
 * Checks how saving branches, employees and employee categories changes the database, and which
 * saves are refused. Packets go in through save, which returns the result code and leaves the
 * reason in lastMessage; text and number then read the stored rows back by SQL. Where a test needs
 * rows without the rules of the save methods, exec inserts them directly. Refusals are mostly
 * checked by comparing a dump from before the call with one after it. The session's branch
 * matters: it decides where an employee is stored and which employees can be changed.
 */
#include "SqlServerSupport.h"
#include "tests/fixtures/MasterdataPackets.h"
#include "tests/server/methods/TestValues.h"

#include "common/ResultCodes.h"
#include "platform/data/DataPacket.h"
#include "tests/fixtures/OperatorPacket.h"

#include <gtest/gtest.h>

using zd::ChangeLog;
using zd::DataPacket;
using zd::FieldType;
using zd::ModifiedRow;
using zd::PacketRow;
using zd::test::CategoryEdit;
using zd::test::chainPacket;
using zd::test::SqlServer;
using zd::test::staffPacket;

namespace {

class server_staff : public ::testing::Test
{
protected:
    // No shop is seeded here. The tests rely on what the server starts with, namely branch "01"
    // named 总店 and the operator "admin" logged in.
    void SetUp() override { ASSERT_TRUE(server.ready()) << server.log().toStdString(); }

    // Calls a method that takes one packet; 0 means it was saved. lastMessage is shared by all
    // calls, so read it before the next save.
    qint64 save(const char* method, const QCborValue& packet)
    {
        return zd::test::resultOf(server, u8(method), {packet}, lastMessage);
    }
    void exec(const char* sql) { zd::test::execOrFail(server, u8(sql)); }
    // Queries often join several columns with '|' to check them in one comparison. A null part
    // makes the whole joined text null in SQL, so such a check also shows that each column was
    // filled.
    QString text(const char* sql) { return zd::test::scalarOf(server, u8(sql)).toString(); }
    int number(const char* sql) { return zd::test::scalarOf(server, u8(sql)).toInt(); }

    // Branch "02" and its operator "小王", logged in on the connection in place of "admin".
    void logInAtBranch02()
    {
        // The steps depend on each other: the branch comes first, then an operator who belongs to
        // it, then the login as that operator.
        ASSERT_EQ(save("Update_Chain", chainPacket(0, "02", "东店")), 0) << lastMessage.toStdString();
        const DataPacket p =
            zd::test::newOperatorPacket(u8("小王"), u8(""), u8("02"), u8("东店"), QStringList(6, QString()));
        ASSERT_EQ(save("Update_Users", p.toCbor()), 0) << lastMessage.toStdString();
        const zd::CallAnswer a = server.call(u8("czydl"), {u8("小王"), SqlServer::kUser, 0, u8("")});
        // An answer without an integer result becomes -1, which matches neither of the accepted
        // codes.
        const qint64 result = a.result.toInteger(-1);
        ASSERT_TRUE(result == zd::ResultCode::Ok || result == zd::ResultCode::AdmittedWithNotice)
            << a.params.at(0).toString().toStdString();
    }

    SqlServer server;
    QString lastMessage;
};

TEST_F(server_staff, AnEmployeeBelongsToTheSessionsBranchAndHisNameIsHisOwn)
{
    // The packet has blanks around code and name and claims branch "99". Code and name must be
    // stored trimmed, while the blanks in the remark stay.
    ASSERT_EQ(save("Update_Staff", staffPacket(0, " 00001 ", " 张三 ", "美容师", "99")), 0)
        << lastMessage.toStdString();
    EXPECT_EQ(
        text("select Staff_Name+'|'+Staff_Name_Code+'|'+Chain_ID+'|'+Chain_Name+'|'+Staff_bz from Staff "
             "where Staff_ID='00001'"),
        u8("张三|zs|01|总店| 备注 "))
        << "the branch is the operator's, whatever the packet says";

    // From here on the session acts for branch 02. The "01" in the next packet must be stored as
    // 02, and employee 00001 now belongs to another branch, which the refusals below need.
    logInAtBranch02();
    ASSERT_EQ(save("Update_Staff", staffPacket(0, "00002", "李四", "美容师", "01")), 0)
        << lastMessage.toStdString();
    EXPECT_EQ(text("select Chain_ID+'|'+Chain_Name from Staff where Staff_ID='00002'"), u8("02|东店"));

    struct Case
    {
        const char* what;
        QCborValue packet;
        const char* message;
    };
    // The name and category cases use the free code 00003, so the code cannot be the cause of the
    // refusal. Code 00001 shows both sides of the branch rule: adding it again fails because codes
    // are unique across branches, and changing it fails as not existing because it belongs to
    // branch 01.
    const Case refusals[] = {
        {"a name of another branch's employee", staffPacket(0, "00003", "张三"), "已被其他员工使用"},
        {"the same name spelt otherwise", staffPacket(1, "00002", " 张三 "), "已被其他员工使用"},
        {"a change of another branch's employee", staffPacket(1, "00001", "张三丰"), "不存在"},
        {"a code that exists in another branch", staffPacket(0, "00001", "王五"), "已存在"},
        {"an empty name", staffPacket(0, "00003", "  "), "员工名称不能为空"},
        {"an empty category", staffPacket(0, "00003", "王五", " "), "员工类别不能为空"},
        {"an empty code", staffPacket(0, " ", "王五"), "编号不能为空"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(save("Update_Staff", c.packet), 0);
        EXPECT_TRUE(lastMessage.contains(u8(c.message))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
    }
}

TEST_F(server_staff, ARenameFollowsIntoCommissionAndMembersButNotIntoBillLines)
{
    // 张三 is the beginning of 张三丰, and both names are placed in Staff, StaffTC and Member. A rename
    // that matched part of a name would also alter the second person's rows.
    exec("insert into Staff(Staff_ID,Staff_Name,Staff_LB,Chain_ID,Chain_Name) "
         "values('00001','张三','美容师','01','总店')");
    exec("insert into Staff(Staff_ID,Staff_Name,Staff_LB,Chain_ID,Chain_Name) "
         "values('00002','张三丰','美容师','01','总店')");
    exec("insert into StaffTC(Staff_name,tcje,DJ_ID) values('张三',5,'d1')");
    exec("insert into StaffTC(Staff_name,tcje,DJ_ID) values('张三丰',7,'d1')");
    exec("insert into Member(Member_ID,Member_Name,Member_Staff) values('m1','甲','张三')");
    exec("insert into Member(Member_ID,Member_Name,Member_Staff) values('m2','乙','张三丰')");
    exec("insert into Member_Consumption(Consumption_id,T_ID,tcyg) values('d1','s1','张三')");
    // Old_Name is the client's word; the stored name is what follows.
    ASSERT_EQ(save("Update_Staff", staffPacket(1, "00001", "张珊", "美容师", "01", "别人")), 0)
        << lastMessage.toStdString();
    // The row was inserted without Staff_Name_Code, so "zs" can only have been written by the
    // save.
    EXPECT_EQ(text("select Staff_Name+'|'+Staff_Name_Code from Staff where Staff_ID='00001'"), u8("张珊|zs"));
    // The amounts 5 and 7 tell the two commission rows apart: the first must carry the new name,
    // the second must be untouched.
    EXPECT_EQ(number("select count(*) from StaffTC where Staff_name='张珊' and tcje=5"), 1);
    EXPECT_EQ(number("select count(*) from StaffTC where Staff_name='张三丰' and tcje=7"), 1);
    EXPECT_EQ(text("select Member_Staff from Member where Member_ID='m1'"), u8("张珊"));
    EXPECT_EQ(text("select Member_Staff from Member where Member_ID='m2'"), u8("张三丰"));
    EXPECT_EQ(text("select tcyg from Member_Consumption"), u8("张三")) << "a printed bill keeps its text";
}

TEST_F(server_staff, TheCategoryLogDeletesAndUpdatesByTheLoadedIdThenInserts)
{
    // The ids follow the order of insertion, 1 to 4, and the edit below relies on that. The
    // temporary string lives until the end of the statement, so the pointer from c_str stays valid
    // during the call.
    for (const char* name : {"美容师", "学徒", "店长", "前台"})
        exec(("insert into Staff_LB(Staff_LB) values('" + std::string(name) + "')").c_str());
    // The employee is in branch 02 while the session is at 01, so the check below shows that a
    // category rename crosses branches.
    exec("insert into Staff(Staff_ID,Staff_Name,Staff_LB,Chain_ID) values('00001','张三','学徒','02')");
    exec("insert into Deduct_Program(T_ID,zt,Staff_Lb,Deduct_Type) values('s1',0,'学徒',1)");

    // 店长 deleted and its name taken by 前台 in the same save; 学徒 renamed; two added.
    CategoryEdit edit;
    // Pairs of id and name as a dialog would have loaded them. deleted and renamed refer to
    // positions in this list, counted from 0: position 2 is id 3 (店长), position 1 is id 2 (学徒) and
    // position 3 is id 4 (前台).
    edit.loaded = {{1, "美容师"}, {2, "学徒"}, {3, "店长"}, {4, "前台"}};
    edit.deleted = {2};
    edit.renamed = {{1, " 助理 "}, {3, "店长"}};
    edit.added = {u8("技师"), u8(" 顾问 ")};
    ASSERT_EQ(save("Update_Staff_Lb", edit.packet()), 0) << lastMessage.toStdString();
    QStringList rows;
    const zd::test::SqlAnswer a = server.query(u8("select id,Staff_LB from Staff_LB order by id"));
    for (const PacketRow& r : a.packet.rows)
        rows << r.at(0).toString() + u'|' + r.at(1).toString();
    // Id 3 is gone and id 4 has taken over its name, which needs the delete to run before the
    // update, since a name in use is refused. The added names get ids 5 and 6, stored without
    // their blanks.
    EXPECT_EQ(rows, QStringList({"1|美容师", u8("2|助理"), u8("4|店长"), u8("5|技师"), u8("6|顾问")}));
    EXPECT_EQ(text("select Staff_LB from Staff"), u8("助理")) << "employees of every branch follow";
    EXPECT_EQ(text("select Staff_Lb from Deduct_Program"), u8("学徒"))
        << "a program names the category it was set for: the renamed one no longer matches";

    struct Case
    {
        const char* what;
        // Filled in the order loaded, renamed, deleted, added.
        CategoryEdit edit;
        const char* message;
    };
    // These cases start from the state just saved, where id 2 is 助理 and an employee has it. In the
    // second case the rename of id 1 is valid and comes before the failing insert, so a save that
    // kept part of the log would leave 美发师 behind. Id 99 was never in the table and plays the
    // deleted row.
    const Case refusals[] = {
        {"a category an employee has, though the dialog renamed it first",
         {{{2, "助理"}}, {{0, "别名"}}, {0}, {}},
         "该类别有员工在使用"},
        {"an insert of a name that exists, after good rows",
         {{{1, "美容师"}}, {{0, "美发师"}}, {}, {u8("店长")}},
         "已存在"},
        {"a rename to a name another row has",
         {{{1, "美容师"}, {4, "店长"}}, {{0, "店长"}}, {}, {}},
         "已存在"},
        {"an empty name", {{}, {}, {}, {u8("  ")}}, "类别名称不能为空"},
        {"a rename of a row deleted meanwhile", {{{99, "旧"}}, {{0, "新"}}, {}, {}}, "不存在"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(save("Update_Staff_Lb", c.edit.packet()), 0);
        EXPECT_TRUE(lastMessage.contains(u8(c.message))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing of the log is left";
    }
}

TEST_F(server_staff, ABranchRenameFollowsIntoOperatorsAndStaff)
{
    ASSERT_EQ(save("Update_Chain", chainPacket(0, " 03 ", " 西店 ")), 0) << lastMessage.toStdString();
    EXPECT_EQ(text("select Chain_Name+'|'+Chain_Tel from Chain where Chain_ID='03'"), u8("西店|123"));
    exec("insert into Staff(Staff_ID,Staff_Name,Chain_ID,Chain_Name) values('00001','张三','03','西店')");
    exec("insert into Staff(Staff_ID,Staff_Name,Chain_ID,Chain_Name) values('00002','李四','01','总店')");
    // Staff and Users hold their own copy of the branch name, so a rename has to update the copies
    // that belong to this code and leave employees of other branches alone.
    ASSERT_EQ(save("Update_Chain", chainPacket(1, "03", "西湖店")), 0) << lastMessage.toStdString();
    EXPECT_EQ(text("select Staff_Name from Staff where Chain_Name='西湖店'"), u8("张三"));
    EXPECT_EQ(text("select Chain_Name from Staff where Staff_ID='00002'"), u8("总店"));
    ASSERT_EQ(save("Update_Chain", chainPacket(1, "01", "总部")), 0) << lastMessage.toStdString();
    EXPECT_EQ(text("select Chain_Name from Users where U_Name='admin'"), u8("总部"));

    EXPECT_NE(save("Update_Chain", chainPacket(0, "03", "又一店")), 0);
    EXPECT_TRUE(lastMessage.contains(u8("分店编号“03”已存在"))) << lastMessage.toStdString();
    EXPECT_NE(save("Update_Chain", chainPacket(1, "04", "无")), 0);
    EXPECT_NE(save("Update_Chain", chainPacket(0, "05", " ")), 0);
    EXPECT_TRUE(lastMessage.contains(u8("分店名称不能为空"))) << lastMessage.toStdString();
    // The two are 01 and 03: the renames changed rows in place, and none of the three refused
    // saves added one.
    EXPECT_EQ(number("select count(*) from Chain"), 2);
}

} // namespace
