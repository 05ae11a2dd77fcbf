/*
 * Checks the sales figures per employee that Select_Ygyj returns for a range of days. SetUp saves
 * one bill that counts and one that is voided, then adds commission rows directly for sales no
 * bill here covers. The tests ask for names through rows or performance, and expectRows compares
 * the returned packet with the expected figures row by row. The amounts are chosen so that a
 * voided bill, a sale of another day or a similar name would show up as a wrong number.
 */
#include "SqlServerSupport.h"

#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "platform/wire/Messages.h"
#include "tests/fixtures/BillPackets.h"

#include <QDate>
#include <gtest/gtest.h>

using zd::Currency;
using zd::DataPacket;
using zd::test::BillInput;
using zd::test::SqlServer;

namespace {

QString text8(const char* text)
{
    return QString::fromUtf8(text);
}

// Brings a figure to Currency whether the packet delivers it as Currency or as another number, so
// that amounts are compared exactly and not as doubles.
Currency moneyValue(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>()
                                                           : Currency::fromDouble(v.toDouble());
}

// One expected result row. The figures are sales values, not commissions: a package sold for 600
// with a commission of 30 counts as 600.
struct PerformanceRow
{
    const char* name;
    // Number of services performed, compared as an integer; the amounts below are compared as
    // money.
    qint64 services;
    double serviceAmount, products, packages, cards;
};

// Walk-in bills at the head office: "王芳" serves a facial, "芳" (a part of her name) sells two
// creams; a second bill of "芳"'s is voided.
class server_staff_performance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        // The bills below refer to S1 and P1, so these rows must exist before the first save. The
        // stock of 30 covers the 2 and 3 creams sold.
        for (const char* sql : {"insert into Services (S_ID, S_Name, S_Price) values ('S1', '面部护理', 100)",
                                "insert into Product (P_ID, P_Name, P_S_Price) values ('P1', '面霜', 25)",
                                "insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) values ('P1', "
                                "'01', '总店', 30, 12)"})
            zd::test::execOrFail(server, text8(sql));
        // Used for the seeded rows and as both ends of the range in rows, so it has to be the day
        // on which the bills are saved.
        today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

        BillInput kept;
        kept.header.memberId = QStringLiteral("无");
        // The total matches the lines: one facial at 100 plus two creams at 25 make 150. The
        // voided bill adds up the same way, 2 x 100 + 3 x 25 = 275.
        kept.header.ys = kept.header.ss = kept.header.ssxj = 150;
        kept.services = {{1, QStringLiteral("S1"), text8("面部护理"), 100, 1, text8("王芳;")}};
        kept.products = {{2, QStringLiteral("P1"), text8("面霜"), 25, 2, text8("芳;")}};
        // Each entry names the employee, the commission and the item; the last number is 1 for the
        // service and 2 for the product.
        kept.commissions = {{1, text8("王芳"), 10, QStringLiteral("S1"), 1},
                            {2, text8("芳"), 5, QStringLiteral("P1"), 2}};
        save(kept);

        BillInput voided;
        voided.header.memberId = QStringLiteral("无");
        voided.header.ys = voided.header.ss = voided.header.ssxj = 275;
        voided.services = {{1, QStringLiteral("S1"), text8("面部护理"), 100, 2, text8("芳;")}};
        voided.products = {{2, QStringLiteral("P1"), text8("面霜"), 25, 3, text8("芳;")}};
        voided.commissions = {{1, text8("芳"), 20, QStringLiteral("S1"), 1},
                              {2, text8("芳"), 7, QStringLiteral("P1"), 2}};
        // Saving returns the number of the new bill, which the call below needs to void exactly
        // this one.
        const QString number = save(voided);
        const zd::CallAnswer v = server.call(QStringLiteral("Delete_Consumption"),
                                             {QStringLiteral("无"), number, QString(), QString(), 0});
        ASSERT_EQ(v.result.toInteger(-1), 0) << v.params.at(0).toString().toStdString();

