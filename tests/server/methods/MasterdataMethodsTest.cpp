/*
 * Saves services and card types through the server's own methods and reads the tables back with
 * SQL to see what was stored. save() runs a method and keeps its message, exec() changes rows
 * directly and scalar() reads a single value. Refusals come from case tables: the database is
 * dumped before the call and compared after it, so a refusal that still wrote something fails.
 * Cases share one database and run in order, so rows saved earlier decide what later cases meet.
 */
#include "SqlServerSupport.h"
#include "tests/fixtures/MasterdataPackets.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"

#include <gtest/gtest.h>

using zd::DataPacket;
using zd::FieldType;
using zd::PacketRow;
using zd::test::cardTypePacket;
using zd::test::servicePacket;
using zd::test::SqlServer;

namespace {

// GoogleTest builds a new fixture object for every test, so neither the server object nor
// lastMessage carries over from one test to the next.
class server_masterdata : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running against a server that did not start.
    void SetUp() override { ASSERT_TRUE(server.ready()) << server.log().toStdString(); }

    // The result; Result_Str into lastMessage.
    qint64 save(const char* method, const QCborValue& packet)
    {
        // The packet is the method's only parameter. lastMessage belongs to the latest save, so
        // read it before calling again.
        return zd::test::resultOf(server, u8(method), {packet}, lastMessage);
    }
    void exec(const char* sql) { zd::test::execOrFail(server, u8(sql)); }
    QVariant scalar(const char* sql) { return zd::test::scalarOf(server, u8(sql)); }

    SqlServer server;
    QString lastMessage;
};

