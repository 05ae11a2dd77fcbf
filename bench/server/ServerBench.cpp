#include "platform/data/DataPacket.h"
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "server/methods/SqlRunner.h"
#include "server/methods/WorkerStore.h"
#include "server/store/SqliteSetup.h"
#include "server/store/Statement.h"
#include "tests/fixtures/MemberQuery.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"
#include "tools/gen_shop/ShopGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

// GetSearchData through the real server against the same SQL run by SQLite in this process,
// over a generated shop of 100k members and 1M bill lines. Set ZD_BENCH_SHOP_DB to a file name
// to generate the shop once and reuse it in later runs.

using zd::test::kDeskMemberQuery;
using zd::test::kMemberListQuery;
using zd::test::ServerProcess;

namespace {

constexpr int kMembers = 100000;
const QString kPassword = QStringLiteral("bench-pw");

QString lookupQuery(int n)
{
    return QString::fromUtf8(kMemberListQuery) +
           QStringLiteral(" where Member.Member_ID='%1'").arg(n % kMembers + 1, 6, 10, QLatin1Char('0'));
}

// The desk's lookups: the exact card number, and a fragment contained in number, name or initials
// written as the client writes it (LIKE with its escape).
QString deskNumberQuery(int n)
{
    return QString::fromUtf8(kDeskMemberQuery) +
           QStringLiteral("where Member_ID='%1'").arg(n % kMembers + 1, 6, 10, QLatin1Char('0'));
}

QString deskFragmentQuery(int n)
{
    static const QStringList fragments = {QStringLiteral("李静雪"), QStringLiteral("04711"),
                                          QStringLiteral("zjm"), QStringLiteral("陈娜")};
    const QString pattern = QStringLiteral("'%") + fragments.at(n % fragments.size()) + QStringLiteral("%'");
    return QString::fromUtf8(kDeskMemberQuery) + QStringLiteral("where Member_ID like ") + pattern +
           QStringLiteral(" escape '\\' or Member_Name like ") + pattern +
           QStringLiteral(" escape '\\' or Member_Name_Code like ") + pattern +
           QStringLiteral(" escape '\\'");
}

QString allMembersQuery()
{
    return QString::fromUtf8(kMemberListQuery);
}

// The shop, its server and a connection of this process, made on first use.
struct Shop
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<ServerProcess> server;
    zd::ClientTransport transport;
    std::unique_ptr<zd::server::WorkerStore> local;
    QString error;

    Shop()
    {
        path = qEnvironmentVariable("ZD_BENCH_SHOP_DB");
        if (path.isEmpty())
            path = dir.filePath(QStringLiteral("shop.db"));
        if (!QFileInfo::exists(path)) {
            QElapsedTimer timer;
            timer.start();
            std::fprintf(stderr, "generating the shop in %s ...\n", qPrintable(path));
            const zd::tools::ShopCounts c = zd::tools::generateShop(path, 1);
            std::fprintf(stderr, "%lld members, %lld bill lines in %.1f s\n", c.members, c.billLines,
                         timer.elapsed() / 1000.0);
        }
        server = std::make_unique<ServerProcess>(
            QStringList{"--port", "0", "--db", path, "--password", kPassword, "--workers", "2"});
        if (!server->waitReady()) {
            error = QStringLiteral("the server did not start: ") + server->log();
            return;
        }
        transport.setFrameLimit(512LL * 1024 * 1024);
        transport.open(QStringLiteral("127.0.0.1"), server->port(), QStringLiteral("marovi-BENCH"),
                       kPassword);
        // Members and bills are read only by a logged-in operator.
        const qint64 login = zd::test::logInAsAdmin(transport, QStringLiteral("marovi-BENCH"));
        if (login != 0 && login != 5) {
            error = QStringLiteral("the admin login was refused: ") + QString::number(login);
            return;
        }
        local = zd::server::openWorkerStore(path);
    }
};

Shop& shop()
{
    static Shop s;
    return s;
}

bool ready(benchmark::State& state)
{
    if (!shop().error.isEmpty()) {
        state.SkipWithError(shop().error.toStdString().c_str());
        return false;
    }
    return true;
}

// The client's round trip: the call and its answer, with the packet decoded as Select_SQL does.
qsizetype serverRows(const QString& sql)
{
    const zd::CallAnswer a = shop().transport.call(zd::serverMethod(QStringLiteral("GetSearchData")),
                                                   {QString(), sql, QCborMap()});
    if (a.result.toInteger(-1) != 0)
        throw std::runtime_error(a.params.at(0).toString().toStdString());
    return zd::DataPacket::fromCbor(a.params.at(2)).rows.size();
}

