/*
 * Books a scripted set of business on a server and checks the stored figures in two ways. The
 * fixture runs the script once the server is ready and keeps the bill numbers it returns. The
 * first test compares SQL totals from the journal, bills, stock, balances and commissions with
 * fixed texts, and the second compares the server's own summary from Select_Jbtj with the same
 * bookings. The expected numbers depend on the script, so a change to it means updating both
 * tables.
 */
#include "SqlServerSupport.h"

#include "platform/data/Currency.h"
#include "tests/fixtures/ReportDay.h"

#include <QSet>
#include <gtest/gtest.h>

using zd::test::SqlServer;
namespace rd = zd::test::reportday;

namespace {

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// Every value of a query as one text per row, "|" between columns, money with two decimals.
QStringList rowsOf(SqlServer& server, const char* sql)
{
    // A failed query is reported together with its SQL but does not stop the test; the comparison
    // of rows then fails as well.
    const zd::test::SqlAnswer a = server.query(text(sql));
    EXPECT_EQ(a.code, 0) << sql << ": " << a.message.toStdString();
    QStringList out;
    for (const zd::PacketRow& row : a.packet.rows) {
        QStringList cells;
        // The variant's type decides the format. Currency and double values get two decimals, so
        // sums compare as fixed text, and everything else is written as it is, so a count of 2
        // stays "2".
        for (const QVariant& v : row)
            cells << (v.metaType() == QMetaType::fromType<zd::Currency>() ? v.value<zd::Currency>().format2()
                      : v.metaType() == QMetaType::fromType<double>() ? QString::number(v.toDouble(), 'f', 2)
                                                                      : v.toString());
        out << cells.join(u'|');
    }
    return out;
}

class server_report_day : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        // The script needs the port of a running server, so it can only follow the check above.
        booked = rd::seedReportDay(server.port(), SqlServer::kPassword, server.dbPath());
    }

    SqlServer server;
    rd::Booked booked;
};

