#include "bench/BenchSupport.h"
#include "bench/ShopServer.h"
#include "server/methods/stock_reports/ShiftFigures.h"

#include <QDate>

// The general statistics window's one read, the fifteen takings figures of a day range, over
// "所有" (2000-01-01 to today) on the generated shop: through the real server as the window calls
// it (Select_Jbtj, no operator), for every branch and for one, and the same figures computed in
// process. Set ZD_BENCH_SHOP_DB to a file name to generate the shop once and start later runs
// from a copy.

namespace {

zd::bench::ShopServer& shop()
{
    static zd::bench::ShopServer s(QStringLiteral("marovi-GENERAL"));
    return s;
}

const QString kAllFrom = QStringLiteral("2000-01-01");

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void atServer(benchmark::State& state, const QString& branch)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    const double before = shop().server->cpuSeconds();
    for (auto _ : state) {
        const zd::CallAnswer a =
            shop().transport.call(zd::serverMethod(QStringLiteral("Select_Jbtj")),
                                  {QString(), kAllFrom, today(), QString(), branch, QCborValue()});
        if (a.result.toInteger(-1) != 0) {
            state.SkipWithError(a.params.at(0).toString().toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(a);
    }
    state.counters["server_cpu_ms"] =
        benchmark::Counter((shop().server->cpuSeconds() - before) * 1e3, benchmark::Counter::kAvgIterations);
}

void inProcess(benchmark::State& state, const QString& branch)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    for (auto _ : state) {
        zd::DataPacket p = zd::server::takingsFigures(shop().local->db(), {kAllFrom, today(), {}, branch});
        benchmark::DoNotOptimize(p);
    }
}

void BM_GeneralAll_AllBranches_Server(benchmark::State& state)
{
    atServer(state, QString());
}
BENCHMARK(BM_GeneralAll_AllBranches_Server)->Unit(benchmark::kMillisecond);

void BM_GeneralAll_Branch02_Server(benchmark::State& state)
{
    atServer(state, QStringLiteral("02"));
}
BENCHMARK(BM_GeneralAll_Branch02_Server)->Unit(benchmark::kMillisecond);

void BM_GeneralAll_AllBranches_InProcess(benchmark::State& state)
{
    inProcess(state, QString());
}
BENCHMARK(BM_GeneralAll_AllBranches_InProcess)->Unit(benchmark::kMillisecond);

void BM_GeneralAll_Branch02_InProcess(benchmark::State& state)
{
    inProcess(state, QStringLiteral("02"));
}
BENCHMARK(BM_GeneralAll_Branch02_InProcess)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return zd::bench::runBenchmarks(argc, argv);
}
