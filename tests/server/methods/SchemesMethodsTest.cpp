/*
 * Sends promotion and commission schemes to a test server through Update_Promotions and
 * Update_Deduct_Program and checks what they leave behind. A scheme goes in as a head plus rows,
 * one row per card type or staff category. Promotions are judged by the price the desk then gets
 * and by their stored rows, commissions by their stored rows, and refused schemes by their message
 * and an unchanged dump. The steps of a table run in order against one server, so a later step
 * also meets what earlier ones saved.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "tests/fixtures/MasterdataPackets.h"

#include <QDate>
#include <gtest/gtest.h>

using zd::Currency;
using zd::DataPacket;
using zd::FieldType;
using zd::PacketRow;
using zd::test::commissionHeader;
using zd::test::commissionRows;
using zd::test::promotionHeader;
using zd::test::promotionRows;
using zd::test::SqlServer;

namespace {

// Seeds a small shop and wraps the calls the tests share. gtest builds the fixture anew for each
// test, and the server member with it, so the tests do not depend on their order.
class server_schemes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no scheme is sent to a
        // server that did not start.
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        // These figures tell the sources of a price apart. 金卡 takes 0.9 on services and 0.8 on
        // products, 银卡 1 on both, so S1 without a promotion costs 90 or 100. S1 and S2 share
        // category 00000002 while S3 sits in its parent 00000001, which shows how far a category
        // scope reaches.
        const char* rows[] = {
            "insert into Services_Lb (Father_Num,Child_Num,NoteName,Services_Lb) values "
            "('00000001','00000002','面部','00000002')",
            "insert into Services (S_ID,S_Name,S_Price,S_ZT,Services_Lb) values "
            "('S1','面部护理',100,0,'00000002')",
            "insert into Services (S_ID,S_Name,S_Price,S_ZT,Services_Lb) values "
            "('S2','眼部护理',80,0,'00000002')",
            "insert into Services (S_ID,S_Name,S_Price,S_ZT,Services_Lb) values "
            "('S3','肩颈按摩',60,0,'00000001')",
            "insert into Product (P_ID,P_Name,P_S_Price,P_ZT,Product_Lb) values "
            "('P1','洁面乳',50,0,'00000001')",
            "insert into Package (Package_ID,Package_Name,Package_Price,Package_zt) values "
            "('T1','补水套餐',500,0)",
            "insert into Card_Type (id,Card_Name,Card_Price,Services_DZL,Product_DZL) values "
            "('01','金卡',1000,0.9,0.8)",
            "insert into Card_Type (id,Card_Name,Card_Price,Services_DZL,Product_DZL) values "
            "('02','银卡',300,1,1)",
            "insert into Staff_LB (Staff_LB) values ('美容师')",
            "insert into Staff_LB (Staff_LB) values ('顾问')",
        };
        for (const char* sql : rows)
            zd::test::execOrFail(server, u8(sql));
    }

    // Returns the method's result, 0 for success. The member message is handed over to take the
    // answer's text, so a test has to look at it before the next call.
    qint64 call(const char* method, const QCborValue& head, const QCborValue& rows)
    {
        return zd::test::resultOf(server, u8(method), {head, rows}, message);
    }
    // Gives the first column of each row as text, in the query's order. Queries that need several
    // values join them with '/' in SQL, so that one string stands for a row.
    QStringList column(const char* sql)
    {
        const zd::test::SqlAnswer a = server.query(u8(sql));
        // ASSERT cannot be used in a function that returns a value, so a failed query is recorded
        // here and the rows that came back, if any, are still returned.
        EXPECT_EQ(a.code, 0) << a.message.toStdString();
        QStringList out;
        for (const PacketRow& row : a.packet.rows)
            out << row.value(0).toString();
        return out;
    }
    // The member price the desk gets: price|rate|promotion text.
    QString price(const char* method, const char* card, const char* item, const char* day)
    {
        // The message takes index 0 of the answer's params, so the seven values sent belong at 1
        // to 7. The last three, sent as 0, 1 and 无, are the places where price, rate and promotion
        // text are read back.
        const zd::CallAnswer a = server.call(
            u8(method), {u8(card), u8(item), u8(day), qint64(1), qint64(0), Currency(1).raw(), u8("无")});
        // A missing or non-integer result becomes -1 and counts as a failure. The message is
        // returned in place of a price, so the caller's comparison fails and shows the reason.
        if (a.result.toInteger(-1) != 0)
            return a.params.at(0).toString();
        return Currency::fromRaw(a.params.at(5).toInteger()).format2() + u'|' +
               Currency::fromRaw(a.params.at(6).toInteger()).format2() + u'|' + a.params.at(7).toString();
    }

    SqlServer server;
    // Text of the last answer got through call(); price() and column() leave it alone.
    QString message;
};

TEST_F(server_schemes, APromotionSaveChangesThePriceTheDeskGets)
{
    struct Step
    {
        const char* what;
        QCborValue head;
        QCborValue rows;
        // One question to the desk, with expected in the form price() returns. The card is given
        // by name here, while the scheme rows give it by id: 金卡 is 01 and 银卡 is 02.
        struct Read
        {
            const char* method;
            const char* card;
            const char* item;
            const char* day;
            const char* expected;
        };
        QList<Read> reads;
    };
    // Traced through the seed: 0.8 on S1 gives 100*0.8=80, without the card's 0.9 on top, while S2
    // stays at 80*0.9=72. Both end dates count as inside. A 不优惠 row is still a promotion: it gives
    // 金卡 the full 100, not 90, and its leftover 68 is ignored. The category scope reaches S2
    // (80*0.5=40) but not S3 (60*0.9=54). 银卡 has no row in that last save, so its text goes from
    // 不优惠 back to 无.
    const Step steps[] = {
        {"a unified factor for every card type",
         promotionHeader(0, 1, "S1", false, {"", 1, 0.8, 80, "按折扣率优惠，折扣率为0.8折"}),
         promotionRows({}),
         {{"Select_ServicesMoney", "金卡", "S1", "2024-05-15", "80.00|0.80|按折扣率优惠，折扣率为0.8折"},
          {"Select_ServicesMoney", "银卡", "S1", "2024-05-15", "80.00|0.80|按折扣率优惠，折扣率为0.8折"},
          {"Select_ServicesMoney", "金卡", "S2", "2024-05-15", "72.00|0.90|无"}}},
        {"a fixed price per card type, within its dates",
         promotionHeader(0, 1, "S1", true, {"", 0, 1, 100, "不优惠"}, "2024-05-01", "2024-05-31"),
         promotionRows({{"01", 2, 1, 68, "按固定售价优惠，优惠售价为68元"}, {"02", 0, 1, 100, "不优惠"}}),
         {{"Select_ServicesMoney", "金卡", "S1", "2024-04-30", "90.00|0.90|无"},
          {"Select_ServicesMoney", "金卡", "S1", "2024-05-01", "68.00|1.00|按固定售价优惠，优惠售价为68元"},
          {"Select_ServicesMoney", "金卡", "S1", "2024-05-31", "68.00|1.00|按固定售价优惠，优惠售价为68元"},
          {"Select_ServicesMoney", "金卡", "S1", "2024-06-01", "90.00|0.90|无"},
          {"Select_ServicesMoney", "银卡", "S1", "2024-05-15", "100.00|1.00|不优惠"}}},
        // The editor keeps the former price and text in a row switched back to no discount.
        {"a row switched to no discount after a discount",
         promotionHeader(0, 1, "S1", true, {"", 0, 1, 100, "不优惠"}),
         promotionRows({{"01", 0, 1, 68, "按固定售价优惠，优惠售价为68元"}, {"02", 0, 1, 0, "不优惠"}}),
         {{"Select_ServicesMoney", "金卡", "S1", "2024-05-15", "100.00|1.00|不优惠"},
          {"Select_ServicesMoney", "银卡", "S1", "2024-05-15", "100.00|1.00|不优惠"}}},
        {"a product's fixed price above its list price",
         promotionHeader(0, 2, "P1", false, {"", 2, 1, 55, "按固定售价优惠，优惠售价为55元"}),
         promotionRows({}),
         {{"Select_ProductMoney", "金卡", "P1", "2024-05-15", "55.00|1.00|按固定售价优惠，优惠售价为55元"}}},
        {"every service of the category, each on its own price",
         promotionHeader(2, 1, "S1", true, {"", 0, 1, 100, "不优惠"}),
         promotionRows({{"01", 1, 0.5, 50, "按折扣率优惠，折扣率为0.5折"}}),
         {{"Select_ServicesMoney", "金卡", "S2", "2024-05-15", "40.00|0.50|按折扣率优惠，折扣率为0.5折"},
          {"Select_ServicesMoney", "金卡", "S3", "2024-05-15", "54.00|0.90|无"},
          {"Select_ServicesMoney", "银卡", "S1", "2024-05-15", "100.00|1.00|无"}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // ASSERT ends the whole test here, since the reads below and the later steps build on the
        // state this save leaves.
        ASSERT_EQ(call("Update_Promotions", s.head, s.rows), 0) << message.toStdString();
        for (const Step::Read& r : s.reads)
            EXPECT_EQ(price(r.method, r.card, r.item, r.day), u8(r.expected))
                << r.card << " " << r.item << " " << r.day;
    }
    // The filter zt=1 keeps out the product promotion, which was saved under kind 2. C_Name is
    // filled although the scheme row names the card by id.
    EXPECT_EQ(
        column("select T_ID+'/'+C_ID+'/'+C_Name+'/'+cast(Promotions_Type as varchar(2)) from Promotions "
               "where zt=1 order by T_ID, C_ID"),
        (QStringList{u8("S1/01/金卡/1"), u8("S2/01/金卡/1")}))
        << "a re-save replaces an item's rows; the category scope leaves other categories alone";
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The two counts agree only if no row carries another day, and the check above has shown that
    // there are rows. The buffer behind qPrintable lasts to the end of the full expression, long
    // enough for column().
    EXPECT_EQ(
        column(qPrintable(QStringLiteral("select count(*) from Promotions where left(Promotions_RQ,10)='") +
                          today + QStringLiteral("'"))),
        column("select count(*) from Promotions"))
        << "every row carries the server's day of setting";
}

// Kind 3 is a package in a promotion, but a card type in a commission program, where a package is
// 4. The first header value is the scope: 0 for the item alone, 1 for every item of the kind, 2
// for the item's category.
TEST_F(server_schemes, APackageSchemeCoversEveryPackageButHasNoCategoryScope)
{
    zd::test::execOrFail(server, u8("insert into Package (Package_ID,Package_Name,Package_Price,Package_zt) "
                                    "values ('T2','美白套餐',800,0)"));
    ASSERT_EQ(call("Update_Promotions", promotionHeader(1, 3, "T1", false, {"", 1, 0.9, 450, "九折"}),
                   promotionRows({})),
              0)
        << message.toStdString();
    // Two packages times two card types make four rows. The head carries 450, which is 500*0.9 for
    // T1; T2 must get 800*0.9=720, so the amount is worked out per item and not copied. The inner
    // cast to int drops the decimals.
    EXPECT_EQ(column("select T_ID+'/'+C_ID+'/'+cast(cast(Promotions_Money as int) as varchar(10)) from "
                     "Promotions order by T_ID, C_ID"),
              (QStringList{"T1/01/450", "T1/02/450", "T2/01/720", "T2/02/720"}));
    EXPECT_NE(call("Update_Promotions", promotionHeader(2, 3, "T1", false, {"", 0, 1, 500, "不优惠"}),
                   promotionRows({})),
              0);
    EXPECT_TRUE(message.contains(u8("Save_zt"))) << message.toStdString();
}

TEST_F(server_schemes, RefusedSchemesWriteNothing)
{
    // Rows for S1 are saved first because several refused schemes below aim at S1. A save that
    // cleared the old rows before it refused would then change the dump; with no promotions
    // stored, that would go unnoticed.
    ASSERT_EQ(call("Update_Promotions", promotionHeader(0, 1, "S1", false, {"", 2, 1, 70, "七十"}),
                   promotionRows({})),
              0)
        << message.toStdString();
    struct SchemeCase
    {
        const char* what;
        const char* method;
        QCborValue head;
        QCborValue rows;
        // A fragment of the message, enough to tell that the scheme was refused for the reason
        // under test and not for another one.
        const char* refusal;
    };
    // The factor 1.001 lies just above the limit of 1, and 第1行 shows that rows are counted from 1.
    // Card type 09, item S9 and staff category 学徒 do not occur in the seed. The last case uses
    // commission kind 3, so its 09 is looked up as a card type.
    const SchemeCase cases[] = {
        {"a factor above 1", "Update_Promotions",
         promotionHeader(0, 1, "S1", false, {"", 1, 1.001, 100, "x"}), promotionRows({}), "折扣率"},
        {"a per-card factor above 1", "Update_Promotions",
         promotionHeader(0, 1, "S1", true, {"", 0, 1, 100, "x"}), promotionRows({{"01", 1, 1.5, 150, "x"}}),
         "第1行按折扣率优惠"},
        {"a card type that is gone", "Update_Promotions",
         promotionHeader(0, 1, "S1", true, {"", 0, 1, 100, "x"}), promotionRows({{"09", 0, 1, 100, "x"}}),
         "会员卡类型“09”不存在"},
        {"an unknown item", "Update_Promotions", promotionHeader(0, 1, "S9", false, {"", 0, 1, 100, "x"}),
         promotionRows({}), "该服务项目不存在"},
        {"a commission program for a promotion's kind 5", "Update_Deduct_Program",
         commissionHeader(false, 5, "S1", false, {"", 0, 0, 0, "不提成"}), commissionRows({}), "项目类型zt"},
        {"an unreadable date", "Update_Promotions",
         promotionHeader(0, 1, "S1", false, {"", 0, 1, 100, "x"}, "2024/05/01", "2024-05-31"),
         promotionRows({}), "格式有误"},
        {"dates the wrong way round", "Update_Promotions",
         promotionHeader(0, 1, "S1", false, {"", 0, 1, 100, "x"}, "2024-06-01", "2024-05-31"),
         promotionRows({}), "开始日期不能晚于结束日期"},
        {"a staff category that was renamed", "Update_Deduct_Program",
         commissionHeader(false, 1, "S1", true, {"", 0, 0, 0, "不提成"}),
         commissionRows({{"学徒", 1, 10, 10, "x"}}), "员工类别“学徒”不存在"},
        {"an unknown card type as an item", "Update_Deduct_Program",
         commissionHeader(false, 3, "09", false, {"", 0, 0, 0, "不提成"}), commissionRows({}),
         "会员卡类型不存在"},
    };
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken inside the loop, so that each case is compared with the state just before it and a
        // write by one case is not blamed on the next.
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(call(c.method, c.head, c.rows), 0);
        EXPECT_TRUE(message.contains(u8(c.refusal))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
    }
}

TEST_F(server_schemes, ACommissionSaveWritesOneRowPerItemAndCategory)
{
    struct Step
    {
        const char* what;
        QCborValue head;
        QCborValue rows;
        const char* query;
        QStringList expected;
    };
    // The last value is 0 for a unified scheme and 1 for one set per category. Money cast to text
    // has two decimals and the proportion does not, hence 12.5 beside 12.50.
    const char* const serviceRows =
        "select T_ID+'/'+Staff_Lb+'/'+cast(Deduct_Type as varchar(2))+'/'+"
        "cast(Deduct_Proportion as varchar(10))+'/'+cast(Deduct_Money as varchar(10))+'/'+"
        "cast(Deduct_zt as varchar(2)) from Deduct_Program where zt=1 order by T_ID, Staff_Lb";
    // A unified scheme spreads to one row per staff category; 12.5 percent of 100 is 12.50. Unlike
    // a promotion's factor, a percentage above 100 is accepted, and so is a negative amount. For
    // every service, 10 percent is taken of each price: 100, 80 and 60 give 10.00, 8.00 and 6.00.
    // 顾问 has no row in that save, so its S1 row from the step before must be gone.
    const Step steps[] = {
        {"a unified 12.5 percent",
         commissionHeader(false, 1, "S1", false, {"", 1, 12.5, 12.5, "按比例提成，提成比例12.5%"}),
         commissionRows({}),
         serviceRows,
         {u8("S1/美容师/1/12.5/12.50/0"), u8("S1/顾问/1/12.5/12.50/0")}},
        {"per category, above 100 percent and a negative amount",
         commissionHeader(false, 1, "S1", true, {"", 0, 0, 0, "不提成"}),
         commissionRows({{"美容师", 1, 150, 150, "按比例提成，提成比例150%"},
                         {"顾问", 2, 0, -5, "按固定金额提成，提成金额-5元"}}),
         serviceRows,
         {u8("S1/美容师/1/150/150.00/1"), u8("S1/顾问/2/0/-5.00/1")}},
        {"every service, each on its own price",
         commissionHeader(true, 1, "S1", true, {"", 0, 0, 0, "不提成"}),
         commissionRows({{"美容师", 1, 10, 10, "按比例提成，提成比例10%"}}),
         serviceRows,
         {u8("S1/美容师/1/10/10.00/1"), u8("S2/美容师/1/10/8.00/1"), u8("S3/美容师/1/10/6.00/1")}},
        {"no commission for a member card",
         commissionHeader(false, 3, "01", false, {"", 0, 0, 0, "不提成"}),
         commissionRows({}),
         "select T_ID+'/'+Staff_Lb+'/'+Deduct_bz from Deduct_Program where zt=3 order by Staff_Lb",
         {u8("01/美容师/不提成"), u8("01/顾问/不提成")}},
        {"a fixed amount on a package",
         commissionHeader(false, 4, "T1", false, {"", 2, 0, 30, "按固定金额提成，提成金额30元"}),
         commissionRows({}),
         "select T_ID+'/'+Staff_Lb+'/'+cast(Deduct_Money as varchar(10)) from Deduct_Program where zt=4 "
         "order by "
         "Staff_Lb",
         {u8("T1/美容师/30.00"), u8("T1/顾问/30.00")}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(call("Update_Deduct_Program", s.head, s.rows), 0) << message.toStdString();
        // Comparing whole lists makes a leftover or doubled row fail as much as a missing one; the
        // order by in each query fixes the order.
        EXPECT_EQ(column(s.query), s.expected);
    }
}

} // namespace
