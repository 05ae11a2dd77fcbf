#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "tests/fixtures/BillPackets.h"

#include <QDate>
#include <QUuid>
#include <gtest/gtest.h>

using zd::Currency;
using zd::DataPacket;
using zd::FieldType;
using zd::PacketRow;
using zd::test::SqlServer;

namespace {

Currency packageMoneyOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return Currency::fromDouble(v.toDouble());
}

// What the tender dialog hands the package dialogs: receivable, discount and the tenders.
struct Paid
{
    double ys = 0, yh = 0, xj = 0, czk = 0, xyk = 0, djq = 0;
    double ss() const { return xj + czk + xyk + djq; }
};

DataPacket header(const char* member, const Paid& p, const QString& bz, const char* packageId = "")
{
    DataPacket h;
    h.fields = {{"Member_ID", FieldType::String, 20},  {"ys", FieldType::Float, 0},
                {"ss", FieldType::Float, 0},           {"yh", FieldType::Float, 0},
                {"bz", FieldType::String, 100},        {"U_Name", FieldType::String, 20},
                {"Chain_ID", FieldType::String, 20},   {"Chain_Name", FieldType::String, 100},
                {"Package_id", FieldType::String, 20}, {"Package_Name", FieldType::String, 100},
                {"Package_Sj", FieldType::Float, 0},   {"ssxj", FieldType::Float, 0},
                {"CZK", FieldType::Float, 0},          {"DJQ", FieldType::Float, 0},
                {"XYK", FieldType::Float, 0},          {"wx", FieldType::Currency, 0},
                {"zfb", FieldType::Currency, 0},       {"NR", FieldType::String, 100},
                {"srzt", FieldType::Integer, 0},       {"csrq", FieldType::String, 20}};
    h.rows = {PacketRow{u8(member),
                        p.ys,
                        p.ss(),
                        p.yh,
                        bz,
                        u8("somebody"),
                        u8("99"),
                        u8("别的店"),
                        u8(packageId),
                        *packageId ? u8("十次护理") : u8("自定义"),
                        p.ys,
                        p.xj,
                        p.czk,
                        p.djq,
                        p.xyk,
                        QVariant::fromValue(Currency()),
                        QVariant::fromValue(Currency()),
                        u8("套餐类型："),
                        qint64(3),
                        u8("")}};
    return h;
}

DataPacket items(const QList<std::tuple<const char*, int, double, int>>& rows)
{
    DataPacket p;
    p.fields = {{"S_ID", FieldType::String, 20},       {"S_Name", FieldType::String, 100},
                {"S_Price", FieldType::Float, 0},      {"Package_CS", FieldType::Integer, 0},
                {"Package_DJ", FieldType::Float, 0},   {"ZJE", FieldType::Float, 0},
                {"BZ", FieldType::String, 100},        {"Package_LX", FieldType::Integer, 0},
                {"Package_ZQ", FieldType::Integer, 0}, {"Lx", FieldType::String, 20},
                {"Services_lb", FieldType::String, 50}};
    for (const auto& [id, uses, price, type] : rows)
        p.rows.append(PacketRow{u8(id), u8("项目"), price, qint64(uses), price, price * uses, u8(""),
                                qint64(type), qint64(7), type == 0 ? u8("服务") : u8("产品"), u8("")});
    return p;
}

DataPacket staff(double amount)
{
    DataPacket p;
    p.fields = {{"zt", FieldType::Boolean, 0},   {"ygmc", FieldType::String, 50},
                {"mcjm", FieldType::String, 50}, {"ygid", FieldType::String, 50},
                {"tcbl", FieldType::Float, 0},   {"tcje", FieldType::Currency, 0}};
    p.rows.append(PacketRow{false, u8("小美"), u8(""), u8("01"), 0.0,
                            QVariant::fromValue(Currency::fromDouble(amount))});
    return p;
}

