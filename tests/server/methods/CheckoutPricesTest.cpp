/*
 * Checks what the server's price methods answer for a service or a product, given a card type
 * name, an item code and a day. The fixture seeds services, a product, card types and promotions.
 * A table of cases then goes through one loop that compares the result code, price, rate and
 * promotion text of each answer. The expected order is: a promotion in force on that day, then the
 * card type's factor, then the list price. A second test asks for a price on a connection set up
 * without a login and expects a refusal with no price.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"

#include <gtest/gtest.h>

using zd::Currency;
using zd::test::SqlServer;

namespace {

// Dereferences the parse result without a check, so the text must be a number that Currency::parse
// accepts. It is meant for the literals in the case table.
Currency priceMoney(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

struct PriceCase
{
    const char* method;
    const char* card;
    const char* item;
    const char* day;
    qint64 result;
    const char* price;
    const char* rate;
    const char* promotion; // Result_Str for a refusal
};

// gtest builds a new fixture object, and with it a new server member, for each test. A failed
// assertion in SetUp keeps the test body from running.
class server_checkout_prices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        // S1 carries one scheme of each type: a rate (100 x 0.7 = 70), a fixed price of 68 limited
        // to May 2024, and type 0, which leaves the price at 100. Empty dates leave a scheme open
        // on that side.
        const char* rows[] = {
            "insert into Services (S_ID, S_Name, S_Price, S_ZT) values ('S1', '面部护理', 100, 0)",
            "insert into Services (S_ID, S_Name, S_Price, S_ZT) values ('S2', '肩颈按摩', 80, 0)",
            "insert into Product (P_ID, P_Name, P_S_Price, P_ZT) values ('P1', '洁面乳', 50, 0)",
            "insert into Card_Type (id, Card_Name, Services_DZL, Product_DZL) values ('00001', '金卡', 0.8, "
            "0.9)",
            "insert into Card_Type (id, Card_Name, Services_DZL, Product_DZL) values ('00002', '银卡', 0.95, "
            "0.85)",
            "insert into Card_Type (id, Card_Name, Services_DZL, Product_DZL) values ('00003', '普卡', 1, 1)",
            "insert into Promotions (T_ID, zt, C_ID, C_Name, Promotions_Type, Promotions_dzl, "
            "Promotions_Money,"
            " Promotions_bz, Promotions_zt, Date_Begin, Date_End) values ('S1', 1, '00001', '金卡', 1, 0.7, "
            "70,"
            " '按折扣率优惠，折扣率为0.7折', 1, '', '')",
            "insert into Promotions (T_ID, zt, C_ID, C_Name, Promotions_Type, Promotions_dzl, "
            "Promotions_Money,"
            " Promotions_bz, Promotions_zt, Date_Begin, Date_End) values ('S1', 1, '00002', '银卡', 2, 1, 68,"
            " '按固定售价优惠，优惠售价为68元', 1, '2024-05-01', '2024-05-31')",
            "insert into Promotions (T_ID, zt, C_ID, C_Name, Promotions_Type, Promotions_dzl, "
            "Promotions_Money,"
            " Promotions_bz, Promotions_zt, Date_Begin, Date_End) values ('S1', 1, '00003', '普卡', 0, 1, "
            "100,"
            " '不优惠', 1, '', '')",
            // A product scheme under a service's code: the service price does not take it.
            "insert into Promotions (T_ID, zt, C_ID, C_Name, Promotions_Type, Promotions_dzl, "
            "Promotions_Money,"
            " Promotions_bz, Promotions_zt, Date_Begin, Date_End) values ('S2', 2, '00001', '金卡', 2, 1, 1,"
            " '按固定售价优惠，优惠售价为1元', 1, '', '')",
            "insert into Promotions (T_ID, zt, C_ID, C_Name, Promotions_Type, Promotions_dzl, "
            "Promotions_Money,"
            " Promotions_bz, Promotions_zt, Date_Begin, Date_End) values ('P1', 2, '00002', '银卡', 1, 0.5, "
            "25,"
            " '按折扣率优惠，折扣率为0.5折', 1, '2024-01-01', '')",
        };
        for (const char* sql : rows) {
            const zd::test::SqlAnswer a = server.exec(u8(sql));
            ASSERT_EQ(a.code, 0) << sql << ": " << a.message.toStdString();
        }
    }

    SqlServer server;
};

TEST_F(server_checkout_prices, MemberPriceByPromotionThenCardTypeThenListPrice)
{
    // The 银卡 scheme on S1 holds on both its first and its last day, so 2024-05-01 and 2024-05-31
    // give 68, while the days just outside give 100 x 0.95 = 95. For P1 the scheme begins on
    // 2024-01-01, so the day before gives 50 x 0.85 = 42.5.
    const PriceCase cases[] = {
        {"Select_ServicesMoney", "金卡", "S1", "2024-05-15", 0, "70", "0.7", "按折扣率优惠，折扣率为0.7折"},
        {"Select_ServicesMoney", "银卡", "S1", "2024-05-01", 0, "68", "1", "按固定售价优惠，优惠售价为68元"},
        {"Select_ServicesMoney", "银卡", "S1", "2024-05-31", 0, "68", "1", "按固定售价优惠，优惠售价为68元"},
        // Outside its dates the scheme gives way to the card type's factor.
        {"Select_ServicesMoney", "银卡", "S1", "2024-06-01", 0, "95", "0.95", "无"},
        {"Select_ServicesMoney", "银卡", "S1", "2024-04-30", 0, "95", "0.95", "无"},
        {"Select_ServicesMoney", "普卡", "S1", "2024-05-15", 0, "100", "1", "不优惠"},
        {"Select_ServicesMoney", "金卡", "S2", "2024-05-15", 0, "64", "0.8", "无"},
        // A name no card type has: the list price.
        {"Select_ServicesMoney", "无此卡", "S1", "2024-05-15", 0, "100", "1", "无"},
        {"Select_ProductMoney", "金卡", "P1", "2024-05-15", 0, "45", "0.9", "无"},
        {"Select_ProductMoney", "银卡", "P1", "2024-05-15", 0, "25", "0.5", "按折扣率优惠，折扣率为0.5折"},
        {"Select_ProductMoney", "银卡", "P1", "2023-12-31", 0, "42.5", "0.85", "无"},
        {"Select_ProductMoney", "金卡", "S1", "2024-05-15", 1, "0", "1", "该产品不存在！"},
        {"Select_ServicesMoney", "金卡", "P1", "2024-05-15", 1, "0", "1", "该服务项目不存在！"},
        {"Select_ServicesMoney", "金卡", "S1", "2024/05/15", 1, "0", "1", "消费日期“2024/05/15”格式有误！"},
    };
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.card + " " + c.item + " " + c.day);
        const zd::CallAnswer a = server.call(u8(c.method), {u8(c.card), u8(c.item), u8(c.day), qint64(1),
                                                            qint64(0), Currency(1).raw(), u8("无")});
        // The answer has one parameter more than was sent, because Result_Str comes first. The
        // price sent as the fifth argument is therefore read back at index 5, the rate at 6 and
        // the promotion text at 7.
        ASSERT_EQ(a.params.size(), 8);
        EXPECT_EQ(a.result.toInteger(-1), c.result) << a.params.at(0).toString().toStdString();
        EXPECT_EQ(Currency::fromRaw(a.params.at(5).toInteger()), priceMoney(c.price));
        EXPECT_EQ(Currency::fromRaw(a.params.at(6).toInteger()), priceMoney(c.rate));
        if (c.result == 0) {
            EXPECT_EQ(a.params.at(7).toString(), u8(c.promotion));
        } else {
            // A refusal puts its reason in Result_Str and leaves price, rate and promotion at the
            // values sent: 0, 1 and 无.
            EXPECT_EQ(a.params.at(0).toString(), u8(c.promotion));
            EXPECT_EQ(a.params.at(7).toString(), u8("无"));
        }
    }
}

TEST_F(server_checkout_prices, APriceNeedsAnOperatorLoggedIn)
{
    SqlServer anonymous({}, false);
    ASSERT_TRUE(anonymous.ready()) << anonymous.log().toStdString();
    const zd::CallAnswer a =
        anonymous.call(u8("Select_ServicesMoney"), {u8("金卡"), u8("S1"), u8("2024-05-15"), qint64(1),
                                                    qint64(0), qint64(10000), u8("无")});
    EXPECT_NE(a.result.toInteger(0), 0);
    // The fallback of -1 differs from the expected 0, so an answer without an integer price fails
    // here instead of passing as zero.
    EXPECT_EQ(a.params.at(5).toInteger(-1), 0);
}

} // namespace
