/*
 * Tests saving and deleting products, including sets made of other products, through
 * Update_Product and Delete_Product. The fixture stores two plain products and a set of them; the
 * tests call update or remove and then read Product, the set's rows in Product_Tz, or a dump of
 * the data. Refusals are checked by their text in lastMessage and by equal dumps before and after
 * the call. The last test uses a second server without a login to show that both methods refuse to
 * work there.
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
using zd::test::ComponentRow;
using zd::test::componentRows;
using zd::test::productPacket;
using zd::test::SqlServer;

namespace {

// gtest builds a new fixture for each test, so changes to A1, A2 and T1 in one test do not reach
// another.
class server_products : public ::testing::Test
{
protected:
    // The starting point is the set T1 with one A1 and two A2. Later expectations rely on it: A1
    // can't be deleted and A2 can't become a set while T1 contains them.
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        // Two plain products and a set of them.
        for (const char* sql : {"insert into Product(P_ID,P_Name,P_S_Price) values('A1','洗面奶',50)",
                                "insert into Product(P_ID,P_Name,P_S_Price) values('A2','面霜',80)",
                                "insert into Product(P_ID,P_Name,P_S_Price,P_Set) values('T1','礼盒',120,1)",
                                "insert into Product_Tz(t_p_id,p_id,sl) values('T1','A1',1)",
                                "insert into Product_Tz(t_p_id,p_id,sl) values('T1','A2',2)"})
            exec(sql);
    }

    qint64 update(const QCborValue& product, const QCborValue& components)
    {
        return zd::test::resultOf(server, u8("Update_Product"), {product, components}, lastMessage);
    }
    // The default user and branch differ from the session's admin and 01 on purpose, so the log
    // check can tell which of them the server wrote down.
    qint64 remove(const char* code, const char* user = "someone", const char* branch = "99")
    {
        return zd::test::resultOf(server, u8("Delete_Product"), {u8(code), u8(user), u8(branch)},
                                  lastMessage);
    }
    void exec(const char* sql) { zd::test::execOrFail(server, u8(sql)); }
    QVariant scalar(const char* sql) { return zd::test::scalarOf(server, u8(sql)); }
    // Gives the stored components as one text sorted by code, for example "A1x0,A2x3", and an
    // empty text when there are none. The code goes into the SQL as it is, so it must not contain
    // a quote.
    QString components(const char* set)
    {
        const zd::test::SqlAnswer a =
            server.query(u8("select p_id+'x'+cast(sl as varchar(10)) from Product_Tz where t_p_id='") +
                         u8(set) + u8("' order by p_id"));
        QStringList out;
        for (const PacketRow& row : a.packet.rows)
            out << row.at(0).toString();
        return out.join(u',');
    }

    SqlServer server;
    QString lastMessage;
};

TEST_F(server_products, AProductIsStoredWithItsOwnFieldsAndKeepsTheServerOnes)
{
    // Code and name are sent with blanks around them and must be stored trimmed. The empty
    // component list suits a product that is not a set.
    ASSERT_EQ(update(productPacket(0, " 00001 ", " 爽肤水 "), componentRows({})), 0)
        << lastMessage.toStdString();
    // The second part is the pinyin initials of the name, sfs for 爽肤水, which the server fills in
    // on saving.
    EXPECT_EQ(scalar("select P_Name+'|'+P_Name_Code+'|'+P_Tm+'|'+P_Unit+'|'+P_Specification+'|'+P_BZ from "
                     "Product where P_ID='00001'")
                  .toString(),
              u8("爽肤水|sfs|690123|支|100ml|备注"));
    // Raw 201234 is 20.1234, so all four decimals of the purchase price must survive the save.
    EXPECT_EQ(scalar("select P_P_Price from Product where P_ID='00001'").value<zd::Currency>(),
              zd::Currency::fromRaw(201234));

    // Points and the latest purchase price are not the editor's.
    exec("update Product set P_Jfzt=1,P_Jf=7,ZJ_Price=19.5 where P_ID='00001'");
    // Flag 1 changes the existing row. The three columns set just above are not zero, so a save
    // that replaced the whole row would be noticed.
    ASSERT_EQ(update(productPacket(1, "00001", "爽肤水二代", false, 66), componentRows({})), 0)
        << lastMessage.toStdString();
    // The old values must still be there, while the name code follows the new name and becomes
    // sfsed.
    EXPECT_EQ(scalar("select cast(P_Jfzt as varchar(2))+'|'+cast(P_Jf as varchar(5))+'|'+cast(ZJ_Price as "
                     "varchar(10))+'|'+P_Name_Code from Product where P_ID='00001'")
                  .toString(),
              u8("1|7|19.50|sfsed"));
}

TEST_F(server_products, ASetTakesThePacketsComponentsAndLosesThemWhenNoLongerASet)
{
    // T1 starts with A1x1 and A2x2. The packet's rows take their place instead of being added to
    // them, and 0 is allowed as a quantity, while a negative one is refused in the next test.
    ASSERT_EQ(update(productPacket(1, "T1", "礼盒", true), componentRows({{"A2", 3}, {"A1", 0}})), 0)
        << lastMessage.toStdString();
    EXPECT_EQ(components("T1"), u8("A1x0,A2x3")) << "replaced, a quantity of 0 kept";

    // A new set and its components are stored by the same call, although T2 did not exist before.
    ASSERT_EQ(update(productPacket(0, "T2", "新礼盒", true), componentRows({{"A1", 2}})), 0)
        << lastMessage.toStdString();
    EXPECT_EQ(components("T2"), u8("A1x2"));

    // Unticked: the rows still travel, and the stored ones go.
    ASSERT_EQ(update(productPacket(1, "T1", "礼盒", false), componentRows({{"A2", 3}})), 0)
        << lastMessage.toStdString();
    EXPECT_EQ(components("T1"), u8(""));
    // Only the components are gone; the product row stays with its set mark cleared.
    EXPECT_EQ(scalar("select cast(P_Set as int) from Product where P_ID='T1'").toInt(), 0);
}

TEST_F(server_products, RefusedSavesLeaveEverythingAsItWas)
{
    struct Case
    {
        const char* what;
        QCborValue product;
        QCborValue components;
        const char* message; // part of Result_Str
    };
    // Codes are compared without regard to letter case: a1 clashes with A1, t1 counts as T1
    // itself, and A1 with a1 is a duplicate. Sets can't be nested from either side: T1 can't be a
    // component of T3, and A2 can't become a set while T1 contains it.
    const Case refusals[] = {
        {"a code that exists", productPacket(0, "A1", "别的"), componentRows({}), "产品编号“A1”已存在"},
        {"the code in other letters", productPacket(0, "a1", "别的"), componentRows({}), "已存在"},
        {"a change of a missing code", productPacket(1, "Z9", "无"), componentRows({}), "不存在"},
        {"an empty name", productPacket(0, "B1", "  "), componentRows({}), "产品名称不能为空"},
        {"a set in a set", productPacket(0, "T3", "大礼盒", true), componentRows({{"A1", 1}, {"T1", 1}}),
         "产品“T1”是套装产品"},
        {"a set holding itself", productPacket(1, "T1", "礼盒", true), componentRows({{"t1", 1}}),
         "不能包含产品本身"},
        {"a component of a set made a set", productPacket(1, "A2", "面霜", true), componentRows({{"A1", 1}}),
         "该产品是套装“T1”的组成产品"},
        {"a missing component", productPacket(1, "T1", "礼盒", true), componentRows({{"X9", 1}}),
         "“X9”不存在"},
        {"a component twice", productPacket(1, "T1", "礼盒", true), componentRows({{"A1", 1}, {"a1", 2}}),
         "重复"},
        {"a negative quantity", productPacket(1, "T1", "礼盒", true), componentRows({{"A1", -1}}),
         "不能小于0"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        // Taken inside the loop, so that each case is compared with the state just before it.
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_EQ(update(c.product, c.components), 1);
        EXPECT_TRUE(lastMessage.contains(u8(c.message))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
    }
    // Unticked, the rows are not looked at: a former component may stop being a set's part.
    EXPECT_EQ(update(productPacket(1, "A2", "面霜", false), componentRows({{"T1", 1}})), 0)
        << lastMessage.toStdString();
}

TEST_F(server_products, EachUseRefusesTheDeleteAndLeavesEverythingAsItWas)
{
    // A null use means that no row has to be added first: A1 is already held by T1, and Q7 does
    // not exist at all.
    struct Case
    {
        const char* what;
        const char* code;
        const char* use; // the row that holds the product
        const char* message;
    };
    // Each row is a small case of a use that blocks the delete: 1 of 3 left in a member's package,
    // half a unit of stock in another branch, a movement with quantity 0. Bill lines block it with
    // zt 2 and with zt 4, the product sold by itself and the one taken from a package.
    const Case cases[] = {
        {"a component of a set", "A1", nullptr, "该产品是套装“T1”的组成产品，不能删除！"},
        {"a package item", "P1",
         "insert into Package_MX(Package_id,s_id,Package_cs,Package_lx) values('TC01','P1',2,1)",
         "该产品已加入套餐“TC01”，不能删除！"},
        {"a member's package with quantity left", "P1",
         "insert into Member_Package(Member_ID,S_id,Package_CS,Package_SYCS,Package_lx) "
         "values('m1','P1',3,1,1)",
         "该产品在会员套餐中还有剩余数量，不能删除！"},
        {"a product line of a bill", "P1",
         "insert into Member_Consumption(Consumption_id,T_ID,T_Name,sl,zt) values('B1','P1','产品',1,2)",
         "该产品已经在使用，不能删除！"},
        {"a package product line of a bill", "P1",
         "insert into Member_Consumption(Consumption_id,T_ID,T_Name,sl,zt) values('B1','P1','产品',1,4)",
         "该产品已经在使用，不能删除！"},
        {"stock", "P1", "insert into Stock(P_ID,Chain_ID,P_SL) values('P1','02',0.5)",
         "该产品还有库存，不能删除！"},
        {"a stock movement", "P1", "insert into StockChange(zt,p_id,sl,Chain_ID) values(1,'P1',0,'01')",
         "该产品已有库存变动记录，不能删除！"},
        {"a transfer", "P1",
         "insert into Stock_Exchange(p_id,Chain_ID_C,Chain_ID_R,sl) values('P1','01','02',1)",
         "该产品已有调拨记录，不能删除！"},
        {"nothing: the product is gone", "Q7", nullptr, "要删除的产品不存在，可能已被删除！"},
    };
    // P1 has no uses of its own, so the refusal in each case can only come from the row that case
    // inserts.
    exec("insert into Product(P_ID,P_Name) values('P1','精华')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.use)
            exec(c.use);
        // The dump comes after the case's own insert; taken earlier, it would differ even when the
        // delete wrote nothing.
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_EQ(remove(c.code), 1);
        // The whole text is compared, because it names the set or package that holds the product.
        EXPECT_EQ(lastMessage, u8(c.message));
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing deleted, no log line";
        // Removing the rows after each case keeps one use from hiding the next. Product_Tz is not
        // cleared, so the set T1 stays as it was.
        for (const char* clear :
             {"delete from Package_MX", "delete from Member_Package", "delete from Member_Consumption",
              "delete from Stock", "delete from StockChange", "delete from Stock_Exchange"})
            exec(clear);
    }
}

TEST_F(server_products, ADeleteTakesTheComponentsAndLogsTheSessionsOperator)
{
    // What does not hold the product: a service line of its code, a used-up member package, a
    // service package item, a stock row at 0.
    for (const char* sql :
         {"insert into Member_Consumption(Consumption_id,T_ID,T_Name,sl,zt) values('B1','T1','同号服务',1,1)",
          "insert into Member_Package(Member_ID,S_id,Package_CS,Package_SYCS,Package_lx) "
          "values('m1','T1',3,0,1)",
          "insert into Package_MX(Package_id,s_id,Package_cs,Package_lx) values('TC01','T1',2,0)",
          "insert into Stock(P_ID,Chain_ID,P_SL) values('T1','01',0)"})
        exec(sql);
    // Being a set does not block the delete. The components are held by the set, not the set by
    // its components.
    ASSERT_EQ(remove("T1"), 0) << lastMessage.toStdString();
    EXPECT_EQ(scalar("select count(*) from Product where P_ID='T1'").toInt(), 0);
    EXPECT_EQ(components("T1"), u8(""));
    EXPECT_EQ(scalar("select count(*) from Product").toInt(), 2) << "its components stay as products";
    // The entry holds the code and the name of the product. Since the name is part of it, the
    // server has to get it before the row is gone.
    EXPECT_EQ(scalar("select U_Name+'|'+nr+'|'+Chain_ID from Sys_Log").toString(),
              u8("admin|删除产品：T1;礼盒|01"))
        << "the session's operator and branch, not the call's";
    // 19 characters is the length of a date and time such as 2024-05-01 10:20:30.
    EXPECT_EQ(scalar("select len(rq) from Sys_Log").toInt(), 19);

    // Once the set is gone its parts are free.
    ASSERT_EQ(remove("A1"), 0) << lastMessage.toStdString();
}

TEST_F(server_products, BothMethodsNeedALoggedInOperator)
{
    // The second argument false gives a server without a logged-in operator. It is separate from
    // the fixture's server, so the fixture's products were not inserted there.
    SqlServer before({}, false);
    ASSERT_TRUE(before.ready());
    zd::CallAnswer a = before.call(u8("Update_Product"), {productPacket(0, "B1", "乙"), componentRows({})});
    EXPECT_EQ(a.result.toInteger(-1), 1);
    // Kept to compare with the answer of the delete: the same text from both methods shows that
    // the same login check refused them.
    const QString refusal = a.params.at(0).toString();
    EXPECT_FALSE(refusal.isEmpty());
    // A1 was not inserted on this server. If the product were looked up first, the answer would
    // say that it does not exist instead of repeating the login refusal.
    a = before.call(u8("Delete_Product"), {u8("A1"), u8("admin"), u8("01")});
    EXPECT_EQ(a.result.toInteger(-1), 1);
    EXPECT_EQ(a.params.at(0).toString(), refusal) << "refused before the product is looked for";
}

} // namespace
