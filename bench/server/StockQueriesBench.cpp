#include "bench/BenchSupport.h"
#include "bench/ShopServer.h"
#include "client/stock_reports/TF_Stock_Select.h"
#include "client/stock_reports/TFspChange.h"

#include <QDate>

// The stock query and the movement query as their windows send them, on the generated shop
// (100k members, 1M bill lines, their sale movements): through the real server into a dataset,
// and the same packet built in process. The movement query over one day, a month and a year, for
// the head office and for a branch. Set ZD_BENCH_SHOP_DB to a file name to generate the shop once
// and start later runs from a copy.

namespace {

zd::bench::ShopServer& shop()
{
    static zd::bench::ShopServer s(QStringLiteral("marovi-STOCK"));
    return s;
}

struct Query
{
    const char* name;
    QString sql;
};

QList<Query> queries()
{
    const QDate day(2024, 6, 14);
    StockFilter all;
    StockFilter search;
    search.search = QString::fromUtf8("洗发水");
    StockFilter empty;
    empty.showEmpty = true;
    empty.showDisabled = true;
    empty.branchName = QString::fromUtf8("第2分店");
    return {
        {"Stock_AllBranches", stockSelectSql(all, QStringLiteral("01"))},
        {"Stock_OneBranchWithEmpty", stockSelectSql(empty, QStringLiteral("01"))},
        {"Stock_Search", stockSelectSql(search, QStringLiteral("01"))},
        {"Stock_Branch02", stockSelectSql(all, QStringLiteral("02"))},
        {"Movements_Day", movementQuerySql(day, day, QString(), QStringLiteral("01"))},
        {"Movements_Month",
         movementQuerySql(QDate(2024, 6, 1), QDate(2024, 6, 30), QString(), QStringLiteral("01"))},
        {"Movements_Year",
         movementQuerySql(QDate(2024, 1, 1), QDate(2024, 12, 31), QString(), QStringLiteral("01"))},
        {"Movements_DayBranch02", movementQuerySql(day, day, QString(), QStringLiteral("02"))},
        {"Movements_MonthBranch02",
         movementQuerySql(QDate(2024, 6, 1), QDate(2024, 6, 30), QString(), QStringLiteral("02"))},
        {"Movements_YearBranch02",
         movementQuerySql(QDate(2024, 1, 1), QDate(2024, 12, 31), QString(), QStringLiteral("02"))},
        {"Movements_YearSearch", movementQuerySql(QDate(2024, 1, 1), QDate(2024, 12, 31),
                                                  QString::fromUtf8("P0001"), QStringLiteral("01"))},
    };
}

} // namespace

int main(int argc, char** argv)
{
    for (const auto& q : queries())
        zd::bench::registerQuery(&shop, q.name, q.sql);
    return zd::bench::runBenchmarks(argc, argv);
}
