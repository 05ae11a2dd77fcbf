/*
 * Checks the server calls Select_Jbtj, which answers a shift's figures in one row, and
 * Update_Jbtj, which writes the handover row. SetUp loads the rows of kDay, and the tests then
 * call the server over them. The first test lets partSql complete the queries of partQueries for
 * several ranges and compares their results, field by field, with the single call. The later ones
 * hold chosen fields against sums worked out from kDay or from rows they insert themselves. The
 * handover test also compares the stored row with the figures of the same span, so it depends on
 * Select_Jbtj being right.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "platform/wire/Messages.h"

#include <QDateTime>
#include <QThread>
#include <gtest/gtest.h>

using zd::Currency;
using zd::DataPacket;
using zd::test::SqlServer;

namespace {

// A day of two operators at the head office and one at branch 02, written as the money methods
// write their rows: refunds negative, the tenders split, the kind prefixes kept. Every kind of the
// journal, bills in each tender (a walk-in among them), a repayment, and rows stamped in the
// handover minute 18:30 before and after its second.
const char* const kDay[] = {
    "insert into Member (Member_ID, Member_Name, Member_JoinDate, Chain_ID) values "
    "('M1', '甲', '2024-05-06 09:10:00', '01'), ('M2', '乙', '2024-05-06 11:00:00', '02'), "
    "('M3', '丙', '2024-05-05 12:00:00', '01')",
    "insert into Member_Account_FKJL (Member_ID, Date_Time, YS, SS, YH, BZ, U_Name, Chain_ID, Fk_zt, "
    "Consumption_ZT, xj, czk, xyk, djq, wx, zfb, Member_Money) values "
    // admin: a new member's card and package, recharge, package, refunds, bills, repayment
    "('M1', '2024-05-06 09:10:00', 500, 500, 0, '添加会员时交费;', 'admin', '01', 0, 1, 300.1, 0, 199.9, 0, "
    "0, 0, 500),"
    "('M1', '2024-05-06 09:10:00', 300, 280, 20, '添加会员时交费;', 'admin', '01', 1, 1, 80, 0, 0, 0, 200, "
    "0, 0),"
    "('M1', '2024-05-06 10:00:00', 200, 200, 0, '储值卡交费;充值', 'admin', '01', 0, 1, 0, 0, 0, 0, 0.3, "
    "199.7, 200),"
    "('M1', '2024-05-06 10:30:00', 600, 600, 0, '套餐交费;', 'admin', '01', 1, 1, 100, 0, 0, 500, 0, 0, 0),"
    "('M1', '2024-05-06 11:00:00', -50, -50, 0, '储值退费;', 'admin', '01', 4, 1, -50, 0, 0, 0, 0, 0, -50),"
    "('M1', '2024-05-06 11:30:00', -120.2, -120.2, 0, '套餐退费;', 'admin', '01', 5, 1, -20.1, -100.1, 0, 0, "
    "0, 0, 0),"
    "('M1', '2024-05-06 12:00:00', 150, 150, 0, '', 'admin', '01', 2, 2, 0, 150, 0, 0, 0, 0, 0),"
    "('无', '2024-05-06 12:30:00', 80, 80, 0, '', 'admin', '01', 2, 2, 30, 0, 50, 0, 0, 0, 0),"
    "('无', '2024-05-06 13:00:00', 45.5, 45.5, 0, '', 'admin', '01', 2, 2, 0, 0, 0, 0, 20.5, 25, 0),"
    "('M1', '2024-05-06 14:00:00', 0, 60, 0, '', 'admin', '01', 3, 1, 10, 50, 0, 0, 0, 0, 0),"
    "('M1', '2024-05-06 18:30:00', 30, 30, 0, '', 'admin', '01', 2, 2, 30, 0, 0, 0, 0, 0, 0),"
    "('M1', '2024-05-06 18:30:10', 40, 40, 0, '', 'admin', '01', 2, 2, 40, 0, 0, 0, 0, 0, 0),"
    // lina, after she took the desk at 18:30:20, and at branch 02 in the morning
    "('M2', '2024-05-06 18:30:40', 70, 70, 0, '', 'lina', '01', 2, 2, 70, 0, 0, 0, 0, 0, 0),"
    "('M2', '2024-05-06 19:00:00', 100, 100, 0, '储值卡交费;', 'lina', '01', 0, 1, 100, 0, 0, 0, 0, 0, 100),"
    "('M2', '2024-05-06 08:00:00', 99, 99, 0, '储值卡交费;', 'lina', '02', 0, 1, 99, 0, 0, 0, 0, 0, 99)",
    "insert into Member_Consumption (Consumption_id, Member_ID, T_ID, dj, sl, zt, Date_Time, Chain_ID, "
    "u_name) "
    "values ('B1', 'M1', 'S1', 100, 1, 1, '2024-05-06 12:00:00', '01', 'admin'),"
    "('B1', 'M1', 'P1', 25, 2, 2, '2024-05-06 12:00:00', '01', 'admin'),"
    "('B1', 'M1', 'S1', 30, 1, 3, '2024-05-06 12:00:00', '01', 'admin'),"
    "('B2', '无', 'P1', 20.1, 3, 4, '2024-05-06 12:30:00', '01', 'admin'),"
    "('B3', 'M2', 'S1', 70, 1, 1, '2024-05-06 18:30:40', '01', 'lina')",
};

// The fifteen queries as the shift window sends them, each with the fields it fills.
struct PartQuery
{
    const char* table; // F for the operator's journal rows
    const char* select;
    // Joined to the other conditions with "and", so alternatives need parentheses: a bare fk_zt=4
    // or fk_zt=5 would take the fk_zt=5 rows of all times and operators. An empty text adds
    // nothing.
    const char* where;
    // One name for each column of select, in the same order, because the test pairs them by index.
    QList<const char*> fields;
};

const QList<PartQuery>& partQueries()
{
    // The % lets longer notes match too, so the recharge noted 储值卡交费;充值 counts in jf_czk. A total
    // need not equal the tenders beside it: the tf query leaves czk out, so the 100.1 refunded
    // there shows in tf_ss but in no tf tender.
    static const QList<PartQuery> queries = {
        {"Member", "count(*)", "", {"xzhy"}},
        {"F", "sum(ss)", "fk_zt=0 and bz like '添加会员时交费;%'", {"xzhy_czk"}},
        {"F", "sum(ss)", "fk_zt=1 and bz like '添加会员时交费;%'", {"xzhy_tc"}},
        {"F",
         "sum(SS),sum(xj),sum(xyk),sum(djq),sum(wx),sum(zfb)",
         "bz like '添加会员时交费;%' and (fk_zt=0 or fk_zt=1)",
         {"xzhy_ss", "xzhy_xj", "xzhy_xyk", "xzhy_djq", "xzhy_wx", "xzhy_zfb"}},
        {"F", "sum(ss)", "fk_zt=0 and bz like '储值卡交费;%'", {"jf_czk"}},
        {"F", "sum(ss)", "fk_zt=1 and bz like '套餐交费;%'", {"jf_tc"}},
        {"F",
         "sum(SS),sum(xj),sum(xyk),sum(djq),sum(czk),sum(wx),sum(zfb)",
         "Consumption_ZT=1 and (bz like '储值卡交费;%' or bz like '套餐交费;%') and (fk_zt=0 or fk_zt=1)",
         {"jf_ss", "jf_xj", "jf_xyk", "jf_djq", "jf_czkzf", "jf_wx", "jf_zfb"}},
        {"F", "abs(sum(ss))", "fk_zt=4", {"tf_czk"}},
        {"F", "abs(sum(ss))", "fk_zt=5", {"tf_tc"}},
        {"F",
         "abs(sum(ss)),abs(sum(xj)),abs(sum(xyk)),abs(sum(djq)),abs(sum(wx)),abs(sum(zfb))",
         "(fk_zt=4 or fk_zt=5)",
         {"tf_ss", "tf_xj", "tf_xyk", "tf_djq", "tf_wx", "tf_zfb"}},
        {"C", "sum(dj*sl)", "zt=1", {"xf_hl"}},
        {"C", "sum(dj*sl)", "zt=2", {"xf_cp"}},
        {"C", "sum(dj*sl)", "(zt=3 or zt=4)", {"xf_tc"}},
        {"F",
         "sum(SS),sum(xj),sum(xyk),sum(djq),sum(czk),sum(wx),sum(zfb)",
         "fk_zt=2",
         {"xf_ss", "xf_xj", "xf_xyk", "xf_djq", "xf_czk", "xf_wx", "xf_zfb"}},
        {"F",
         "sum(ss),sum(xj),sum(xyk),sum(djq),sum(czk),sum(wx),sum(zfb)",
         "fk_zt=3",
         {"hk_ss", "hk_xj", "hk_xyk", "hk_djq", "hk_czk", "hk_wx", "hk_zfb"}},
    };
    return queries;
}

// Times are text and both ends are included. An empty name stands for all operators, an empty
// branch for all branches.
struct Range
{
    QString from, to, name, branch;
};

// For xf_hl in admin's shift this gives sum(dj*sl) from Member_Consumption within the Date_Time
// bounds, with u_name='admin' and zt=1. The end goes in as given, not widened to its whole minute
// or day as Select_Jbtj does it.
QString partSql(const PartQuery& q, const Range& r)
{
    // QLatin1String makes these comparisons of text, not of pointers. Whatever is neither Member
    // nor C reads the journal.
    const QString table = q.table == QLatin1String("Member") ? u8("Member")
                          : q.table == QLatin1String("C")    ? u8("Member_Consumption")
                                                             : u8("Member_Account_fkjl");
    const QString time = table == QLatin1String("Member") ? u8("Member_JoinDate") : u8("Date_Time");
    QString sql = u8("select ") + u8(q.select) + u8(" from ") + table + u8(" where ") + time + u8(">='") +
                  r.from + u8("' and ") + time + u8("<='") + r.to + u8("'");
    // Members are not filtered by operator, so xzhy counts all who joined in the span even when
    // the range names one.
    if (!r.name.isEmpty() && table != QLatin1String("Member"))
        sql += u8(" and u_name='") + r.name + u8("'");
    if (!r.branch.isEmpty())
        sql += u8(" and Chain_ID='") + r.branch + u8("'");
    if (*q.where)
        sql += u8(" and ") + u8(q.where);
    return sql;
}

class server_shift_figures : public ::testing::Test
{
protected:
    // A fatal failure here keeps GoogleTest from running the test body. The tests expect exact
    // sums and counts, so the server must hold no other rows in the spans they ask for.
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        for (const char* sql : kDay)
            zd::test::execOrFail(server, u8(sql));
    }

    // The one row of Select_Jbtj; the test fails when the call does.
    DataPacket figures(const Range& r)
    {
        const zd::CallAnswer a =
            server.call(u8("Select_Jbtj"), {r.from, r.to, r.name, r.branch, QCborValue()});
        // EXPECT, because ASSERT cannot be used in a function that returns a value. A result that
        // is no integer reads as -1 and fails as well.
        EXPECT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
        if (a.params.size() < 6)
            return {};
        DataPacket p = DataPacket::fromCbor(a.params.at(5));
        EXPECT_EQ(p.rows.size(), 1);
        return p;
    }
    static QVariant value(const DataPacket& p, const char* field)
    {
        // An unknown field records a failure and gives a null value instead of reading outside the
        // row. The rows are checked too, since figures() can return an empty packet.
        const int at = p.fieldIndex(QLatin1String(field));
        EXPECT_GE(at, 0) << field;
        return at < 0 || p.rows.isEmpty() ? QVariant() : p.rows[0][at];
    }
    static Currency money(const QVariant& v)
    {
        // Brings both sides of a comparison to Currency, whatever number type they arrive in. A
        // null becomes 0 here, so tests that care about null must check isNull() themselves.
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>();
        return Currency::fromDouble(v.toDouble());
    }

    SqlServer server;
};

TEST_F(server_shift_figures, OneCallGivesWhatTheFifteenQueriesGive)
{
    // The first two ranges part the minute 18:30 at second 20: admin's rows of 18:30:00 and
    // 18:30:10 fall in the first, lina's of 18:30:40 in the second. 2024-05-07 has no rows and so
    // gives null sums. The ends carry seconds or lie far past the data, because partSql does not
    // widen them.
    const Range ranges[] = {
        {u8("2024-05-06 09:00:00"), u8("2024-05-06 18:30:20"), u8("admin"), {}},
        {u8("2024-05-06 18:30:20"), u8("2024-05-06 23:00:00"), u8("lina"), {}},
        {u8("2024-05-06 00:00:00"), u8("2024-05-06 23:59:59"), {}, {}},
        {u8("2024-05-06 00:00:00"), u8("2024-05-06 23:59:59"), {}, u8("02")},
        {u8("2024-05-07 00:00:00"), u8("2024-05-07 23:59:59"), u8("admin"), {}},
        // Every row there is: the lines through the index holding their columns, the journal by a scan.
        {u8("2000-01-01"), u8("2099-12-31"), {}, {}},
        {u8("2000-01-01"), u8("2099-12-31"), {}, u8("02")},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE((r.from + u' ' + r.name + u' ' + r.branch).toStdString());
        const DataPacket p = figures(r);
        for (const PartQuery& q : partQueries()) {
            const zd::test::SqlAnswer a = server.query(partSql(q, r));
            // Fatal, because rows[0] is read next.
            ASSERT_EQ(a.code, 0) << a.message.toStdString();
            ASSERT_EQ(a.packet.rows.size(), 1);
            for (int i = 0; i < q.fields.size(); ++i) {
                const QVariant expected = a.packet.rows[0][i];
                const QVariant got = value(p, q.fields[i]);
                // A sum over no rows is null, while a count gives 0. This is checked apart from
                // the amount because money() would hide the difference.
                EXPECT_EQ(got.isNull(), expected.isNull()) << q.fields[i];
                if (!expected.isNull()) {
                    EXPECT_EQ(money(got), money(expected)) << q.fields[i];
                }
            }
        }
    }
}

TEST_F(server_shift_figures, AShiftSumsItsOperatorsRowsAndTheRefundsAsAbsoluteValues)
{
    const DataPacket p = figures({u8("2024-05-06 09:00:00"), u8("2024-05-06 18:30:20"), u8("admin"), {}});
    // Worked out from admin's rows: xf_tc takes kinds 3 and 4, 30*1 + 20.1*3 = 90.3, and xf_ss is
    // 150 + 80 + 45.5 + 30 + 40 = 345.5, with both his rows of 18:30. tf_ss is 50 + 120.2, but
    // tf_xj only 50 + 20.1 = 70.1.
    const struct
    {
        const char* field;
        double amount;
    } expected[] = {
        {"xzhy_czk", 500}, {"xzhy_tc", 280}, {"xzhy_ss", 780}, {"xzhy_xj", 380.1}, {"xzhy_xyk", 199.9},
        {"xzhy_wx", 200},  {"jf_czk", 200},  {"jf_tc", 600},   {"jf_ss", 800},     {"jf_djq", 500},
        {"jf_zfb", 199.7}, {"tf_czk", 50},   {"tf_tc", 120.2}, {"tf_ss", 170.2},   {"tf_xj", 70.1},
        {"xf_hl", 100},    {"xf_cp", 50},    {"xf_tc", 90.3},  {"xf_ss", 345.5},   {"xf_czk", 150},
        {"xf_xj", 100},    {"hk_ss", 60},    {"hk_czk", 50},   {"hk_xj", 10},
    };
    for (const auto& e : expected)
        EXPECT_EQ(money(value(p, e.field)), Currency::fromDouble(e.amount)) << e.field;
    // M1 of branch 01 and M2 of branch 02 joined within the span, M3 the day before.
    EXPECT_EQ(value(p, "xzhy").toInt(), 2) << "members of every branch, of no operator";
}

TEST_F(server_shift_figures, AnEndToTheMinuteCoversThatWholeMinute)
{
    // 18:30:10 lies inside a shift ending "18:30", and a day range covers the whole day.
    const DataPacket minute = figures({u8("2024-05-06 18:30"), u8("2024-05-06 18:30"), u8("admin"), {}});
    // 30 from 18:30:00 plus 40 from 18:30:10. Lina's 70 of 18:30:40 is in the same minute but
    // belongs to another operator.
    EXPECT_EQ(money(value(minute, "xf_ss")), Currency(70));
    const DataPacket day = figures({u8("2024-05-06"), u8("2024-05-06"), {}, u8("01")});
    // Adds lina's bill of 70 to admin's 345.5. Her 100 of 19:00 is a recharge with fk_zt 0 and
    // stays out of xf_ss.
    EXPECT_EQ(money(value(day, "xf_ss")), Currency::fromDouble(345.5 + 70));
    const zd::CallAnswer bad =
        server.call(u8("Select_Jbtj"), {u8("gestern"), u8("2024-05-06"), u8(""), u8(""), QCborValue()});
    EXPECT_NE(bad.result.toInteger(-1), 0);
}

TEST_F(server_shift_figures, AnEmptyShiftHasNoSumsButCountsEveryBranchsMembers)
{
    const DataPacket p = figures({u8("2024-05-06 09:00:00"), u8("2024-05-06 12:00:00"), u8("nobody"), {}});
    // Starts at 1 because the first column is the count xzhy, which is 0 or more but not null.
    for (int i = 1; i < p.fields.size(); ++i)
        EXPECT_TRUE(p.rows[0][i].isNull()) << p.fields[i].name.toStdString();
    EXPECT_EQ(value(p, "xzhy").toInt(), 2);
}

// The handover row sums the outgoing operator's rows from his login second to the server's
// second of the handover; the rows he writes after it belong to his next shift only.
TEST_F(server_shift_figures, TheHandoverRowHoldsTheShiftUpToItsSecondAndIsWrittenOnce)
{
    // Two seconds back, so the row stamped with the login second lies inside the span. The rows of
    // kDay are older and stay out of it.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-2);
    const QString login = start.toString(u8("yyyy-MM-dd HH:mm:ss"));
    zd::test::execOrFail(
        server, u8("insert into Member_Account_FKJL (Member_ID, Date_Time, SS, U_Name, Chain_ID, Fk_zt, "
                   "Consumption_ZT, xj, czk, xyk, djq, wx, zfb) values ('M1', '") +
                    login + u8("', 10, 'admin', '01', 2, 2, 1.1, 2.2, 3.3, 0, 0, 3.4)"));
    // The same id in both calls makes the second one a repeat; the row count below shows that it
    // adds no second row.
    const QString request = u8("4b1d7a4e-37f3-4c8e-9d61-0a9c2b7d5e11");
    const zd::CallAnswer a =
        server.call(u8("Update_Jbtj"), {login, u8("admin"), u8("01"), QString()}, request);
    ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    const QString end = a.params.at(4).toString();
    // Nineteen characters mean a time to the second. Texts of this form sort by time, and left(16)
    // cuts them to the minute.
    ASSERT_EQ(end.size(), 19);
    EXPECT_GE(end, login);
    const zd::CallAnswer again =
        server.call(u8("Update_Jbtj"), {login, u8("admin"), u8("01"), QString()}, request);
    EXPECT_EQ(again.params.at(4).toString(), end) << "a retry gets the stored answer";

    const zd::test::SqlAnswer row =
        server.query(u8("select Rq_Begin, Rq_End, XJ, CZK, XYK, DJQ, wx, zfb, U_Name, Chain_ID from U_Jbtj"));
    ASSERT_EQ(row.code, 0) << row.message.toStdString();
    ASSERT_EQ(row.packet.rows.size(), 1) << "written once";
    const zd::PacketRow& r = row.packet.rows[0];
    EXPECT_EQ(r[0].toString(), login);
    EXPECT_EQ(r[1].toString(), end.left(16));
    // Uses the end from the answer, since the stored Rq_End has lost its seconds and would take in
    // the whole minute.
    const DataPacket shift = figures({login, end, u8("admin"), {}});
    const char* const tenders[] = {"xf_xj", "xf_czk", "xf_xyk", "xf_djq", "xf_wx", "xf_zfb"};
    // Columns 2 to 7 of the row follow the order of tenders, so the select and this list must
    // change together.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r[2 + i].isNull(), value(shift, tenders[i]).isNull()) << tenders[i];
        EXPECT_EQ(money(r[2 + i]), money(value(shift, tenders[i]))) << tenders[i];
    }
    EXPECT_TRUE(r[5].isNull() == false && money(r[5]).isZero()) << "a summed zero stays zero";
    EXPECT_EQ(r[8].toString(), u8("admin"));
    EXPECT_EQ(r[9].toString(), u8("01"));

    // A row after the handover second, still in its minute, falls in the next shift alone.
    const QDateTime after = QDateTime::fromString(end, u8("yyyy-MM-dd HH:mm:ss")).addSecs(1);
    // The end later.left(16) names this row's own minute, even when the added second crosses into
    // the next one. The row has no Chain_ID, so it is looked up with an empty branch.
    const QString later = after.toString(u8("yyyy-MM-dd HH:mm:ss"));
    zd::test::execOrFail(server,
                         u8("insert into Member_Account_FKJL (Member_ID, Date_Time, SS, U_Name, Fk_zt, "
                            "Consumption_ZT, xj) values ('M1', '") +
                             later + u8("', 5, 'admin', 2, 2, 5)"));
    // An end with seconds cuts at that second, so the sum stays 1.1 and does not become 6.1.
    EXPECT_EQ(money(value(figures({login, end, u8("admin"), {}}), "xf_xj")), Currency::fromDouble(1.1));
    EXPECT_EQ(money(value(figures({later, later.left(16), u8("admin"), {}}), "xf_xj")), Currency(5));
}

TEST_F(server_shift_figures, AnEmptyShiftsHandoverRowKeepsNullSums)
{
    // Lina has no rows from 2030 on, so the sums run over nothing and must be stored as null, not
    // 0.
    const zd::CallAnswer a =
        server.call(u8("Update_Jbtj"), {u8("2030-01-01 08:00:00"), u8("lina"), u8("01"), QString()});
    ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    EXPECT_EQ(
        zd::test::scalarOf(server, u8("select count(*) from U_Jbtj where U_Name='lina' and XJ is null and "
                                      "CZK is null and XYK is null and DJQ is null and wx is null and "
                                      "zfb is null"))
            .toInt(),
        1);
    // With an empty login the shift has no start, so the call must fail.
    const zd::CallAnswer incomplete =
        server.call(u8("Update_Jbtj"), {u8(""), u8("lina"), u8("01"), QString()});
    EXPECT_NE(incomplete.result.toInteger(-1), 0);
}

} // namespace
