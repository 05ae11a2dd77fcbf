#include "bench/BenchSupport.h"
#include "bench/ShopServer.h"
#include "bench/server/DeskQueries.h"

#include <functional>

// The desk's member lookups on the generated shop (100k members): the exact card number beside
// the "contains" search over number, name and initials, through the real server into a dataset
// (target: the contains lookup under 30 ms) and the same packet built in process. Then report
// queries over a year of the shop's bills, commission rows and movements, each with its day range
// as the reports write it (the first ten characters of the time, which the server turns into a
// range of the time column) and as a computed day, which keeps the comparison as written: the
// figure without the range. Set ZD_BENCH_SHOP_DB to a file name to generate the shop once and
// start later runs from a copy.

namespace {

using zd::bench::ShopServer;

ShopServer& shop()
{
    static ShopServer s(QStringLiteral("marovi-DESK"));
    return s;
}

void timeServer(benchmark::State& state, const std::function<QString(int)>& sql)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    int n = 0;
    qsizetype rows = 0;
    const double before = shop().server->cpuSeconds();
    for (auto _ : state)
        rows += shop().serverRows(sql(n++));
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
    state.counters["server_cpu_ms"] =
        benchmark::Counter((shop().server->cpuSeconds() - before) * 1e3, benchmark::Counter::kAvgIterations);
}

void timeInProcess(benchmark::State& state, const std::function<QString(int)>& sql)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(shop().packetBytes(sql(n++)));
}

QString deskNumber(int n)
{
    return zd::bench::deskNumberQuery(n * 7919);
}

void BM_DeskByNumber_Server(benchmark::State& state)
{
    timeServer(state, deskNumber);
}
void BM_DeskByNumber_PacketInProcess(benchmark::State& state)
{
    timeInProcess(state, deskNumber);
}
void BM_DeskByFragment_Server(benchmark::State& state)
{
    state.SetLabel("target < 30 ms");
    timeServer(state, zd::bench::deskFragmentQuery);
}
void BM_DeskByFragment_PacketInProcess(benchmark::State& state)
{
    timeInProcess(state, zd::bench::deskFragmentQuery);
}

BENCHMARK(BM_DeskByNumber_Server)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskByNumber_PacketInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskByFragment_Server)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskByFragment_PacketInProcess)->Unit(benchmark::kMillisecond);

// A day as the reports write it, or computed, which no range rewrite reads.
QString day(const char* date, bool asRange)
{
    const QString quoted = u'\'' + QString::fromLatin1(date) + u'\'';
    return asRange ? quoted : QStringLiteral("''+") + quoted;
}

struct ReportQuery
{
    const char* name;
    std::function<QString(bool)> sql;
};

const ReportQuery kReports[] = {
    // Commission per staff member over a year.
    {"CommissionByStaffYear",
     [](bool r) {
         return QStringLiteral("select Staff_name,sum(tcje) as zje from StaffTC where left(Date_Time,10)>=") +
                day("2024-01-01", r) + QStringLiteral(" and left(Date_Time,10)<=") + day("2024-12-31", r) +
                QStringLiteral(" group by Staff_name");
     }},
    // One branch's service takings over a year.
    {"BranchServicesYear",
     [](bool r) {
         return QStringLiteral("select sum(dj*sl) as je from Member_Consumption where zt=1 and "
                               "left(Date_Time,10) between ") +
                day("2024-01-01", r) + QStringLiteral(" and ") + day("2024-12-31", r) +
                QStringLiteral(" and Chain_ID='02'");
     }},
    // One branch's bills of a month, newest first.
    {"BranchBillsMonth",
     [](bool r) {
         return QStringLiteral("select Member_Account.Member_ID,Date_Time,YS,ss,yh,ys-ss-yh as qk from "
                               "Member_Account left join Member on Member_Account.Member_ID=Member.Member_ID "
                               "where Consumption_ZT=2 and left(Date_Time,10) between ") +
                day("2024-06-01", r) + QStringLiteral(" and ") + day("2024-06-30", r) +
                QStringLiteral(" and Member_Account.Chain_ID='02' order by Date_Time desc");
     }},
    // Product sales per product over a year.
    {"ProductSalesYear",
     [](bool r) {
         return QStringLiteral("select StockChange.p_id,p_name,sum(abs(sl)) as sl,sum(dj*abs(sl)*dzl) as zje "
                               "from StockChange left join Product on StockChange.p_id=Product.P_ID "
                               "where zt=6 and left(Date_Time,10)>=") +
                day("2024-01-01", r) + QStringLiteral(" and left(Date_Time,10)<=") + day("2024-12-31", r) +
                QStringLiteral(" group by StockChange.p_id,p_name");
     }},
};

void registerReports()
{
    for (const ReportQuery& q : kReports) {
        for (const bool range : {true, false}) {
            const QString sql = q.sql(range);
            const std::string name = std::string("BM_") + q.name + (range ? "_Range" : "_FirstTenCharacters");
            benchmark::RegisterBenchmark((name + "_Server").c_str(), [sql](benchmark::State& state) {
                timeServer(state, [&sql](int) { return sql; });
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "_PacketInProcess").c_str(), [sql](benchmark::State& state) {
                timeInProcess(state, [&sql](int) { return sql; });
            })->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerReports();
    return zd::bench::runBenchmarks(argc, argv);
}