TEST_F(server_report_day, TheJournalBillsStockAndBalancesAreWhatWasScripted)
{
    // The expected rows are in the order of the query's "order by", because the lists are compared
    // item by item.
    struct Case
    {
        const char* what;
        const char* sql;
        QStringList rows;
    };
    // The expected figures support each other. In the last case 10 uses were bought, 2 taken and 3
    // refunded, which leaves 5. A sale moves stock by a negative quantity and keeps the factor
    // apart from the price, as in -2.00|100.00|0.80. The balance and stock cases show the stored
    // value beside the sum of its journal rows or movements, so both columns must agree.
    const Case cases[] = {
        {"the month's journal by kind, branch and operator: refunds negative, the void netting its bill",
         "select Fk_zt, Chain_ID, U_Name, count(*), round(sum(SS),2), round(sum(czk),2), round(sum(xj),2) "
         "from Member_Account_FKJL where Date_Time >= '2024-05-01' and Date_Time <= '2024-05-31 23:59:59' "
         "group by Fk_zt, Chain_ID, U_Name order by Fk_zt, Chain_ID",
         {"0|01|admin|2|1100.00|0.00|800.00", "0|02|lina|2|700.00|0.00|0.00",
          "1|01|admin|2|750.00|300.00|150.00", "2|01|admin|7|560.00|250.00|130.00",
          "2|02|lina|1|120.00|40.00|80.00", "3|01|admin|1|50.00|30.00|20.00",
          "4|01|admin|1|-50.00|0.00|-50.00", "5|01|admin|1|-135.00|-135.00|0.00"}},
        {"the new members' rows keep the registration prefix",
         "select Member_ID, Fk_zt, round(SS,2) from Member_Account_FKJL where BZ like '添加会员时交费;%' "
         "order by Date_Time, Fk_zt",
         {"A000|0|500.00", "A001|0|800.00", "A001|1|300.00", "B001|0|500.00"}},
        {"the bills left after the void, by branch, with their debts",
         "select Chain_ID, count(*), round(sum(YS),2), round(sum(YS-SS-YH),2) from Member_Account "
         "where Consumption_ZT=2 group by Chain_ID order by Chain_ID",
         {"01|6|710.00|0.00", "02|1|120.00|0.00"}},
        {"bill lines by kind: services, products, package services, package products",
         "select zt, count(*), round(sum(dj*sl),2) from Member_Consumption where Date_Time <= '2024-05-31 "
         "23:59:59' group by zt order by zt",
         {"1|5|430.00", "2|3|300.00", "3|2|138.00", "4|1|30.00"}},
        {"balances: the journal explains each",
         "select m.Member_ID, m.Member_Money, round(sum(j.Member_Money) - sum(j.czk),2) from Member m "
         "join Member_Account_FKJL j on j.Member_ID = m.Member_ID group by m.Member_ID, m.Member_Money "
         "order by m.Member_ID",
         {"A000|770.00|770.00", "A001|535.00|535.00", "B001|660.00|660.00"}},
        {"stock by product and branch, each the sum of its movements",
         "select s.P_ID, s.Chain_ID, s.P_SL, sum(c.sl) from Stock s join StockChange c on c.p_id = s.P_ID "
         "and c.Chain_ID = s.Chain_ID group by s.P_ID, s.Chain_ID, s.P_SL order by s.P_ID, s.Chain_ID",
         {"P1|01|17.00|17.00", "P1|02|9.00|9.00", "P2|01|8.00|8.00"}},
        {"sales at the member factor keep the list price and the cost; a package product moves at 0",
         "select p_id, Chain_ID, sl, round(dj,2), round(dzl,2), round(cb,2) from StockChange where zt=6 "
         "order by id",
         {"P2|01|-2.00|100.00|0.80|50.00", "P1|02|-1.00|50.00|0.80|22.00", "P1|01|-2.00|50.00|1.00|20.00",
          "P1|01|-1.00|0.00|1.00|20.00"}},
        {"commission rows by kind (the voided bill's are gone)",
         "select kind, count(*), round(sum(tcje),2) from StaffTC group by kind order by kind",
         {"1|4|35.00", "2|1|8.00", "3|1|5.00", "10|1|15.00", "11|1|20.00"}},
        {"the package after two uses and three refunded",
         "select Package_CS, Package_SYCS from Member_Package where Member_ID='A001' and S_id='S1'",
         {"10|5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowsOf(server, c.sql), c.rows);
    }

    // The bill query above finds 6 + 1 = 7 bills left, which fits the voided one being the eighth.
    EXPECT_EQ(booked.bills.size(), 8);
    // A set drops duplicates, so a number given out twice would make it smaller than 8.
    EXPECT_EQ(QSet<QString>(booked.bills.begin(), booked.bills.end()).size(), 8) << "numbers are unique";
    EXPECT_TRUE(booked.voidedBill.startsWith(QStringLiteral("0120240505")))
        << booked.voidedBill.toStdString();
    // Voiding must remove the lines of the bill too, otherwise they would still count in the
    // totals by kind above.
    EXPECT_EQ(zd::test::scalarOf(server, QStringLiteral("select count(*) from Member_Consumption where "
                                                        "Consumption_id='") +
                                             booked.voidedBill + u'\'')
                  .toInt(),
              0);
}

TEST_F(server_report_day, TheServersTakingsOfTheMonthMatchTheScript)
{
    struct Case
    {
        const char* branch;
        qint64 members;
        double consumption, storedValue, refunds;
    };
    // An empty branch means all branches, so the first row is the sum of the others: 560 + 120 =
    // 680 and 250 + 40 = 290. These are the kind 2 sums of the journal test. The refunds of 185
    // are its kinds 4 and 5, 50 + 135, with the sign turned round.
    const Case cases[] = {{"", 2, 680, 290, 185}, {"01", 1, 560, 250, 185}, {"02", 1, 120, 40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.branch);
        const zd::CallAnswer a =
            server.call(QStringLiteral("Select_Jbtj"),
                        {text(rd::kFrom), text(rd::kTo), QString(), text(c.branch), QCborValue()});
        ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
        // The answer puts the message at index 0, so the fifth argument, sent as null, comes back
        // at index 5 with the report packet.
        const zd::DataPacket p = zd::DataPacket::fromCbor(a.params.at(5));
        // Fatal, because the lambda below reads row 0.
        ASSERT_EQ(p.rows.size(), 1);
        // Looks values up by field name, so the order of the report's columns does not matter.
        const auto at = [&](const char* field) { return p.rows[0][p.fieldIndex(text(field))]; };
        EXPECT_EQ(at("xzhy").toLongLong(), c.members);
        EXPECT_EQ(at("xf_ss").value<zd::Currency>(), zd::Currency::fromDouble(c.consumption));
        EXPECT_EQ(at("xf_czk").value<zd::Currency>(), zd::Currency::fromDouble(c.storedValue));
        // Branch 02 has no refunds, and in SQL a sum over no rows is null, so null is taken as
        // zero here.
        EXPECT_EQ(at("tf_ss").isNull() ? zd::Currency() : at("tf_ss").value<zd::Currency>(),
                  zd::Currency::fromDouble(c.refunds));
    }
}

} // namespace
