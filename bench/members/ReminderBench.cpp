/*
 * Times five reminder queries as a client meets them: SQL sent over the wire, the answer checked
 * and the returned packet loaded into a dataset. The benchmark functions differ just in the SQL
 * they build from a fixed day; one shared routine runs the timing loop. The database file, the
 * server process and the logged-in connection sit in one object, built on first use and then
 * shared. Set-up problems it detects are kept as text and checked before the first query.
 */
#include "bench/BenchSupport.h"
#include "client/members/ReminderLists.h"
#include "platform/data/ClientDataSet.h"
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "platform/wire/WireError.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"
#include "tools/gen_shop/ShopGenerator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

// The due lists of the reminder window and the daily list at start-up, through the real server on
// a generated shop of 100k members and 1M bill lines, each as Select_SQL loads it. Set
// ZD_BENCH_SHOP_DB to a file name to generate the shop once and start later runs from a copy.

namespace {

const QString kPassword = QStringLiteral("bench-pw");
const QString kConnectionId = QStringLiteral("marovi-REMIND");
// A fixed day, so that every run lists the same rows.
const QDate kToday(2024, 6, 14);
const ReminderDays kDays{7, 30, 3, 3};

struct Shop
{
    // Declared first and so destroyed last: the directory outlives the server and the connection
    // that work on the file in it.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<zd::test::ServerProcess> server;
    zd::ClientTransport transport;
    QString error;

    Shop()
    {
        path = dir.filePath(QStringLiteral("shop.db"));
        // Without the variable the shop is generated straight at path and no copy is made. With it
        // the server works on a copy, so its writes do not reach the kept file. Mere existence
        // decides whether to generate, so a kept file stays in use until it is deleted, even after
        // the generator changes.
        const QString kept = qEnvironmentVariable("ZD_BENCH_SHOP_DB");
        const QString generated = kept.isEmpty() ? path : kept;
        if (!QFileInfo::exists(generated)) {
            std::fprintf(stderr, "generating the shop in %s ...\n", qPrintable(generated));
            zd::tools::generateShop(generated, 1);
        }
        if (generated != path && !QFile::copy(generated, path)) {
            error = QStringLiteral("cannot copy the shop to ") + path;
            return;
        }
        server = std::make_unique<zd::test::ServerProcess>(
            QStringList{"--port", "0", "--db", path, "--password", kPassword, "--plain"});
        if (!server->waitReady()) {
            error = QStringLiteral("the server did not start: ") + server->log();
            return;
        }
        transport.setFrameLimit(512LL * 1024 * 1024);
        // Attempts count from 0 and the loop gives up at 20: up to 21 tries with 20 pauses of 100
        // ms, about two seconds of waiting, before the last error is kept.
        for (int attempt = 0;; ++attempt) {
            try {
                transport.open(QStringLiteral("127.0.0.1"), server->port(), kConnectionId, kPassword);
                zd::test::logInAsAdmin(transport, kConnectionId);
                return;
            } catch (const zd::WireError& e) {
                if (attempt == 20) {
                    error = e.message();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
};

Shop& shop()
{
    static Shop s;
    return s;
}

int serverRows(const QString& sql)
{
    zd::EncodedValue packet;
    const zd::CallAnswer a = shop().transport.call(zd::serverMethod(QStringLiteral("GetSearchData")),
                                                   {QString(), sql, QCborMap()}, QString(), 2, &packet);
    // A result that is no integer reads as -1 and so counts as a failure, like any other nonzero
    // result; the message is then the first parameter.
    if (a.result.toInteger(-1) != 0)
        throw std::runtime_error(a.params.at(0).toString().toStdString());
    zd::ClientDataSet data;
    data.loadPacketBytes(packet.bytes());
    return data.recordCount();
}

void run(benchmark::State& state, const QString& sql)
{
    // shop() is first called here, ahead of the loop, so generating the data and starting the
    // server are not timed.
    if (!zd::bench::shopReady(state, shop().error))
        return;
    int rows = 0;
    for (auto _ : state)
        rows = serverRows(sql);
    state.counters["rows"] = double(rows);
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
BENCHMARK(BM_OwnReminders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyList)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return zd::bench::runBenchmarks(argc, argv);
}
