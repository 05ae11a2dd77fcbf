#include "bench/BenchSupport.h"
#include "bench/ShopServer.h"
#include "client/members/ReminderLists.h"

// The due lists of the reminder window and the daily list at start-up, through the real server on
// a generated shop of 100k members and 1M bill lines, each as Select_SQL loads it, and the same
// packets built in process. Set ZD_BENCH_SHOP_DB to a file name to generate the shop once and
// start later runs from a copy.

namespace {

// A fixed day, so that every run lists the same rows.
const QDate kToday(2024, 6, 14);
const ReminderDays kDays{7, 30, 3, 3};

zd::bench::ShopServer& shop()
{
    static zd::bench::ShopServer s(QStringLiteral("marovi-REMIND"));
    return s;
}

void run(benchmark::State& state, const QString& sql)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    shop().timeServer(state, sql);
}

void BM_DailyList_PacketInProcess(benchmark::State& state)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    const QString sql = everydaySql(kToday, kDays, QStringLiteral("01"));
    for (auto _ : state)
        benchmark::DoNotOptimize(shop().packetBytes(sql));
}

void BM_Birthdays(benchmark::State& state)
{
    run(state, birthdaysDueSql(kToday, kDays.birthday));
}

void BM_Expiries(benchmark::State& state)
{
    run(state, expiriesDueSql(kToday, kDays.expiry));
}

void BM_ReturnVisits(benchmark::State& state)
{
    run(state, visitsDueSql(kToday, kDays.returnVisit, QStringLiteral("01"), true));
}

void BM_CareCycles(benchmark::State& state)
{
    run(state, nursingDueSql(kToday, kDays.nursing, QStringLiteral("01"), true));
}

void BM_OwnReminders(benchmark::State& state)
{
    run(state, ownRemindersDueSql(kToday));
}

void BM_DailyList(benchmark::State& state)
{
    run(state, everydaySql(kToday, kDays, QStringLiteral("01")));
}

} // namespace

BENCHMARK(BM_Birthdays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expiries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnVisits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CareCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnReminders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyList_PacketInProcess)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return zd::bench::runBenchmarks(argc, argv);
}
