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

} // namespace

int main(int argc, char** argv)
{
    const QString branch = QStringLiteral("01");
    const struct
    {
        const char* name;
        QString sql;
    } lists[] = {
        {"Birthdays", birthdaysDueSql(kToday, kDays.birthday)},
        {"Expiries", expiriesDueSql(kToday, kDays.expiry)},
        {"ReturnVisits", visitsDueSql(kToday, kDays.returnVisit, branch, true)},
        {"CareCycles", nursingDueSql(kToday, kDays.nursing, branch, true)},
        {"OwnReminders", ownRemindersDueSql(kToday)},
        {"DailyList", everydaySql(kToday, kDays, branch)},
    };
    for (const auto& l : lists)
        zd::bench::registerQuery(&shop, l.name, l.sql);
    return zd::bench::runBenchmarks(argc, argv);
}