// The refund list: (Member_Package.id, ticked, uses to return).
DataPacket refundRows(const QList<std::tuple<qint64, bool, int>>& rows)
{
    DataPacket p;
    p.fields = {{"xzzt", FieldType::Boolean, 0},         {"S_ID", FieldType::String, 20},
                {"S_Name", FieldType::String, 100},      {"S_Price", FieldType::Float, 0},
                {"Package_SYCS", FieldType::Integer, 0}, {"Package_TFCS", FieldType::Integer, 0},
                {"Package_DJ", FieldType::Float, 0},     {"ZJE", FieldType::Float, 0},
                {"BZ", FieldType::String, 100},          {"Package_LX", FieldType::Integer, 0},
                {"Package_ZQ", FieldType::Integer, 0},   {"Lx", FieldType::String, 20},
                {"ID", FieldType::Integer, 0},           {"Package_CS", FieldType::Integer, 0}};
    for (const auto& [id, ticked, uses] : rows)
        p.rows.append(PacketRow{ticked, u8("S1"), u8("面部护理"), 80.0, qint64(0), qint64(uses), 50.0, 0.0,
                                u8(""), qint64(0), qint64(7), u8("服务"), id, qint64(0)});
    return p;
}

// The repayment header as TF_Member_Money_HK sends it.
DataPacket repayHeader(const char* member, const Paid& p)
{
    DataPacket h;
    h.fields = {{"Member_ID", FieldType::String, 20}, {"U_Name", FieldType::String, 50},
                {"Chain_ID", FieldType::String, 20},  {"Chain_Name", FieldType::String, 200},
                {"ys", FieldType::Float, 0},          {"ss", FieldType::Float, 0},
                {"yh", FieldType::Float, 0},          {"xj", FieldType::Float, 0},
                {"czk", FieldType::Float, 0},         {"djq", FieldType::Float, 0},
                {"xyk", FieldType::Float, 0},         {"wx", FieldType::Currency, 0},
                {"zfb", FieldType::Currency, 0}};
    h.rows = {PacketRow{u8(member), u8("x"), u8("99"), u8("x"), p.ys, p.ss(), p.yh, p.xj, p.czk, p.djq, p.xyk,
                        QVariant::fromValue(Currency()), QVariant::fromValue(Currency())}};
    return h;
}

// The debt list: (Member_Account.id, ticked, QK as the dialog showed it).
DataPacket debtRows(const QList<std::tuple<qint64, bool, double>>& rows)
{
    DataPacket p;
    p.fields = {{"hkzt", FieldType::Boolean, 0}, {"Date_Time", FieldType::String, 20},
                {"BZ", FieldType::String, 100},  {"YS", FieldType::Float, 0},
                {"SS", FieldType::Float, 0},     {"YH", FieldType::Float, 0},
                {"QK", FieldType::Float, 0},     {"ID", FieldType::Integer, 0},
                {"dj_id", FieldType::String, 20}};
    for (const auto& [id, ticked, qk] : rows)
        p.rows.append(PacketRow{ticked, u8(""), u8(""), qk, 0.0, 0.0, qk, id, u8("")});
    return p;
}