TEST_F(server_masterdata, AServiceIsAddedOnceAndChangedByItsCode)
{
    // The spaces around the code and the name are deliberate: the queries below find the row under
    // the bare '00007' and expect a bare name.
    ASSERT_EQ(save("Update_Services", servicePacket(0, " 00007 ", " 深层补水 ")), 0)
        << lastMessage.toStdString();
    // Joining the columns checks them in one query. The name code is the first pinyin letter of
    // each character: 深层补水 (shen ceng bu shui) gives scbs.
    EXPECT_EQ(
        scalar("select S_Name+'|'+S_Name_Code+'|'+Services_Lb from Services where S_ID='00007'").toString(),
        u8("深层补水|scbs|00000001"));
    EXPECT_EQ(scalar("select S_Price from Services where S_ID='00007'").value<zd::Currency>(),
              zd::Currency::fromRaw(985000));
    EXPECT_EQ(scalar("select S_Time+S_HF+S_Hlzq from Services where S_ID='00007'").toInt(), 97);

    struct Case
    {
        const char* what;
        QCborValue packet;
        const char* message; // part of Result_Str
    };
    // Order matters: "A1" is stored by the second case, and only then can "a1" be refused as the
    // same code. A null message marks a case that must succeed.
    const Case refusals[] = {
        {"a code that exists", servicePacket(0, "00007", "别的项目"), "服务项目编号“00007”已存在"},
        {"a code in another case of letters", servicePacket(0, "A1", "甲"), nullptr},
        {"the same code spelt otherwise", servicePacket(0, "a1", "乙"), "已存在"},
        {"a change of a code that has no row", servicePacket(1, "00099", "无"), "不存在"},
        {"an empty code", servicePacket(0, "  ", "空"), "编号不能为空"},
        {"an empty name", servicePacket(0, "00008", " "), "名称不能为空"},
        {"a state that is neither", servicePacket(2, "00008", "丙"), "zt"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        // The dump is taken anew for each case, because the "A1" case changes the database.
        const QByteArray before = zd::test::dumpThroughQueries(server);
        const qint64 result = save("Update_Services", c.packet);
        if (!c.message) {
            EXPECT_EQ(result, 0) << lastMessage.toStdString();
            continue;
        }
        EXPECT_NE(result, 0);
        EXPECT_TRUE(lastMessage.contains(u8(c.message))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
    }

    // The leading 1 asks for a change where 0 asks for an add. The name code has to follow the new
    // name, so 补水 gives bs.
    ASSERT_EQ(save("Update_Services", servicePacket(1, "00007", "补水", 120)), 0)
        << lastMessage.toStdString();
    EXPECT_EQ(scalar("select S_Name+'|'+S_Name_Code from Services where S_ID='00007'").toString(),
              u8("补水|bs"));
    // Two rows are left: 00007, changed in place, and A1 from the case table.
    EXPECT_EQ(scalar("select count(*) from Services").toInt(), 2);
}

TEST_F(server_masterdata, AChangeKeepsThePerItemPointsTheEditorSendsEmpty)
{
    ASSERT_EQ(save("Update_Services", servicePacket(0, "00001", "洁面")), 0);
    // Two columns are folded into one number: the flag counts 1000 and the points are added. Flag
    // 1 with 15 points gives 1015, and a new service gives 0.
    EXPECT_EQ(scalar("select cast(S_Jfzt as int)*1000+S_Jf from Services where S_ID='00001'").toInt(), 0);
    // The points are set by direct SQL so that the next save, which sends none, has something to
    // lose.
    exec("update Services set S_Jfzt=1,S_Jf=15 where S_ID='00001'");
    ASSERT_EQ(save("Update_Services", servicePacket(1, "00001", "洁面", 60)), 0);
    EXPECT_EQ(scalar("select cast(S_Jfzt as int)*1000+S_Jf from Services where S_ID='00001'").toInt(), 1015);
    // Points that are sent are written.
    ASSERT_EQ(save("Update_Services", servicePacket(1, "00001", "洁面", 60, false, qint64(3))), 0);
    // A result of 3 means flag 0 and 3 points, so both values set above were overwritten.
    EXPECT_EQ(scalar("select cast(S_Jfzt as int)*1000+S_Jf from Services where S_ID='00001'").toInt(), 3);
}

TEST_F(server_masterdata, ACardTypeRenameFollowsIntoMembersAndPromotions)
{
    ASSERT_EQ(save("Update_Card_type", cardTypePacket(0, "00001", "金卡")), 0) << lastMessage.toStdString();
    ASSERT_EQ(save("Update_Card_type", cardTypePacket(0, "00002", "银卡")), 0);
    EXPECT_EQ(scalar("select Card_Name_Code from Card_Type where id='00001'").toString(), u8("jk"));
    exec("insert into Member(Member_ID,Member_Name,Member_Card_Type,Member_zt) values('m1','甲','金卡',1)");
    exec("insert into Member(Member_ID,Member_Name,Member_Card_Type) values('m2','乙','银卡')");
    // The promotion holds both the card type's code and its name; the name copy is what the rename
    // must bring up to date.
    exec("insert into Promotions(T_ID,zt,C_ID,C_Name) values('S1',1,'00001','金卡')");

    // Card_Name_Old is not believed: the stored name is the old one.
    ASSERT_EQ(save("Update_Card_type", cardTypePacket(1, "00001", "钻石卡", 0.5, 0.6, "银卡")), 0)
        << lastMessage.toStdString();
    // m1 held the stored name 金卡 and moves. m2 holds 银卡, the false old name in the packet, and
    // would move too if the server went by that.
    EXPECT_EQ(scalar("select Member_Card_Type from Member where Member_ID='m1'").toString(), u8("钻石卡"));
    EXPECT_EQ(scalar("select Member_Card_Type from Member where Member_ID='m2'").toString(), u8("银卡"));
    EXPECT_EQ(scalar("select C_Name from Promotions").toString(), u8("钻石卡"));
    EXPECT_EQ(
        scalar("select Card_Name_Code+'|'+cast(Services_DZL as varchar(10)) from Card_Type where id='00001'")
            .toString(),
        u8("zsk|0.5"));

    struct Case
    {
        const char* what;
        QCborValue packet;
        const char* message;
    };
    // By now 00001 is called 钻石卡 and 00002 is called 银卡, which is why those two names count as
    // taken.
    const Case refusals[] = {
        {"a name another type has", cardTypePacket(1, "00001", "银卡"), "已被其他会员卡类型使用"},
        {"a new type with a taken name", cardTypePacket(0, "00003", "钻石卡"), "已被其他会员卡类型使用"},
        {"a negative service factor", cardTypePacket(1, "00001", "钻石卡", -0.1), "服务折扣不能小于0"},
        {"a negative product factor", cardTypePacket(0, "00003", "铜卡", 1, -1), "产品折扣不能小于0"},
        {"a factor above 1", cardTypePacket(0, "00003", "铜卡", 1.001), "服务折扣不能大于1"},
        {"a code that exists", cardTypePacket(0, "00002", "铜卡"), "已存在"},
        {"a change of a missing code", cardTypePacket(1, "00009", "铜卡"), "不存在"},
    };
    // Code 00003 is refused several times in this loop and so must still be free for the add after
    // it.
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(save("Update_Card_type", c.packet), 0);
        EXPECT_TRUE(lastMessage.contains(u8(c.message))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
    }
    // Both ends of the factor's range are taken.
    EXPECT_EQ(save("Update_Card_type", cardTypePacket(0, "00003", "铜卡", 0, 1)), 0)
        << lastMessage.toStdString();
}

TEST_F(server_masterdata, TheEditorsNeedALoggedInOperator)
{
    // This second server is started without a login; the fixture's own server plays no part in the
    // test.
    SqlServer before({}, false);
    ASSERT_TRUE(before.ready());
    for (const char* method : {"Update_Services", "Update_Card_type"}) {
        SCOPED_TRACE(method);
        // Each method gets a packet of its own kind with ordinary values, so that the absent login
        // is the reason for the refusal.
        const zd::CallAnswer a = before.call(u8(method), {QByteArray(method) == "Update_Services"
                                                              ? servicePacket(0, "00001", "洁面")
                                                              : cardTypePacket(0, "00001", "金卡")});
        // The default of -1 stands for an answer that holds no integer, so such an answer cannot
        // pass for the expected 1.
        EXPECT_EQ(a.result.toInteger(-1), 1);
        EXPECT_FALSE(a.params.at(0).toString().isEmpty());
    }
}

} // namespace
