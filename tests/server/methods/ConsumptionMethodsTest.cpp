/*
 * Runs whole bills through the server's save, void and suspend methods and reads the effects back
 * with SQL. The fixture seeds one member with stored value, points, packages and stock, and bill()
 * builds a standard bill that each test then alters. Accepted bills are compared by their effect
 * on balances, packages, stock, commissions and journal. Refused calls are compared by a dump of
 * the tables before and after. The save and void helpers leave the server's text in shared
 * members, so a test must read these before its next call.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "tests/fixtures/BillPackets.h"

#include <QUuid>
#include <gtest/gtest.h>

using zd::Currency;
using zd::test::BillInput;
using zd::test::SqlServer;

namespace {

// Money columns come back as Currency, computed sums as numbers.
Currency asMoney(const QVariant& v)
{
    // A money column keeps its exact value this way. Only other types, such as a computed sum,
    // take the path through double.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return Currency::fromDouble(v.toDouble());
}

// A member with 500.00 on the card (booked as a recharge, so that the journal explains it),
// 100 points, a package of 20 facials and 6 creams, and 30 creams in stock at the head office.
const char* const kFixture[] = {
    "insert into Services (S_ID, S_Name, S_Price) values ('S1', '面部护理', 100)",
    "insert into Product (P_ID, P_Name, P_S_Price) values ('P1', '面霜', 25)",
    "insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) values ('P1', '01', '总店', 30, 12)",
    "insert into Member (Member_ID, Member_Name, Member_zt, Member_Money, Member_Integral, Member_Card_Type) "
    "values ('M1', '张三', 0, 500, 100, '金卡')",
    "insert into Member (Member_ID, Member_Name, Member_zt, Member_Money) values ('M2', '李四', 0, 0)",
    "insert into Member_Account_FKJL (Member_ID, Date_Time, YS, SS, Fk_zt, Consumption_ZT, xj, Member_Money, "
    "BZ) "
    "values ('M1', '2026-01-01 10:00:00', 500, 500, 0, 1, 500, 500, '储值卡交费;')",
    "insert into Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_SYCS, Package_lx) "
    "values ('M1', 'S1', 20, 30, 20, 0)",
    "insert into Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_SYCS, Package_lx) "
    "values ('M1', 'P1', 6, 20, 6, 1)",
    "insert into Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_SYCS, Package_lx) "
    "values ('M2', 'S1', 5, 30, 5, 0)",
};

// These keys tie a commission to its bill line. A commission on a package use carries the package
// row's id instead, so the keys are kept well away from the small row ids 1 to 3.
constexpr qint64 kServiceKey = 1001;
constexpr qint64 kProductKey = 1002;

// One facial at 100.00, two creams at 25.00, one facial from the package: 150.00 to pay, 15
// points, a commission of 10.00 on the facial and 5.00 on the package use.
BillInput bill(const QString& memberId = QStringLiteral("M1"))
{
    // The bill says 150.00 was received but names no tender, and a save refuses that combination.
    // A test that wants the bill booked must set ssxj, czk or another tender, or lower ss to what
    // the tenders add up to. Suspending takes the bill as it stands.
    BillInput b;
    b.header.memberId = memberId;
    b.header.ys = 150;
    b.header.ss = 150;
    // A walk-in, whose member id is 无, has no member record to collect points on.
    b.header.points = memberId == QStringLiteral("无") ? 0 : 15;
    b.services = {{kServiceKey, QStringLiteral("S1"), u8("面部护理"), 100, 1, u8("小王;")}};
    b.products = {{kProductKey, QStringLiteral("P1"), u8("面霜"), 25, 2, u8("小李;")}};
    // Row ids 1 and 2 come from the order of the Member_Package inserts in kFixture, so reordering
    // those inserts breaks the bill. The second row is sent with 0 uses, as the desk sends a row
    // that was not ticked.
    if (memberId == QStringLiteral("M1"))
        b.packages = {{1, QStringLiteral("S1"), u8("面部护理"), 0, 30, 1},
                      {2, QStringLiteral("P1"), u8("面霜"), 1, 20, 0}};
    b.commissions = {{kServiceKey, u8("小王"), 10, QStringLiteral("S1"), 1}};
    // Key 1 is the package row's id and the final 3 marks a package use, where the service line
    // above has 1. It goes in only together with the package rows, since a commission without its
    // line is refused.
    if (memberId == QStringLiteral("M1"))
        b.commissions.append({1, u8("小王"), 5, QStringLiteral("S1"), 3});
    return b;
}

// What a bill's save changes on the fixture member, read back after each save.
struct Aggregates
{
    // These follow the member's own columns: balance is Member_Money, spent is Member_xfje, and
    // the other three are the running totals of amounts due, received and discounted.
    Currency balance, spent, ys, ss, yh;
    qint64 points = 0;
    qint64 facialsLeft = 0, creamsLeft = 0;
    double stock = 0;
    qint64 commissions = 0;
    Currency commissionSum;
};

// Holds one server for the length of a test, along with the last answer's text and bill number.
// Tests that loop over cases keep working on the same database, so they compare against values
// read just before each step or undo what they changed.
class server_consumption : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        for (const char* sql : kFixture)
            exec(sql);
        // A cashier without the rights to leave a debt (7) and to void (9).
        zd::DataPacket op;
        op.fields = {{"zt", zd::FieldType::Integer, 0},
                     {"id", zd::FieldType::String, 50},
                     {"U_Name", zd::FieldType::String, 50},
                     {"U_Pass", zd::FieldType::String, 50},
                     {"Chain_ID", zd::FieldType::String, 20},
                     {"Chain_Name", zd::FieldType::String, 200},
                     {"M_Consume", zd::FieldType::String, 50},
                     {"Member", zd::FieldType::String, 50},
                     {"Report", zd::FieldType::String, 50},
                     {"Stock", zd::FieldType::String, 50},
                     {"Basic_Settings", zd::FieldType::String, 50},
                     {"System", zd::FieldType::String, 50}};
        // The rights string has a 0 in the seventh and ninth places, counted from one, and 1
        // elsewhere. That is what makes this user fail on a debt and on a void while other work
        // stays allowed.
        op.rows = {zd::PacketRow{qint64(0), QString(), QStringLiteral("cashier"), QString(),
                                 QStringLiteral("01"), u8("总店"), QStringLiteral("111111010111111111"),
                                 QString(), QString(), QString(), QString(), QString()}};
        const zd::CallAnswer a = server.call(QStringLiteral("Update_Users"), {op.toCbor()});
        // The fallback of -1 makes an answer without an integer result count as a failure. The
        // other helpers use the same fallback.
        ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    }

    void exec(const QString& sql) { zd::test::execOrFail(server, sql); }
    void exec(const char* sql) { exec(u8(sql)); }
    QVariant scalar(const QString& sql) { return zd::test::scalarOf(server, sql); }
    QVariant scalar(const char* sql) { return scalar(u8(sql)); }
    Currency moneyOf(const char* sql) { return asMoney(scalar(sql)); }

    // The result; the bill number into number, Result_Str into message.
    qint64 save(const BillInput& b, const QString& request = {})
    {
        // An empty request id stands for a call that cannot be recognised as a retry. Both message
        // and number are overwritten even when the save is refused, so a number needed later must
        // be copied first.
        const zd::CallAnswer a =
            server.call(QStringLiteral("Update_Save_Consumption"), zd::test::saveParams(b), request);
        message = a.params.at(0).toString();
        number = a.params.at(1).toString();
        return a.result.toInteger(-1);
    }
    qint64 voidBill(const QString& memberId, const QString& billNumber, const QString& request = {})
    {
        // The name, branch and amount sent here are made-up values that no fixture row contains.
        // Only message is updated, so number still names the last saved bill afterwards.
        const zd::CallAnswer a = server.call(
            QStringLiteral("Delete_Consumption"),
            {memberId, billNumber, QStringLiteral("someone"), QStringLiteral("99"), 12345}, request);
        message = a.params.at(0).toString();
        return a.result.toInteger(-1);
    }
    void logIn(const char* name)
    {
        const zd::CallAnswer a =
            server.call(QStringLiteral("czydl"), {u8(name), SqlServer::kUser, 0, QString()});
        // Results 0 and 5 both count as a login here. A failed assertion leaves this helper only,
        // so the calling test goes on with whoever was logged in before.
        ASSERT_TRUE(a.result.toInteger(-1) == 0 || a.result.toInteger(-1) == 5)
            << a.params.at(0).toString().toStdString();
    }

    // Runs `call` with `setUp` applied and `login` logged in: refused with `expected` in
    // Result_Str, and no shop table changed. Then back to admin and `undo`.
    void expectRefusedLeavingNothing(const char* setUp, const char* undo, const char* login,
                                     const char* expected, const std::function<qint64()>& call)
    {
        // The set-up and the login both come before the first dump, so that their own changes are
        // part of the state compared and only the refused call can make a difference.
        if (setUp)
            exec(setUp);
        if (login)
            logIn(login);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(call(), 0);
        // Relies on call() having stored its answer in message, as save() and voidBill() do. The
        // expected text need only be a part of it, because the server may put names or numbers
        // around it.
        EXPECT_TRUE(message.contains(u8(expected))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
        // The second dump is taken before this point, still under the case's login. Going back to
        // admin and undoing the set-up leaves the next case with the usual starting state.
        if (login)
            logIn("admin");
        if (undo)
            exec(undo);
    }

    Aggregates aggregates()
    {
        // Reads member M1, package rows 1 and 2 and the stock of branch 01, but counts commissions
        // over the whole StaffTC table. Tests therefore compare differences and not absolute
        // figures.
        Aggregates a;
        a.balance = moneyOf("select Member_Money from Member where Member_ID='M1'");
        a.spent = moneyOf("select Member_xfje from Member where Member_ID='M1'");
        a.ys = moneyOf("select Member_YS from Member where Member_ID='M1'");
        a.ss = moneyOf("select Member_SS from Member where Member_ID='M1'");
        a.yh = moneyOf("select Member_YH from Member where Member_ID='M1'");
        a.points = scalar("select Member_Integral from Member where Member_ID='M1'").toLongLong();
        a.facialsLeft = scalar("select Package_SYCS from Member_Package where id=1").toLongLong();
        a.creamsLeft = scalar("select Package_SYCS from Member_Package where id=2").toLongLong();
        a.stock = scalar("select P_SL from Stock where P_ID='P1' and Chain_ID='01'").toDouble();
        a.commissions = scalar("select count(*) from StaffTC").toLongLong();
        // A sum over no rows is NULL in SQL, so isnull turns it into 0 for the time before the
        // first commission is booked.
        a.commissionSum = moneyOf("select isnull(sum(tcje),0) from StaffTC");
        return a;
    }

    // The balance the journal explains: money put on the card less stored value spent.
    Currency journalBalance()
    {
        // The seeded recharge row puts in 500, and a bill paid with 150 of stored value brings the
        // figure to 350. Other tenders do not enter it. Without that seeded row the member's
        // opening balance would have no explanation in the journal.
        return moneyOf("select sum(Member_Money) - sum(czk) from Member_Account_FKJL where Member_ID='M1'");
    }

    // The tables a void must give back as they were, read through the client's queries.
    QByteArray bookedState()
    {
        QByteArray out;
        // The journal, the stock movements and the points history are left out, because a void
        // adds reversal rows there instead of removing the old ones. Suspended bills are left out
        // too, since a save deletes them and a void does not bring them back. The fixed sort order
        // keeps the bytes comparable.
        for (const char* sql :
             {"select * from Member order by Member_ID", "select * from Member_Package order by id",
              "select * from Stock order by id", "select * from StaffTC order by id",
              "select * from Member_Consumption order by id", "select * from Member_Account order by id",
              "select * from Member_Temp order by id"}) {
            const zd::test::SqlAnswer a = server.query(u8(sql));
            EXPECT_EQ(a.code, 0) << sql;
            // The query text in front of each packet shows which table differs when two states do
            // not match.
            out += QByteArray(sql) + ':' + a.packet.toCborBytes() + '\n';
        }
        return out;
    }

    SqlServer server;
    QString message;
    QString number;
};

// The modes run one after another on the same member, so the fixture has to last for the whole
// table. The eleven bills take 150 + 100 + 60 = 310 of the 500 stored, 22 of the 30 creams and 11
// of the 20 facials. Adding modes uses up more of each.
TEST_F(server_consumption, EachPaymentModeBooksTheBillOnEveryAggregate)
{
    struct Mode
    {
        const char* what;
        // In each row ss is the sum of the tenders, and what 150 less ss and yh leaves is the
        // debt. The combined row has 30 + 100 + 15 = 145 received and 5 discount, so nothing is
        // owed, while 60 by stored value leaves 90 on account.
        double ss, yh, ssxj, czk, xyk, djq, wx, zfb;
    };
    // 150.00 due; the cash dialog's 200.00 handed over with 50.00 change books 150.00 of cash.
    const Mode modes[] = {
        {"cash with change", 150, 0, 150, 0, 0, 0, 0, 0},
        {"cash with a discount", 140, 10, 140, 0, 0, 0, 0, 0},
        {"stored value", 150, 0, 0, 150, 0, 0, 0, 0},
        {"bank card", 150, 0, 0, 0, 150, 0, 0, 0},
        {"voucher", 150, 0, 0, 0, 0, 150, 0, 0},
        {"WeChat without scanning", 150, 0, 0, 0, 0, 0, 150, 0},
        {"Alipay without scanning", 150, 0, 0, 0, 0, 0, 0, 150},
        {"combined", 145, 5, 30, 100, 15, 0, 0, 0},
        {"all on account", 0, 0, 0, 0, 0, 0, 0, 0},
        {"partly on account in cash", 50, 0, 50, 0, 0, 0, 0, 0},
        {"partly on account by stored value", 60, 0, 0, 60, 0, 0, 0, 0},
    };
    // Collects the bill numbers to show that none repeats. Its size also gives the number of rows
    // the history query must return so far.
    QStringList numbers;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        BillInput b = bill();
        b.header.ss = m.ss;
        b.header.yh = m.yh;
        b.header.ssxj = m.ssxj;
        b.header.czk = m.czk;
        b.header.xyk = m.xyk;
        b.header.djq = m.djq;
        b.header.wx = m.wx;
        b.header.zfb = m.zfb;
        b.header.remark = u8(m.what);
        const Aggregates before = aggregates();
        // Stops the test on a refusal, since the later comparisons and the row counts after the
        // loop assume that each mode was booked.
        ASSERT_EQ(save(b), 0) << message.toStdString();
        ASSERT_FALSE(number.isEmpty());
        EXPECT_LE(number.size(), 20);
        EXPECT_FALSE(numbers.contains(number));
        numbers << number;

        const Aggregates after = aggregates();
        const Currency due = Currency::fromDouble(150);
        const Currency discount = Currency::fromDouble(m.yh);
        // Only the stored value part lowers the card. For the combined bill that is 100 of the 145
        // received.
        EXPECT_EQ(after.balance, before.balance - Currency::fromDouble(m.czk));
        // The amount spent counts the debt as well: the bill put wholly on account still adds 150,
        // and the combined one adds 150 - 5 = 145.
        EXPECT_EQ(after.spent, before.spent + due - discount);
        EXPECT_EQ(after.ys, before.ys + due);
        EXPECT_EQ(after.ss, before.ss + Currency::fromDouble(m.ss));
        EXPECT_EQ(after.yh, before.yh + discount);
        EXPECT_EQ(after.points, before.points + 15);
        EXPECT_EQ(after.facialsLeft, before.facialsLeft - 1);
        EXPECT_EQ(after.creamsLeft, before.creamsLeft) << "an unticked package row stays";
        // Two creams leave with the product line. The cream row of the package is sent with 0 uses
        // and takes nothing from stock.
        EXPECT_DOUBLE_EQ(after.stock, before.stock - 2);
        EXPECT_EQ(after.commissions, before.commissions + 2);
        // 10.00 for the facial and 5.00 for the package use, whatever the tender or the debt.
        EXPECT_EQ(after.commissionSum, before.commissionSum + Currency::fromDouble(15));
        EXPECT_EQ(after.balance, journalBalance());

        const QString journal =
            scalar(
                QStringLiteral("select cast(Fk_zt as varchar(2))+'|'+U_Name+'|'+Chain_ID+'|'+"
                               "cast(xj as varchar(20))+'|'+cast(czk as varchar(20))+'|'+"
                               "cast(xyk+djq+wx+zfb as varchar(20)) from Member_Account_FKJL where DJ_ID='") +
                number + QStringLiteral("'"))
                .toString();
        // For the combined mode the string is 2|admin|01|30.00|100.00|15.00, the last figure being
        // the sum of the four tenders other than cash and stored value.
        EXPECT_EQ(journal, QStringLiteral("2|admin|01|%1|%2|%3")
                               .arg(QString::number(m.ssxj, 'f', 2), QString::number(m.czk, 'f', 2),
                                    QString::number(m.xyk + m.djq + m.wx + m.zfb, 'f', 2)))
            << "the session's operator and branch, the net cash kept";

        // The desk's history query reads the bill back with its debt and consumption.
        const zd::test::SqlAnswer history = server.query(u8(
            "select 0 as id, max(Date_Time) as Date_Time, 0 as YS, 0 as SS, 0 as YH, '' as DJ_ID, "
            "'临时保存' as NR, 0 as qk, 0 as xfje from TempSave_Consumption where Member_ID='M1' "
            "having count(*) > 0 union all "
            "select id, Date_Time, YS, SS, YH, DJ_ID, NR, ys-ss-yh as qk, ys-yh as xfje from Member_Account "
            "where Member_ID='M1' and Consumption_ZT=2 order by id desc"));
        ASSERT_EQ(history.code, 0) << history.message.toStdString();
        // The first half of the union gives a row only when a suspended bill exists. None does
        // here, so the count equals the number of bills saved.
        ASSERT_EQ(history.packet.rows.size(), numbers.size());
        // Sorting by id in descending order puts the bill just saved first. Columns 5 to 8 are its
        // number, remark, debt and consumption.
        const zd::PacketRow& top = history.packet.rows.first();
        EXPECT_EQ(top.at(5).toString(), number);
        EXPECT_EQ(top.at(6).toString(), u8(m.what));
        EXPECT_EQ(asMoney(top.at(7)), due - Currency::fromDouble(m.ss) - discount);
        EXPECT_EQ(asMoney(top.at(8)), due - discount);
    }
    EXPECT_EQ(scalar("select count(*) from Member_Consumption where zt=3 and Package_ID=1").toInt(),
              int(std::size(modes)));
    // The package line records the uses left after it, so the lowest value belongs to the last
    // bill: 20 - 11 = 9.
    EXPECT_EQ(scalar("select min(SYCS) from Member_Consumption where zt=3").toInt(),
              20 - int(std::size(modes)));
    EXPECT_EQ(scalar(u8("select count(*) from StockChange where zt=6 and ztsm='产品销售' and sl=-2")).toInt(),
              int(std::size(modes)));
}

// Each case starts from a good bill paid with 150.00 in cash and spoils one thing about it. Some
// of the spoiled bills also no longer match their tenders, so the text expected depends on the
// order in which the server makes its checks.
TEST_F(server_consumption, ARefusedBillLeavesNothingBehind)
{
    const QString walkIn = u8("无");
    struct Case
    {
        const char* what;
        // Receives the bill after the cash has been set and may alter it or replace it altogether.
        std::function<void(BillInput&)> change;
        const char* setUp; // run before the save, undone by undo
        const char* undo;
        const char* message; // part of Result_Str
        const char* login = nullptr;
    };
    const Case cases[] = {
        {"stored value spent meanwhile by another desk",
         [](BillInput& b) {
             // The cash of 150 set by the loop stays in place beside this stored value. The
             // expected refusal is the one about the card, whose balance the set-up puts one cent
             // below the 150 asked for.
             b.header.czk = 150;
             b.header.ss = 150;
         },
         "update Member set Member_Money=149.99 where Member_ID='M1'",
         "update Member set Member_Money=500 where Member_ID='M1'", "卡内金额不足"},
        {"uses already taken", [](BillInput& b) { b.packages[0].uses = 3; },
         "update Member_Package set Package_SYCS=2 where id=1",
         "update Member_Package set Package_SYCS=20 where id=1", "只剩2次"},
        {"a package row of another member", [](BillInput& b) { b.packages[0].packageRow = 3; }, nullptr,
         nullptr, "不属于该会员"},
        {"a package row without an id", [](BillInput& b) { b.packages[0].packageRow = 0; }, nullptr, nullptr,
         "不属于该会员"},
        {"a walk-in using a package row without an id",
         [&](BillInput& b) {
             // Replacing the whole bill also drops the cash set by the loop, so it is set again.
             // Otherwise the walk-in would be paying nothing.
             b = bill(walkIn);
             b.header.ssxj = 150;
             b.packages = {{0, QStringLiteral("P1"), u8("面霜"), 1, 20, 1}};
         },
         nullptr, nullptr, "散客消费不能使用套餐"},
        {"stock below zero with zero-stock sales off", [](BillInput& b) { b.products[0].count = 31; },
         "update Sys_Parameter set Stock=0", "update Sys_Parameter set Stock=1", "库存不足"},
        {"a package product and a line together below zero",
         [](BillInput& b) {
             // Neither part is too much alone: 30 sold and 1 from the package need 31 creams
             // against 30 in stock. The case shows that the check must add up both before it
             // compares.
             b.products[0].count = 30;
             b.packages[1].uses = 1;
         },
         "update Sys_Parameter set Stock=0", "update Sys_Parameter set Stock=1", "库存不足"},
        {"a debt without right 7",
         [](BillInput& b) {
             // 100 of the 150 due is received and the tender agrees with it, so the 50 left over
             // as debt is what gets refused. The case logs in as the cashier for this.
             b.header.ss = 100;
             b.header.ssxj = 100;
         },
         nullptr, nullptr, "无权欠款", "cashier"},
        {"a walk-in debt",
         [&](BillInput& b) {
             b = bill(walkIn);
             // The fresh walk-in bill has no tender, so with nothing received the full 150 would
             // go on account.
             b.header.ss = 0;
         },
         nullptr, nullptr, "散客消费不能挂账"},
        {"a disabled member", [](BillInput&) {}, "update Member set Member_zt=1 where Member_ID='M1'",
         "update Member set Member_zt=0 where Member_ID='M1'", "禁用"},
        {"a discount above the amount due",
         [](BillInput& b) {
             // One cent over the 150.00 due, with nothing received, so the amount received cannot
             // be the reason for the refusal.
             b.header.yh = 150.01;
             b.header.ss = 0;
         },
         nullptr, nullptr, "优惠金额不能大于应收金额"},
        {"a negative tender", [](BillInput& b) { b.header.xyk = -1; }, nullptr, nullptr, "不能为负数"},
        {"more received than due after the discount",
         [](BillInput& b) {
             // With 10 off, 140 is due, so the 150 received is too much even though it equals the
             // total before the discount.
             b.header.yh = 10;
             b.header.ss = 150;
         },
         nullptr, nullptr, "实收金额不能大于"},
        {"a commission without its line", [](BillInput& b) { b.commissions[0].key = 42; }, nullptr, nullptr,
         "找不到对应的消费项目"},
        {"1e20 pieces, whose void would not be the exact inverse",
         [](BillInput& b) { b.products[0].count = 1e20; }, nullptr, nullptr, "超出范围"},
        {"an amount past any bill", [](BillInput& b) { b.header.xyk = 2e10; }, nullptr, nullptr, "超出范围"},
        {"a remark of 1 MiB", [](BillInput& b) { b.header.remark = QString(1 << 20, u'x'); }, nullptr,
         nullptr, "超过100个字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bill is built anew inside the call, so no case sees the changes of the one before
        // it. The lambda returns the save's result, and save() leaves the text in message.
        expectRefusedLeavingNothing(c.setUp, c.undo, c.login, c.message, [&] {
            BillInput b = bill();
            b.header.ssxj = 150;
            c.change(b);
            return save(b);
        });
    }

    // A connection on which nobody has logged in.
    zd::ClientTransport other;
    other.open(QStringLiteral("127.0.0.1"), server.port(),
               QStringLiteral("marovi-0000000000000000000000000000AAAA"), SqlServer::kPassword);
    const QByteArray before = zd::test::dumpThroughQueries(server);
    // A call made directly on the transport has to supply the empty Result_Str slot itself. With
    // server.call the tests pass the arguments without it.
    QCborArray params{QString()};
    for (const QCborValue& v : zd::test::saveParams(bill()))
        params.append(v);
    const zd::CallAnswer a = other.call(zd::serverMethod(QStringLiteral("Update_Save_Consumption")), params);
    EXPECT_NE(a.result.toInteger(-1), 0);
    EXPECT_TRUE(a.params.at(0).toString().contains(u8("尚未登录")))
        << a.params.at(0).toString().toStdString();
    EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
}

// The request id, not the content of the bill, tells a retry from a new bill. The same id returns
// the first answer again, and a new id books again even for the same member and lines.
TEST_F(server_consumption, ARepeatedRequestBooksOnceAndAChangedBillBooksAgain)
{
    const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces);
    BillInput b = bill();
    b.header.czk = 150;
    ASSERT_EQ(save(b, request), 0) << message.toStdString();
    const QString first = number;
    const Aggregates once = aggregates();
    // The answer was lost; F5 again sends the same id.
    ASSERT_EQ(save(b, request), 0) << message.toStdString();
    // The desk gets the number of the bill already booked, so it can go on as if the first answer
    // had arrived.
    EXPECT_EQ(number, first);
    const Aggregates again = aggregates();
    EXPECT_EQ(again.balance, once.balance);
    EXPECT_EQ(again.facialsLeft, once.facialsLeft);
    EXPECT_EQ(scalar("select count(*) from Member_Account").toInt(), 1);

    b.header.remark = u8("改了备注");
    ASSERT_EQ(save(b, QUuid::createUuid().toString(QUuid::WithoutBraces)), 0) << message.toStdString();
    EXPECT_NE(number, first);
    // The stored value goes from 500 to 350 with the first save, stays there on the retry and
    // drops to 200 with the changed bill.
    EXPECT_EQ(aggregates().balance, once.balance - Currency::fromDouble(150));
    EXPECT_EQ(scalar("select count(*) from Member_Account").toInt(), 2);
}

TEST_F(server_consumption, AVoidGivesBackEverythingTheSaveBooked)
{
    // One suspended bill for the first case to clear. It is not put back, so the later cases start
    // without one.
    exec(u8("insert into TempSave_Consumption (Member_ID, T_ID, T_Name, dj, sl, zt) values ('M1', 'S1', "
            "'面部护理', 90, 1, 1)"));
    struct Case
    {
        const char* what;
        double ss, yh, ssxj, czk;
    };
    const Case cases[] = {
        {"stored value with a discount", 140, 10, 0, 140},
        {"cash", 150, 0, 150, 0},
        {"partly on account", 50, 0, 20, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the save, so that the void can be held to the exact earlier state, row by
        // row. Because that state is restored, the next case begins from the same figures.
        const QByteArray before = bookedState();
        const Aggregates start = aggregates();
        BillInput b = bill();
        b.header.ss = c.ss;
        b.header.yh = c.yh;
        b.header.ssxj = c.ssxj;
        b.header.czk = c.czk;
        // Two creams from the package on top of the two sold, which is why the stock below falls
        // by 4. It makes the void give back both kinds.
        b.packages[1].uses = 2;
        ASSERT_EQ(save(b), 0) << message.toStdString();
        EXPECT_EQ(scalar("select count(*) from TempSave_Consumption").toInt(), 0)
            << "the suspended bill goes";
        EXPECT_DOUBLE_EQ(aggregates().stock, start.stock - 4);
        // A request id of its own for the void, sent twice below. Without it the second call would
        // be refused as a bill that no longer exists.
        const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_EQ(voidBill(QStringLiteral("M1"), number, request), 0) << message.toStdString();
        // The answer was lost: the same request reverses nothing more.
        ASSERT_EQ(voidBill(QStringLiteral("M1"), number, request), 0) << message.toStdString();
        EXPECT_EQ(bookedState(), before);
        // The restored balance must still be the one the journal explains, so the reversal row has
        // to cancel the stored value as well as the member's column.
        EXPECT_EQ(aggregates().balance, journalBalance());

        const QString sums = QStringLiteral("select count(*), sum(YS), sum(SS), sum(YH), sum(xj), sum(czk), "
                                            "sum(xyk+djq+wx+zfb) from Member_Account_FKJL where DJ_ID='") +
                             number + QStringLiteral("'");
        const zd::test::SqlAnswer journal = server.query(sums);
        ASSERT_EQ(journal.code, 0) << journal.message.toStdString();
        EXPECT_EQ(journal.packet.rows.at(0).at(0).toInt(), 2) << "the bill and its reversal";
        // Column 0 is the row count. The other six are sums over the bill and its reversal and
        // must cancel out, as 140 and -140 do for the amount received in the first case.
        for (int i = 1; i < 7; ++i)
            EXPECT_EQ(asMoney(journal.packet.rows.at(0).at(i)), Currency()) << "column " << i;
        EXPECT_EQ(scalar(u8("select count(*) from StockChange where zt=7 and ztsm='销售退货' and Bill_ID='") +
                         number + u8("'"))
                      .toInt(),
                  2);
        // The 15 points the bill earned are taken back in a row whose remark ends with the bill
        // number, which is how it is found here.
        EXPECT_EQ(scalar(QStringLiteral("select Integral_Dec from Member_Integral where bz like '%") +
                         number + QStringLiteral("' and Integral_Dec > 0"))
                      .toInt(),
                  15);
        // A plain retry without a request id finds nothing left to void.
        EXPECT_NE(voidBill(QStringLiteral("M1"), number), 0);
        EXPECT_TRUE(message.contains(u8("不存在或已作废"))) << message.toStdString();
    }
}

TEST_F(server_consumption, AVoidRefusesWhatItCannotUndo)
{
    // One bill with 50 of 150 paid serves the whole table, as a refused void leaves it in place.
    // The unpaid 100 is what the repayment case needs.
    BillInput b = bill();
    b.header.ss = 50;
    b.header.ssxj = 50;
    ASSERT_EQ(save(b), 0) << message.toStdString();
    // Copied because number belongs to the last save, while the cases below keep referring to this
    // bill.
    const QString debtBill = number;
    struct Case
    {
        const char* what;
        const char* setUp;
        const char* undo;
        const char* message;
        const char* login = nullptr;
    };
    // The member has 100 + 15 = 115 points after the bill. Cutting them to 10 leaves fewer than
    // the 15 to be taken back, and the undo restores 115. The last case deletes a package row and
    // has no undo, so a new case belongs before it.
    const Case cases[] = {
        {"without right 9", nullptr, nullptr, "没有权限", "cashier"},
        {"a debt partly repaid",
         "insert into Member_Account_FKJL (Member_ID, DJ_ID, Fk_zt, SS, xj) select 'M1', DJ_ID, 3, 10, 10 "
         "from "
         "Member_Account",
         "delete from Member_Account_FKJL where Fk_zt=3", "已有还款"},
        {"points spent since", "update Member set Member_Integral=10 where Member_ID='M1'",
         "update Member set Member_Integral=115 where Member_ID='M1'", "积分已被使用"},
        {"package uses refunded since", "delete from Member_Package where id=1", nullptr, "已退费或删除"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefusedLeavingNothing(c.setUp, c.undo, c.login, c.message,
                                    [&] { return voidBill(QStringLiteral("M1"), debtBill); });
    }
    EXPECT_NE(voidBill(QStringLiteral("M2"), debtBill), 0) << "a bill of another member";
}

TEST_F(server_consumption, AWalkInBillTouchesNoMemberSavedOrVoided)
{
    // The full member table as bytes, so a change to any column of any member shows up after the
    // save and the void.
    const QByteArray members = server.query(QStringLiteral("select * from Member")).packet.toCborBytes();
    BillInput b = bill(u8("无"));
    b.header.ssxj = 150;
    b.header.guestName = u8("王五");
    ASSERT_EQ(save(b), 0) << message.toStdString();
    // The guest's name goes to Member_Temp, since a walk-in has no row in Member to hold it.
    EXPECT_EQ(scalar(u8("select count(*) from Member_Temp where Member_Name='王五'")).toInt(), 1);
    EXPECT_EQ(asMoney(scalar(u8("select xj from Member_Account_FKJL where Member_ID='无' and Fk_zt=2"))),
              Currency(150))
        << "the walk-in's cash counts in the shift";
    EXPECT_DOUBLE_EQ(scalar("select P_SL from Stock where P_ID='P1'").toDouble(), 28);
    ASSERT_EQ(voidBill(u8("无"), number), 0) << message.toStdString();
    EXPECT_EQ(server.query(QStringLiteral("select * from Member")).packet.toCborBytes(), members);
    EXPECT_DOUBLE_EQ(scalar("select P_SL from Stock where P_ID='P1'").toDouble(), 30);
    // A void deletes the bill's row here, while the journal keeps the payment and a reversal that
    // add up to zero. The filter on Fk_zt=2 leaves out the seeded recharge.
    EXPECT_EQ(scalar("select count(*) from Member_Account").toInt(), 0);
    EXPECT_EQ(moneyOf("select sum(xj) from Member_Account_FKJL where Fk_zt=2"), Currency());
}

TEST_F(server_consumption, ASuspendReplacesTheMembersSuspendedBill)
{
    // Sends an operator name of its own on purpose. The check further down finds admin in the
    // table, so the name stored is that of the session and not the one sent.
    const auto suspend = [&](const QString& memberId, const BillInput& b) {
        const zd::CallAnswer a =
            server.call(QStringLiteral("Update_TempSave_Consumption"),
                        zd::test::tempSaveParams(memberId, QStringLiteral("someone"), b));
        message = a.params.at(0).toString();
        return a.result.toInteger(-1);
    };
    const QByteArray booked = bookedState();
    BillInput b = bill();
    ASSERT_EQ(suspend(QStringLiteral("M1"), b), 0) << message.toStdString();
    // One row each for the service, the product and the ticked package use. The package row with 0
    // uses is not stored.
    EXPECT_EQ(scalar("select count(*) from TempSave_Consumption where Member_ID='M1'").toInt(), 3);
    b.products.clear();
    b.packages[0].uses = 2;
    ASSERT_EQ(suspend(QStringLiteral("M1"), b), 0) << message.toStdString();
    // With the product gone, two rows remain. Had the second suspend added to the first, there
    // would be five.
    EXPECT_EQ(scalar("select count(*) from TempSave_Consumption where Member_ID='M1'").toInt(), 2);
    EXPECT_EQ(scalar("select sl from TempSave_Consumption where zt=3 and T_ID='S1'").toInt(), 2);
    EXPECT_EQ(scalar("select min(U_Name) from TempSave_Consumption").toString(), QStringLiteral("admin"));
    // A suspended bill needs a member to hang on to: neither a walk-in nor M9, whom the fixture
    // does not create, gets one.
    EXPECT_NE(suspend(u8("无"), b), 0);
    EXPECT_NE(suspend(QStringLiteral("M9"), b), 0);
    EXPECT_EQ(bookedState(), booked) << "a suspended bill books nothing";
}

// Every mode the bill form and the desk send: ss is the sum of the tenders (the net cash kept,
// not the cash handed over). A header that disagrees is refused before anything is booked.
TEST_F(server_consumption, TheTendersMustAddUpToWhatWasReceived)
{
    struct Mode
    {
        const char* what;
        double ys, ss, yh, ssxj, czk, xyk, djq, wx, zfb;
        const char* refusal; // nullptr: booked
    };
    // The combined bill with every tender adds up as 20 + 50 + 30 + 15 + 20 + 10 = 145, and 5 off
    // makes 150. The rounded total of 149.50 is booked although the lines come to 150, so the
    // header's total may differ from them. The seven booked modes use 110 of the stored value and
    // 14 creams, which the fixture covers.
    const Mode modes[] = {
        {"cash with change (200.00 handed over)", 150, 150, 0, 150, 0, 0, 0, 0, 0, nullptr},
        {"cash with a discount", 150, 140, 10, 140, 0, 0, 0, 0, 0, nullptr},
        {"partly on account in cash", 150, 50, 0, 50, 0, 0, 0, 0, 0, nullptr},
        {"partly on account by bank card", 150, 70, 0, 0, 0, 70, 0, 0, 0, nullptr},
        {"combined with a debt", 150, 100, 0, 40, 60, 0, 0, 0, 0, nullptr},
        {"combined with every tender", 150, 145, 5, 20, 50, 30, 15, 20, 10, nullptr},
        {"the total typed over and rounded", 149.5, 149.5, 0, 149.5, 0, 0, 0, 0, 0, nullptr},
        {"cash handed over counted as received", 150, 150, 0, 200, 0, 0, 0, 0, 0, "不符"},
        {"a tender missing from ss", 150, 100, 0, 100, 0, 50, 0, 0, 0, "不符"},
        {"received without any tender", 150, 150, 0, 0, 0, 0, 0, 0, 0, "不符"},
        {"a tender of one cent too little", 150, 150, 0, 149.99, 0, 0, 0, 0, 0, "不符"},
        {"more received than due after the discount", 150, 145, 10, 145, 0, 0, 0, 0, 0, "实收金额不能大于"},
        {"a discount above the amount due", 150, 0, 150.01, 0, 0, 0, 0, 0, 0, "优惠金额不能大于应收金额"},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        BillInput b = bill();
        b.header.ys = m.ys;
        b.header.ss = m.ss;
        b.header.yh = m.yh;
        b.header.ssxj = m.ssxj;
        b.header.czk = m.czk;
        b.header.xyk = m.xyk;
        b.header.djq = m.djq;
        b.header.wx = m.wx;
        b.header.zfb = m.zfb;
        if (!m.refusal) {
            ASSERT_EQ(save(b), 0) << message.toStdString();
            // The text from qPrintable lives until the end of the full expression, which covers
            // the query made inside it. Do not keep the pointer in a variable.
            EXPECT_EQ(moneyOf(qPrintable(QStringLiteral("select SS from Member_Account_FKJL where DJ_ID='") +
                                         number + QStringLiteral("'"))),
                      Currency::fromDouble(m.ss));
            // A booked bill changes the tables, so the comparison of dumps below is for the
            // refused ones only.
            continue;
        }
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(save(b), 0);
        EXPECT_TRUE(message.contains(u8(m.refusal))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
    }

    // The desk's quick package use: every amount 0, only a package row ticked.
    BillInput quick;
    // No lines, commissions or tenders are set: 0 received matches 0 tendered, so the rule about
    // tenders lets the bill through.
    quick.header.memberId = QStringLiteral("M1");
    quick.packages = {{1, QStringLiteral("S1"), u8("面部护理"), 0, 30, 1},
                      {2, QStringLiteral("P1"), u8("面霜"), 1, 20, 0}};
    const qint64 facials = aggregates().facialsLeft;
    ASSERT_EQ(save(quick), 0) << message.toStdString();
    EXPECT_EQ(aggregates().facialsLeft, facials - 1);
    EXPECT_EQ(
        moneyOf(qPrintable(QStringLiteral("select YS+SS+YH+xj+czk from Member_Account_FKJL where DJ_ID='") +
                           number + QStringLiteral("'"))),
        Currency());
}

// The package-service dialog sends a percentage with the rate alone: the commission is the rate
// of the package's unit price for each use, whatever unit price the desk shows.
TEST_F(server_consumption, APercentageOnPackageUsesEarnsRateTimesUnitPriceTimesUses)
{
    BillInput b = bill();
    b.header.ssxj = 150;
    b.packages[0].uses = 3;
    // A price the server must not use. With it the commission would be 10% x 99 x 3 = 29.70
    // instead of 9.00.
    b.packages[0].price = 99; // the package row holds 30.00
    QCborArray params = zd::test::saveParams(b);
    // The commission packet is at index 5 of the arguments as sent, without the leading
    // Result_Str. Columns are looked up by name, so the test does not depend on their order in the
    // packet.
    zd::DataPacket commissions = zd::DataPacket::fromCbor(params.at(5));
    const int tclx = commissions.fieldIndex(u"tclx");
    const int tcbl = commissions.fieldIndex(u"tcbl");
    const int tcje = commissions.fieldIndex(u"tcje");
    for (zd::PacketRow& row : commissions.rows) {
        // Marks both commissions as a percentage of 10. The package one keeps an amount of 0,
        // which the server has to work out itself.
        row[tclx] = qint64(1);
        row[tcbl] = 10.0;
        // The service dialog's percentage arrives worked out: rate of the unit price.
        row[tcje] = row.at(commissions.fieldIndex(u"zt")).toInt() == 1 ? 10.0 : 0.0;
    }
    // The packet was decoded into a separate object, so the changes reach the server only once it
    // is encoded back into the arguments.
    params[5] = commissions.toCbor();
    const zd::CallAnswer a = server.call(QStringLiteral("Update_Save_Consumption"), params);
    ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    const QString billNumber = a.params.at(1).toString();

    const zd::test::SqlAnswer rows =
        server.query(QStringLiteral("select kind, tcje, sl, T_ID from StaffTC where DJ_ID='") + billNumber +
                     QStringLiteral("' order by kind"));
    ASSERT_EQ(rows.code, 0) << rows.message.toStdString();
    // One commission for the service line and one for the package use. Sorting by kind puts the
    // service, kind 1, before the package, kind 3.
    ASSERT_EQ(rows.packet.rows.size(), 2);
    EXPECT_EQ(rows.packet.rows[0][0].toInt(), 1);
    EXPECT_EQ(asMoney(rows.packet.rows[0][1]), Currency(10)) << "a service line keeps its amount";
    EXPECT_EQ(rows.packet.rows[1][0].toInt(), 3);
    EXPECT_EQ(asMoney(rows.packet.rows[1][1]), Currency(9)) << "10% x 30.00 x 3 uses";
    EXPECT_DOUBLE_EQ(rows.packet.rows[1][2].toDouble(), 3);
}

// A sale's stock movement names its bill in a column of its own; DW_ID is the supplier's.
TEST_F(server_consumption, ASaleMovementNamesItsBillAndNoSupplier)
{
    BillInput b = bill();
    b.header.ssxj = 150;
    ASSERT_EQ(save(b), 0) << message.toStdString();
    const zd::test::SqlAnswer rows = server.query(
        u8("select zt, sl, kc_sl, DW_ID, Bill_ID, dj, dzl, cb from StockChange where p_id='P1' order by id"));
    ASSERT_EQ(rows.code, 0) << rows.message.toStdString();
    // The package's cream row is sent with 0 uses and must not leave a movement of its own, so the
    // sale of two creams is the only one.
    ASSERT_EQ(rows.packet.rows.size(), 1);
    const zd::PacketRow& sale = rows.packet.rows[0];
    EXPECT_EQ(sale[0].toInt(), 6);
    EXPECT_DOUBLE_EQ(sale[2].toDouble(), 28) << "the stock after the row";
    EXPECT_EQ(sale[3].toString(), QString());
    EXPECT_EQ(sale[4].toString(), number);
    // 12 is the cost price of the stock row in the fixture, copied into the movement when the sale
    // is booked.
    EXPECT_EQ(asMoney(sale[7]), Currency(12)) << "the cost at the sale";
    ASSERT_EQ(voidBill(QStringLiteral("M1"), number), 0) << message.toStdString();
    // The return repeats the sale with the sign turned: 2 creams come in, the stock after the row
    // is 28 + 2 = 30, and cost and bill number are those of the sale.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from StockChange where zt=7 and sl=2 and kc_sl=30 and "
                                    "cb=12 and DW_ID='' and Bill_ID='") +
                     number + QStringLiteral("'"))
                  .toInt(),
              1);
}

} // namespace