class server_package_money : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        exec("insert into Services (S_ID, S_Name, S_Price) values ('S1', '面部护理', 80)");
        exec("insert into Services (S_ID, S_Name, S_Price) values ('S2', '背部护理', 60)");
        exec("insert into Product (P_ID, P_Name, P_S_Price) values ('P1', '面霜', 25)");
        exec("insert into Package (Package_ID, Package_Name, Package_Value, Package_Price, Package_QX) "
             "values ('T1', '十次护理', 500, 450, 90)");
        for (const char* sql :
             {"insert into Member (Member_ID, Member_Name, Member_zt, Member_Birthday, Member_Birthday_zt) "
              "values ('M1', '张三', 0, '1990-01-01', 0)",
              "insert into Member (Member_ID, Member_Name, Member_zt) values ('M2', '李四', 0)"})
            zd::test::execOrFail(server, u8(sql));
    }

    void exec(const char* sql) { zd::test::execOrFail(server, u8(sql)); }
    void exec(const QByteArray& sql) { zd::test::execOrFail(server, QString::fromUtf8(sql)); }
    QVariant scalar(const QString& sql) { return zd::test::scalarOf(server, sql); }
    QVariant scalar(const char* sql) { return scalar(u8(sql)); }
    QVariant scalar(const QByteArray& sql) { return scalar(QString::fromUtf8(sql)); }
    Currency money(const char* sql) { return packageMoneyOf(scalar(sql)); }

    qint64 call(const char* method, const QList<DataPacket>& packets, const QString& request = {})
    {
        QCborArray params;
        for (const DataPacket& p : packets)
            params.append(p.toCbor());
        const zd::CallAnswer a = server.call(u8(method), params, request);
        message = a.params.isEmpty() ? QString() : a.params.at(0).toString();
        return a.result.toInteger(-1);
    }
    qint64 buy(const char* member, const Paid& p, const DataPacket& list, const char* packageId = "",
               const QString& request = {})
    {
        return call("Update_Member_Package_Money",
                    {header(member, p, u8("套餐交费;"), packageId), staff(0), list}, request);
    }
    qint64 refund(const char* member, const Paid& p, const DataPacket& list)
    {
        return call("Update_Member_Package_Money_TF", {header(member, p, u8("套餐退费;退")), list});
    }
    qint64 repay(const char* member, const Paid& p, const DataPacket& list, const QString& request = {})
    {
        return call("Update_Member_HK", {repayHeader(member, p), list}, request);
    }
    qint64 recharge(double amount)
    {
        DataPacket h;
        h.fields = {{"Member_ID", FieldType::String, 20},  {"ys", FieldType::Float, 0},
                    {"ss", FieldType::Float, 0},           {"yh", FieldType::Float, 0},
                    {"bz", FieldType::String, 100},        {"Czk_Sj", FieldType::Float, 0},
                    {"Member_Money", FieldType::Float, 0}, {"ssxj", FieldType::Float, 0},
                    {"DJQ", FieldType::Float, 0},          {"XYK", FieldType::Float, 0},
                    {"NR", FieldType::String, 100},        {"wx", FieldType::Currency, 0},
                    {"zfb", FieldType::Currency, 0}};
        h.rows = {PacketRow{u8("M1"), amount, amount, 0.0, u8("储值卡交费;"), amount, amount, amount, 0.0,
                            0.0, u8(""), QVariant::fromValue(Currency()), QVariant::fromValue(Currency())}};
        return call("Update_Member_Card_Money", {h, staff(0)});
    }
    qint64 saveBill(const zd::test::BillInput& b)
    {
        const zd::CallAnswer a = server.call(u8("Update_Save_Consumption"), zd::test::saveParams(b));
        message = a.params.at(0).toString();
        billNumber = a.params.at(1).toString();
        return a.result.toInteger(-1);
    }
    qint64 voidBill(const QString& number)
    {
        const zd::CallAnswer a =
            server.call(u8("Delete_Consumption"), {u8("M1"), number, u8("x"), u8("01"), 0});
        message = a.params.at(0).toString();
        return a.result.toInteger(-1);
    }
    qint64 packageRow(const char* where)
    {
        return scalar(u8("select id from Member_Package where ") + u8(where)).toLongLong();
    }
    qint64 accountRow(const QString& number)
    {
        return scalar(u8("select id from Member_Account where DJ_ID='") + number + u8("'")).toLongLong();
    }

    // After every step: the balance is its journal, the debt is its records, no uses below 0.
    void expectInvariants(const char* step)
    {
        SCOPED_TRACE(step);
        const zd::test::SqlAnswer balance = server.query(u8(
            "select m.Member_ID from Member m left join (select Member_ID, sum(Member_Money) - sum(czk) as s "
            "from Member_Account_FKJL group by Member_ID) j on m.Member_ID = j.Member_ID "
            "where round(m.Member_Money - isnull(j.s, 0), 4) <> 0"));
        ASSERT_EQ(balance.code, 0) << balance.message.toStdString();
        EXPECT_EQ(balance.packet.rows.size(), 0) << "a balance the journal does not explain";
        const zd::test::SqlAnswer debt = server.query(
            u8("select m.Member_ID from Member m left join (select Member_ID, sum(YS - SS - YH) as d from "
               "Member_Account where Consumption_ZT <> 0 group by Member_ID) a on m.Member_ID = a.Member_ID "
               "where round(m.Member_YS - m.Member_SS - m.Member_YH - isnull(a.d, 0), 4) <> 0"));
        ASSERT_EQ(debt.code, 0) << debt.message.toStdString();
        EXPECT_EQ(debt.packet.rows.size(), 0) << "a debt its records do not explain";
        EXPECT_EQ(scalar("select count(*) from Member_Package where Package_SYCS < 0").toInt(), 0);
    }

    void expectRefusedUnchanged(const std::function<qint64()>& step, const char* text)
    {
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(step(), 0);
        EXPECT_TRUE(message.contains(u8(text))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
    }

    SqlServer server;
    QString message;
    QString billNumber;
};