// Plain SQLite: the translated text stepped with every value read.
qsizetype sqliteRows(const zd::tsql::TranslatedStatement& query)
{
    zd::store::Statement s(shop().local->db(), query.sql);
    sqlite3_stmt* stmt = s.handle();
    qsizetype rows = 0;
    qint64 sink = 0;
    while (s.step()) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                sink += qint64(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                sink += sqlite3_column_bytes(stmt, c);
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    benchmark::DoNotOptimize(sink);
    return rows;
}

void BM_MemberLookup_Server(benchmark::State& state)
{
    if (!ready(state))
        return;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(serverRows(lookupQuery(n += 7919)));
}

void BM_MemberLookup_SqliteInProcess(benchmark::State& state)
{
    if (!ready(state))
        return;
    int n = 0;
    for (auto _ : state) {
        const auto query = zd::server::shopTranslator().translateQuery(lookupQuery(n += 7919));
        benchmark::DoNotOptimize(sqliteRows(query));
    }
}

void BM_DeskByNumber_Server(benchmark::State& state)
{
    if (!ready(state))
        return;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(serverRows(deskNumberQuery(n += 7919)));
}

void BM_DeskByNumber_SqliteInProcess(benchmark::State& state)
{
    if (!ready(state))
        return;
    int n = 0;
    for (auto _ : state) {
        const auto query = zd::server::shopTranslator().translateQuery(deskNumberQuery(n += 7919));
        benchmark::DoNotOptimize(sqliteRows(query));
    }
}

void BM_DeskByFragment_Server(benchmark::State& state)
{
    if (!ready(state))
        return;
    int n = 0;
    qsizetype rows = 0;
    for (auto _ : state)
        rows += serverRows(deskFragmentQuery(n++));
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

void BM_DeskByFragment_SqliteInProcess(benchmark::State& state)
{
    if (!ready(state))
        return;
    int n = 0;
    for (auto _ : state) {
        const auto query = zd::server::shopTranslator().translateQuery(deskFragmentQuery(n++));
        benchmark::DoNotOptimize(sqliteRows(query));
    }
}

// The floor of any call: a round trip that does no work.
void BM_Echo_Server(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            shop().transport.call(zd::serverMethod(QStringLiteral("EchoString")), {QStringLiteral("ping")}));
}

void BM_AllMembers_Server(benchmark::State& state)
{
    if (!ready(state))
        return;
    qsizetype rows = 0;
    for (auto _ : state)
        rows = serverRows(allMembersQuery());
    state.counters["rows"] = double(rows);
}

void BM_AllMembers_SqliteInProcess(benchmark::State& state)
{
    if (!ready(state))
        return;
    const auto query = zd::server::shopTranslator().translateQuery(allMembersQuery());
    qsizetype rows = 0;
    for (auto _ : state)
        rows = sqliteRows(query);
    state.counters["rows"] = double(rows);
}

// The server's share without the wire: the packet built in this process.
void BM_AllMembers_PacketInProcess(benchmark::State& state)
{
    if (!ready(state))
        return;
    const auto query = zd::server::shopTranslator().translateQuery(allMembersQuery());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            zd::server::runQuery(shop().local->db(), query, zd::store::GenericAccess::Operator));
}

void BM_TranslateMemberLookup(benchmark::State& state)
{
    const QString text = lookupQuery(4711);
    for (auto _ : state)
        benchmark::DoNotOptimize(zd::server::shopTranslator().translateQuery(text));
}

void medians(benchmark::internal::Benchmark* b)
{
    b->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TranslateMemberLookup)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberLookup_SqliteInProcess)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberLookup_Server)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Echo_Server)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeskByNumber_SqliteInProcess)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeskByNumber_Server)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeskByFragment_SqliteInProcess)->Apply(medians);
BENCHMARK(BM_DeskByFragment_Server)->Apply(medians);
BENCHMARK(BM_AllMembers_SqliteInProcess)->Apply(medians)->Iterations(3);
BENCHMARK(BM_AllMembers_PacketInProcess)->Apply(medians)->Iterations(3);
BENCHMARK(BM_AllMembers_Server)->Apply(medians)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The in-process readings run on SQLite set up as the server sets it up.
    const QString setUp = zd::store::setUpSqlite();
    if (!setUp.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(setUp));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
