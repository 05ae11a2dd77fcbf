#include "bench/BenchSupport.h"
#include "client/core/DM.h"
#include "client/core/U_Public.h"
#include "client/core/pCCU.h"
#include "client/members/TF_Member_Basic.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "server/methods/SqlRunner.h"
#include "server/methods/WorkerStore.h"
#include "server/store/Statement.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/fixtures/SettingsHome.h"
#include "tools/gen_shop/ShopGenerator.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

// The member list's "显示所有会员" over every branch of a generated shop of 100k members: the
// window's own query through the client's call layer into its dataset and shown grid with the
// footer sums, against the same query translated and stepped by SQLite in this process. Set
// ZD_BENCH_SHOP_DB to a file name to generate the shop once and start later runs from a copy.

namespace {

struct Shop
{
    QTemporaryDir dir;
    QString path;
    zd::test::SettingsHome home;
    std::unique_ptr<zd::test::ServerProcess> server;
    std::unique_ptr<zd::server::WorkerStore> local;
    std::unique_ptr<TF_Member_Basic> window;
    QString error;

    Shop()
    {
        path = dir.filePath(QStringLiteral("shop.db"));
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
        server = std::make_unique<zd::test::ServerProcess>(QStringList{"--port", "0", "--db", path, "--plain"});
        if (!server->waitReady()) {
            error = QStringLiteral("the server did not start: ") + server->log();
            return;
        }
        DM = new TDM;
        GetGUID();
        if (!Load_Server(QStringLiteral("127.0.0.1"), QString::number(server->port()))) {
            error = QStringLiteral("no connection to the server");
            return;
        }
        QString text;
        if (_Server->czydl(text, QStringLiteral("admin"), sGUID, 0, QString()) != 0 && text.isEmpty()) {
            error = QStringLiteral("admin was not admitted");
            return;
        }
        U_Name = QStringLiteral("admin");
        Chain_ID = QStringLiteral("01");
        window = std::make_unique<TF_Member_Basic>();
        window->CheckBox1->setChecked(true);
        window->show();
        local = zd::server::openWorkerStore(path);
    }
};

// Made on first use, gone before the application object: the window and the call layer need it.
std::unique_ptr<Shop> g_shop;

Shop& shop()
{
    if (!g_shop)
        g_shop = std::make_unique<Shop>();
    return *g_shop;
}

void BM_MemberList_WindowThroughServer(benchmark::State& state)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    TF_Member_Basic& w = *shop().window;
    for (auto _ : state) {
        if (!w.queryStatus(-1)) {
            state.SkipWithError(Result_Str.toStdString().c_str());
            return;
        }
        // The footer sums are part of what the operator waits for.
        benchmark::DoNotOptimize(
            w.DBGridEh1->footerText(w.DBGridEh1->findColumn(QStringLiteral("Member_Money"))));
        QApplication::processEvents();
    }
    state.counters["rows"] = double(w.CDS->recordCount());
}

void BM_MemberList_SqliteInProcess(benchmark::State& state)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    const auto query = zd::server::shopTranslator().translateQuery(
        TF_Member_Basic::baseSql() + QStringLiteral(" where Member.Member_ID<>''"));
    qint64 rows = 0;
    for (auto _ : state) {
        zd::store::Statement s(shop().local->db(), query.sql);
        sqlite3_stmt* stmt = s.handle();
        qint64 sink = 0;
        rows = 0;
        while (s.step()) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                sink += sqlite3_column_bytes(stmt, c);
            ++rows;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(BM_MemberList_SqliteInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemberList_WindowThroughServer)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString setUp = zd::store::setUpSqlite();
    if (!setUp.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(setUp));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shop.reset();
    _Server.reset();
    delete DM;
    DM = nullptr;
    return 0;
}