TEST_F(server_package_money, AMemberBuysUsesOwesRepaysAndRefunds)
{
    ASSERT_EQ(recharge(1000), 0) << message.toStdString();
    expectInvariants("recharge");

    // The package T1 for 450: 300 from the card, 150 in cash.
    ASSERT_EQ(buy("M1", {.ys = 450, .xj = 150, .czk = 300}, items({{"S1", 10, 50, 0}}), "T1"), 0)
        << message.toStdString();
    EXPECT_EQ(money("select Member_Money from Member where Member_ID='M1'"), Currency(700));
    EXPECT_EQ(
        scalar("select cast(Package_CS as varchar)+'|'+cast(Package_SYCS as varchar)+'|'+"
               "cast(Member_Package_Yxts as varchar)+'|'+U_Name from Member_Package where Member_ID='M1'")
            .toString(),
        u8("10|10|90|admin"))
        << "the package's validity, booked by the session's operator";
    EXPECT_EQ(
        scalar("select BZ+'|'+cast(SS as varchar)+'|'+cast(czk as varchar)+'|'+cast(xj as varchar) from "
               "Member_Account_FKJL where Fk_zt=1")
            .toString(),
        u8("套餐交费;|450.00|300.00|150.00"));
    expectInvariants("purchase");

    // One use at the desk.
    const qint64 facials = packageRow("Member_ID='M1' and S_id='S1'");
    zd::test::BillInput use;
    use.header.memberId = u8("M1");
    use.packages = {{facials, u8("S1"), u8("面部护理"), 0, 50, 1}};
    ASSERT_EQ(saveBill(use), 0) << message.toStdString();
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where S_id='S1'").toInt(), 9);
    expectInvariants("use");

    // A bill of 200 left on account, then repaid in two parts.
    zd::test::BillInput onAccount;
    onAccount.header.memberId = u8("M1");
    onAccount.header.ys = 200;
    onAccount.services = {{1, u8("S2"), u8("背部护理"), 200, 1, u8("小王;")}};
    ASSERT_EQ(saveBill(onAccount), 0) << message.toStdString();
    const QString owed = billNumber;
    const qint64 owedRow = accountRow(owed);
    EXPECT_EQ(money("select Member_YS-Member_SS-Member_YH from Member where Member_ID='M1'"), Currency(200));
    expectInvariants("bill on account");

    ASSERT_EQ(repay("M1", {.ys = 200, .xj = 80}, debtRows({{owedRow, true, 200}})), 0)
        << message.toStdString();
    EXPECT_EQ(money("select Member_YS-Member_SS-Member_YH from Member where Member_ID='M1'"), Currency(120));
    EXPECT_EQ(
        scalar("select cast(hkzt as int) from Member_Account where DJ_ID='" + owed.toUtf8() + "'").toInt(),
        0);
    expectInvariants("partial repayment");

    EXPECT_NE(voidBill(owed), 0);
    EXPECT_TRUE(message.contains(u8("还款"))) << message.toStdString();

    // The list the dialog showed before the first repayment is stale now.
    expectRefusedUnchanged(
        [&] {
            return repay("M1", {.ys = 200, .xj = 200}, debtRows({{owedRow, true, 200}}));
        },
        "重新打开");
    expectRefusedUnchanged(
        [&] {
            return repay("M1", {.ys = 240, .xj = 240},
                         debtRows({{owedRow, true, 120}, {owedRow, true, 120}}));
        },
        "重新打开");

    const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (int attempt = 0; attempt < 2; ++attempt)
        ASSERT_EQ(repay("M1", {.ys = 120, .czk = 120}, debtRows({{owedRow, true, 120}}), request), 0)
            << message.toStdString();
    EXPECT_TRUE(money("select Member_YS-Member_SS-Member_YH from Member where Member_ID='M1'").isZero());
    EXPECT_EQ(money("select Member_Money from Member where Member_ID='M1'"), Currency(580))
        << "a retried repayment books once";
    EXPECT_EQ(
        scalar("select cast(hkzt as int) from Member_Account where DJ_ID='" + owed.toUtf8() + "'").toInt(),
        1);
    EXPECT_EQ(scalar("select count(*) from Member_Account_FKJL where Fk_zt=3").toInt(), 2);
    EXPECT_TRUE(
        scalar("select NR from Member_Account_FKJL where Fk_zt=3 and czk=120").toString().contains(owed))
        << "the repayment names the bill it repaid";
    EXPECT_NE(voidBill(owed), 0);
    expectInvariants("repaid");

    // 5 of the 9 facials back onto the card, with a ticked row of count 0 beside them.
    exec("insert into Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_SYCS, Package_lx) "
         "values ('M1', 'S2', 0, 60, 0, 0)");
    const qint64 empty = packageRow("Member_ID='M1' and S_id='S2'");
    const qint64 others = [&] {
        exec("insert into Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_SYCS, Package_lx) "
             "values ('M2', 'S1', 5, 50, 5, 0)");
        return packageRow("Member_ID='M2'");
    }();
    expectRefusedUnchanged(
        [&] {
            return refund("M1", {.ys = 250, .czk = 250}, refundRows({{others, true, 5}}));
        },
        "不属于该会员");
    expectRefusedUnchanged(
        [&] {
            return refund("M1", {.ys = 500, .czk = 500}, refundRows({{facials, true, 10}}));
        },
        "只剩9次");
    expectRefusedUnchanged(
        [&] {
            return refund("M1", {.ys = 50, .czk = 50}, refundRows({{facials, true, -1}}));
        },
        "负数");
    expectRefusedUnchanged(
        [&] {
            return refund("M1", {.ys = 250, .xj = 100}, refundRows({{facials, true, 5}}));
        },
        "欠款");
    ASSERT_EQ(refund("M1", {.ys = 250, .czk = 250},
                     refundRows({{facials, true, 5}, {empty, true, 0}, {others, false, 5}})),
              0)
        << message.toStdString();
    EXPECT_EQ(
        scalar("select Package_SYCS from Member_Package where id=" + QByteArray::number(facials)).toInt(), 4);
    EXPECT_EQ(
        scalar("select Package_SYCS from Member_Package where id=" + QByteArray::number(others)).toInt(), 5);
    EXPECT_EQ(money("select Member_Money from Member where Member_ID='M1'"), Currency(830));
    EXPECT_EQ(scalar("select cast(SS as varchar)+'|'+cast(czk as varchar)+'|'+BZ from Member_Account_FKJL "
                     "where Fk_zt=5")
                  .toString(),
              u8("-250.00|-250.00|套餐退费;退"))
        << "a refund onto the card is czk -x";
    expectInvariants("package refund");

    // The whole card back in cash.
    DataPacket h;
    h.fields = {{"Member_ID", FieldType::String, 20},  {"ys", FieldType::Float, 0},
                {"ss", FieldType::Float, 0},           {"yh", FieldType::Float, 0},
                {"bz", FieldType::String, 100},        {"Czk_Sj", FieldType::Float, 0},
                {"Member_Money", FieldType::Float, 0}, {"ssxj", FieldType::Float, 0},
                {"DJQ", FieldType::Float, 0},          {"XYK", FieldType::Float, 0},
                {"NR", FieldType::String, 100},        {"wx", FieldType::Currency, 0},
                {"zfb", FieldType::Currency, 0}};
    h.rows = {PacketRow{u8("M1"), 830.0, 830.0, 0.0, u8("储值退费;"), 0.0, 830.0, 830.0, 0.0, 0.0, u8(""),
                        QVariant::fromValue(Currency()), QVariant::fromValue(Currency())}};
    ASSERT_EQ(call("Update_Member_Card_Money_TF", {h}), 0) << message.toStdString();
    EXPECT_TRUE(money("select Member_Money from Member where Member_ID='M1'").isZero());
    expectInvariants("card refund");

    // Every kind of the script in the journal, in order.
    const zd::test::SqlAnswer kinds =
        server.query(u8("select Fk_zt from Member_Account_FKJL where Member_ID='M1' order by id"));
    ASSERT_EQ(kinds.code, 0);
    QList<int> seen;
    for (const PacketRow& r : kinds.packet.rows)
        seen << r[0].toInt();
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 2, 3, 3, 5, 4}));
}

