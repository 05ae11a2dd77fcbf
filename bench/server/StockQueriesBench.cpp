#include "bench/BenchSupport.h"
#include "bench/ShopServer.h"
#include "client/stock_reports/TF_Stock_Select.h"
#include "client/stock_reports/TFspChange.h"

#include <QDate>

#include <functional>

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

void server(benchmark::State& state, const QString& sql)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    shop().timeServer(state, sql);
}

void inProcess(benchmark::State& state, const QString& sql)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = shop().packetBytes(sql);
    state.counters["bytes"] = double(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    for (const Query& q : queries()) {
        const QString sql = q.sql;
        benchmark::RegisterBenchmark((std::string("BM_") + q.name + "_Server").c_str(),
                                     [sql](benchmark::State& s) { server(s, sql); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_") + q.name + "_PacketInProcess").c_str(),
                                     [sql](benchmark::State& s) { inProcess(s, sql); })
            ->Unit(benchmark::kMillisecond);
    }
    return zd::bench::runBenchmarks(argc, argv);
}