        // A package sold and a card sold as their methods leave them, a recharge (no column of
        // its own) and a facial of yesterday.
        const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
        // The kind at the end of each row decides its column: 11 goes to packages and 12 to cards,
        // while the recharge with kind 10 must appear in none. Yesterday's facial has kind 1 and
        // counts as a service once the range includes that day.
        const zd::test::SqlAnswer seeded = server.seed(
            text8("insert into StaffTC (Staff_name, tcje, T_Name, dj, sl, Date_Time, kind) values "
                  "('王芳', 30, '美白套餐', 600, 1, '") +
            today + text8(" 15:00:00', 11), ('芳', 20, '金卡', 300, 1, '") + today +
            text8(" 16:00:00', 12), ('王芳', 5, '储值卡交费', 1000, 1, '") + today +
            text8(" 16:30:00', 10), ('王芳', 10, '面部护理', 100, 1, '") + yesterday +
            text8(" 10:00:00', 1)"));
        ASSERT_EQ(seeded.code, 0) << seeded.message.toStdString();
    }

    QString save(const BillInput& bill)
    {
        const zd::CallAnswer a =
            server.call(QStringLiteral("Update_Save_Consumption"), zd::test::saveParams(bill));
        // Does not stop the caller, because a fatal assertion is not possible in a function that
        // returns a value.
        EXPECT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
        return a.params.at(1).toString();
    }

    zd::CallAnswer performance(const QString& from, const QString& to, const QString& names)
    {
        // The empty fourth argument is the place where the answer delivers its packet. In the
        // answer, index 0 holds the message, so the packet is found at index 4.
        return server.call(QStringLiteral("Select_Ygyj"), {from, to, names, QCborValue()});
    }

    // The rows of a successful call.
    DataPacket rows(const QString& names)
    {
        const zd::CallAnswer a = performance(today, today, names);
        EXPECT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
        // A refused call may come back with fewer values. An empty packet then lets the row count
        // fail in expectRows, where reading index 4 would go out of range.
        return a.params.size() > 4 ? DataPacket::fromCbor(a.params.at(4)) : DataPacket{};
    }

    static void expectRows(const DataPacket& p, const QList<PerformanceRow>& expected)
    {
        // Fatal, because the loop below reads p.rows by the index of the expected row.
        ASSERT_EQ(p.rows.size(), expected.size());
        const QStringList fields{"ygmc", "fwcs", "fwje", "cpze", "tcze", "hykze"};
        // Makes sure each column exists before its index is used; a missing field gives a negative
        // index.
        for (const QString& f : fields)
            ASSERT_GE(p.fieldIndex(f), 0) << f.toStdString();
        // The declared width agrees with the longest name the method takes: 51 characters are
        // refused further down.
        EXPECT_EQ(p.fields[p.fieldIndex(QStringLiteral("ygmc"))].size, 50);
        EXPECT_EQ(p.fields[p.fieldIndex(QStringLiteral("fwcs"))].type, zd::FieldType::Integer);
        for (int i = 0; i < expected.size(); ++i) {
            const PerformanceRow& e = expected[i];
            const zd::PacketRow& r = p.rows[i];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(r[p.fieldIndex(QStringLiteral("ygmc"))].toString(), text8(e.name));
            EXPECT_EQ(r[p.fieldIndex(QStringLiteral("fwcs"))].toLongLong(), e.services);
            EXPECT_EQ(moneyValue(r[p.fieldIndex(QStringLiteral("fwje"))]),
                      Currency::fromDouble(e.serviceAmount));
            EXPECT_EQ(moneyValue(r[p.fieldIndex(QStringLiteral("cpze"))]), Currency::fromDouble(e.products));
            EXPECT_EQ(moneyValue(r[p.fieldIndex(QStringLiteral("tcze"))]), Currency::fromDouble(e.packages));
            EXPECT_EQ(moneyValue(r[p.fieldIndex(QStringLiteral("hykze"))]), Currency::fromDouble(e.cards));
        }
    }

    SqlServer server;
    QString today;
};