TEST_F(server_package_money, PurchasesAreCheckedAndBookedOnce)
{
    ASSERT_EQ(recharge(100), 0) << message.toStdString();
    struct Case
    {
        const char* what;
        Paid paid;
        DataPacket list;
        const char* member;
        const char* text;
    };
    const Case cases[] = {
        {"no items", {.ys = 0}, items({}), "M1", "请选择要交费的套餐"},
        {"a negative count", {.ys = 0}, items({{"S1", -1, 50, 0}}), "M1", "大于0"},
        {"a negative price", {.ys = 0}, items({{"S1", 2, -5, 0}}), "M1", "负数"},
        {"a negative sale price", {.ys = -10, .xj = -10}, items({{"S1", 2, 5, 0}}), "M1", "负数"},
        {"an unknown item", {.ys = 0}, items({{"S9", 2, 5, 0}}), "M1", "不存在"},
        {"more than the balance", {.ys = 100.01, .czk = 100.01}, items({{"S1", 2, 50, 0}}), "M1", "余额"},
        {"tenders that do not add up", {.ys = 50, .xj = 60}, items({{"S1", 1, 50, 0}}), "M1", "实收金额"},
        {"an unknown member", {.ys = 0}, items({{"S1", 1, 50, 0}}), "M9", "不存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefusedUnchanged([&] { return buy(c.member, c.paid, c.list); }, c.text);
    }

    // Price 0 with no tenders at all; a custom mix has no validity limit.
    ASSERT_EQ(buy("M1", {}, items({{"P1", 2, 0, 1}})), 0) << message.toStdString();
    EXPECT_EQ(scalar("select Member_Package_Yxts from Member_Package where S_id='P1'").toInt(), 0);

    const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (int attempt = 0; attempt < 2; ++attempt)
        ASSERT_EQ(buy("M1", {.ys = 60, .czk = 60}, items({{"S1", 3, 20, 0}}), "", request), 0)
            << message.toStdString();
    EXPECT_EQ(scalar("select count(*) from Member_Package where S_id='S1'").toInt(), 1);
    EXPECT_EQ(money("select Member_Money from Member where Member_ID='M1'"), Currency(40));

    // A purchase that leaves a debt is repayable like a bill.
    ASSERT_EQ(buy("M1", {.ys = 90, .xj = 30}, items({{"S1", 3, 30, 0}})), 0) << message.toStdString();
    EXPECT_EQ(money("select Member_YS-Member_SS-Member_YH from Member where Member_ID='M1'"), Currency(60));
    expectInvariants("purchases");
}

TEST_F(server_package_money, PackagePointsDoubleOnTheDoubleDayAndTheBirthday)
{
    const QString today = QDate::currentDate().toString(u8("yyyy-MM-dd"));
    const QString otherDay = QDate::currentDate().addDays(1).toString(u8("1990-MM-dd"));
    struct Case
    {
        const char* what;
        const char* week; // Double_zt 2 with these flags
        bool birthdaySwitch;
        bool birthdayToday;
        int points;
    };
    // 450 at 10 yuan per point.
    const Case cases[] = {
        {"an ordinary day", "0000000", true, false, 45},
        {"the double day", "1111111", false, true, 90},
        {"the birthday", "0000000", true, true, 90},
        {"both", "1111111", true, true, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QByteArray("update Jfsz set Package_JF=10, Double_zt=2, Double_Week='") + c.week +
             "', Member_Birthday=" + (c.birthdaySwitch ? "1" : "0"));
        exec(QByteArray("update Member set Member_Birthday='") +
             (c.birthdayToday ? today : otherDay).toUtf8() + "' where Member_ID='M2'");
        const int before = scalar("select Member_Integral from Member where Member_ID='M2'").toInt();
        ASSERT_EQ(buy("M2", {.ys = 500, .yh = 50, .xj = 450}, items({{"S1", 10, 50, 0}}), "T1"), 0)
            << message.toStdString();
        EXPECT_EQ(scalar("select Member_Integral from Member where Member_ID='M2'").toInt() - before,
                  c.points);
    }
    EXPECT_EQ(scalar("select sum(Integral_Add) from Member_Integral where Member_ID='M2'").toInt(), 405)
        << "every change logged";
}

} // namespace
