/*
 * Measures takingsFigures over three ranges: fourteen hours of one day, a whole year, and a year
 * narrowed to one operator and one branch. A single Shop, built on first use, holds the database
 * the three benchmarks share, and each of them checks its error text before touching the
 * connection. That first use falls ahead of the timing loop, so generating, upgrading and filling
 * the database stay out of the measured time.
 */
#include "bench/BenchSupport.h"
#include "server/methods/stock_reports/ShiftFigures.h"
#include "server/store/Connection.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "tools/gen_shop/ShopGenerator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

// One refresh of the shift window (all fifteen figures of one operator) and of the general
// statistics over a year (no operator), in process on the generated shop of 100k members and
// 1M bill lines. The generator writes no payment journal, so each bill gets the journal row its
// save would have written. Set ZD_BENCH_SHOP_DB to keep the generated shop between runs.

namespace {

// Members are destroyed in reverse order, so db must stay declared below dir: the connection then
// closes before the temporary directory and the database in it are removed.
struct Shop
{
    QTemporaryDir dir;
    std::unique_ptr<zd::store::Connection> db;
    QString error;
    QString busyDay;

    Shop()
    {
        const QString path = dir.filePath(QStringLiteral("shop.db"));
        const QString kept = qEnvironmentVariable("ZD_BENCH_SHOP_DB");
        const QString generated = kept.isEmpty() ? path : kept;
        // A failure ends up in error instead of leaving the constructor, so the static in shop()
        // counts as built and later benchmarks see the same message rather than starting the work
        // again.
        try {
            if (!QFileInfo::exists(generated)) {
                QElapsedTimer timer;
                timer.start();
                std::fprintf(stderr, "generating the shop in %s ...\n", qPrintable(generated));
                zd::tools::generateShop(generated, 1);
                std::fprintf(stderr, "made in %.1f s\n", timer.elapsed() / 1000.0);
            }
            // A kept shop is copied because the journal rows inserted below would otherwise pile
            // up in it, doubling on the second run. With the variable unset both paths are equal
            // and nothing is copied.
            if (generated != path && !QFile::copy(generated, path)) {
                error = QStringLiteral("cannot copy the shop to ") + path;
                return;
            }
            db = std::make_unique<zd::store::Connection>(zd::store::openConnection(path));
            zd::store::upgradeDatabase(*db);
            db->exec(QStringLiteral(
                "INSERT INTO Member_Account_FKJL (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, U_Name, "
                "Chain_ID, "
                "Fk_zt, Consumption_ZT, xj, czk, xyk, djq, wx, zfb) SELECT Member_ID, Date_Time, YS, SS, YH, "
                "DJ_ID, BZ, U_Name, Chain_ID, 2, 2, xj, czk, xyk, djq, wx, zfb FROM Member_Account"));
            // The first ten characters of Date_Time are the day: 2023-05-06 12:30:00 gives
            // 2023-05-06. BM_ShiftOfABusyDay appends its hours to this text.
            busyDay = zd::store::queryValue(*db, QStringLiteral("SELECT substr(Date_Time, 1, 10) AS d FROM "
                                                                "Member_Account GROUP BY d ORDER BY count(*) "
                                                                "DESC LIMIT 1"))
                          .toString();
            // Runs last so that the query planner's statistics include the journal rows just
            // inserted.
            db->exec(QStringLiteral("ANALYZE"));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
};

Shop& shop()
{
    static Shop s;
    return s;
}

void refresh(benchmark::State& state, const zd::server::FigureRange& range)
{
    for (auto _ : state) {
        zd::DataPacket p = zd::server::takingsFigures(*shop().db, range);
        benchmark::DoNotOptimize(p);
    }
}

void BM_ShiftOfABusyDay(benchmark::State& state)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    const QString day = shop().busyDay;
    refresh(
        state,
        {day + QStringLiteral(" 08:00:00"), day + QStringLiteral(" 22:00:00"), QStringLiteral("admin"), {}});
}
BENCHMARK(BM_ShiftOfABusyDay)->Unit(benchmark::kMillisecond);

void BM_YearOfAllOperators(benchmark::State& state)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    refresh(state, {QStringLiteral("2023-01-01"), QStringLiteral("2023-12-31"), {}, {}});
}
BENCHMARK(BM_YearOfAllOperators)->Unit(benchmark::kMillisecond);

void BM_YearOfOneOperatorAtOneBranch(benchmark::State& state)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    refresh(state, {QStringLiteral("2023-01-01"), QStringLiteral("2023-12-31"), QStringLiteral("admin"),
                    QStringLiteral("01")});
}
BENCHMARK(BM_YearOfOneOperatorAtOneBranch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return zd::bench::runBenchmarks(argc, argv);
}