TEST_F(server_staff_performance, EachNameGetsItsOwnRowsExactlyAndTheVoidedBillNone)
{
    // A short name never takes the figures of a longer one that contains it.
    expectRows(rows(text8("芳")), {{"芳", 0, 0, 50, 0, 300}});
    // The 100 is today's facial from the kept bill and the 600 the seeded package. The recharge of
    // 1000 and yesterday's facial must not show.
    expectRows(rows(text8("王芳")), {{"王芳", 1, 100, 0, 600, 0}});
}

TEST_F(server_staff_performance, AListGivesOneRowPerNameInItsOrderWithZeros)
{
    // Names come one per line. Blanks around a name are cut, empty lines are skipped, and the
    // second 王芳 adds no row. A name without sales still gets a row of zeros.
    expectRows(rows(text8("王芳\r\n  芳  \r\n\r\n无名\r\n王芳\r\n")),
               {{"王芳", 1, 100, 0, 600, 0}, {"芳", 0, 0, 50, 0, 300}, {"无名", 0, 0, 0, 0, 0}});
    // No names is a valid request: the call succeeds and returns no rows.
    expectRows(rows(QString()), {});
    // Two days take yesterday's facial in.
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const zd::CallAnswer a = performance(yesterday, today, text8("王芳"));
    ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    // Two facials at 100, yesterday's and today's, make 200; the package figure stays at 600.
    expectRows(DataPacket::fromCbor(a.params.at(4)), {{"王芳", 2, 200, 0, 600, 0}});
}

TEST_F(server_staff_performance, BadRangesAndNamesAreRefusedWithAReason)
{
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // A null reason marks input that has to be accepted. The other cases each break one rule:
    // month 13, a time after the date, a start after the end, and a name of 51 characters.
    const struct
    {
        QString from, to, names;
        const char* reason;
    } cases[] = {
        {QStringLiteral("2024-13-01"), today, text8("芳"), "日期格式不正确"},
        {today, QStringLiteral("2024-05-06 10:00"), text8("芳"), "日期格式不正确"},
        {tomorrow, today, text8("芳"), "开始日期不能晚于结束日期"},
        {today, today, QString(51, u'芳'), "过长"},
        // A name is a value, never SQL.
        {today, today, text8("芳') or 1=1 --"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.toStdString());
        const zd::CallAnswer a = performance(c.from, c.to, c.names);
        if (!c.reason) {
            ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
            const DataPacket p = DataPacket::fromCbor(a.params.at(4));
            ASSERT_EQ(p.rows.size(), 1);
            // Nobody has this name, so its single row must show zero products. Had the text been
            // read as a condition, the 50 from the kept bill could appear here.
            EXPECT_EQ(moneyValue(p.rows[0][p.fieldIndex(QStringLiteral("cpze"))]), Currency());
            continue;
        }
        EXPECT_NE(a.result.toInteger(-1), 0);
        EXPECT_TRUE(a.params.at(0).toString().contains(text8(c.reason)))
            << a.params.at(0).toString().toStdString();
    }
}

TEST(server_staff_performance_login, AConnectionWithoutAnOperatorIsRefused)
{
    // Built without the fixture, whose server already has an operator logged in; here the second
    // argument is false and no login follows.
    SqlServer server({}, false);
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    // The dates are well formed and in order and the name is short, so none of the input checks
    // tested above explains the refusal.
    const zd::CallAnswer a = server.call(
        QStringLiteral("Select_Ygyj"),
        {QStringLiteral("2024-05-01"), QStringLiteral("2024-05-31"), QStringLiteral("x"), QCborValue()});
    EXPECT_NE(a.result.toInteger(-1), 0);
}

} // namespace
