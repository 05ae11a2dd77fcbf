#include "bench/BenchSupport.h"
#include "bench/ShopServer.h"
#include "client/stock_reports/MemberReportQueries.h"

#include <QDate>

// Every page of the member consumption statistics and analysis over "所有" (2000-01-01 to the
// shop's last day), as the windows send them, on the generated shop: through the real server
// into a dataset, and the same packet built in process. The bill detail is one bill's lines.
// Set ZD_BENCH_SHOP_DB to a generated shop file to start from a copy of it.

namespace {

zd::bench::ShopServer& memberReportsShop()
{
    static zd::bench::ShopServer s(QStringLiteral("marovi-HYXF"));
    return s;
}

struct MemberReportQuery
{
    const char* name;
    QString sql;
};

QList<MemberReportQuery> memberReportQueries()
{
    const QDate from(2000, 1, 1);
    const QDate to(2024, 12, 31); // the shop covers 2023 and 2024
    BillReportFilter bills;
    bills.from = from;
    bills.to = to;
    BillReportFilter walkIns = bills;
    walkIns.walkIns = true;
    // A month's lines as well, the page's everyday use beside every line of the two years.
    BillReportFilter month = bills;
    month.from = QDate(2024, 6, 1);
    month.to = QDate(2024, 6, 30);
    AnalysisFilter all;
    all.from = from;
    all.to = to;
    return {
        {"Hyxftj_Summary", billSummarySql(bills)},
        {"Hyxftj_SummaryWalkIns", billSummarySql(walkIns)},
        {"Hyxftj_Lines", billLinesSql(bills)},
        {"Hyxftj_LinesMonth", billLinesSql(month)},
        {"Hyxftj_Debts", billDebtsSql(bills)},
        {"Hyxftj_Detail", billDetailSql(QStringLiteral("XF202406140001"))},
        {"Hyxffx_Inactive", inactiveMembersSql(to, 7, QString())},
        {"Hyxffx_MemberRanking", memberRankingSql(all)},
        {"Hyxffx_ServiceRanking", serviceRankingSql(all, ServiceLines::All)},
        {"Hyxffx_ProductRanking", productRankingSql(all)},
        {"Hyxffx_PackageRemainder", packageRemainderSql(QString(), QString())},
        {"Hyxffx_RechargeRanking", rechargeRankingSql(all)},
        {"Hyxffx_ProductSales", productSalesSql(all)},
    };
}

} // namespace

int main(int argc, char** argv)
{
    for (const auto& q : memberReportQueries())
        zd::bench::registerQuery(&memberReportsShop, q.name, q.sql);
    return zd::bench::runBenchmarks(argc, argv);
}
