#pragma once

#include "bench/BenchSupport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "platform/wire/WireError.h"
#include "server/methods/SqlRunner.h"
#include "server/methods/WorkerStore.h"
#include "tests/fixtures/LocalParts.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"
#include "tools/gen_shop/ShopGenerator.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace zd::bench {

// The generated shop (seed 1, full size) in a scratch copy, served by the real server with a
// logged-in admin connection of this process, and the same file opened in process as a worker
// opens it. Set ZD_BENCH_SHOP_DB to a file name to generate the shop once and start later runs
// from a copy; `error` is empty when all is ready.
struct ShopServer
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<zd::test::ServerProcess> server;
    zd::ClientTransport transport;
    std::unique_ptr<zd::server::WorkerStore> local;
    QString error;

    explicit ShopServer(const QString& connectionId)
    {
        const QString password = QStringLiteral("bench-pw");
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
        QStringList arguments{"--port", "0", "--db", path, "--password", password, "--plain"};
        // Another count than the server's own choice, to compare.
        if (const QString workers = qEnvironmentVariable("ZD_BENCH_WORKERS"); !workers.isEmpty())
            arguments << QStringLiteral("--workers") << workers;
        server = std::make_unique<zd::test::ServerProcess>(arguments);
        if (!server->waitReady()) {
            error = QStringLiteral("the server did not start: ") + server->log();
            return;
        }
        transport.setFrameLimit(512LL * 1024 * 1024);
        for (int attempt = 0;; ++attempt) {
            try {
                transport.open(QStringLiteral("127.0.0.1"), server->port(), connectionId, password);
                zd::test::logInAsAdmin(transport, connectionId);
                break;
            } catch (const zd::WireError& e) {
                if (attempt == 20) {
                    error = e.message();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        local = zd::server::openWorkerStore(path);
    }

    // The client's round trip as Select_SQL makes it: the call and the packet read into a dataset.
    // *answered gets the seconds until the whole answer was in, before the dataset read it.
    int serverRows(const QString& sql, double* answered = nullptr)
    {
        zd::EncodedValue packet;
        const auto start = std::chrono::steady_clock::now();
        const zd::CallAnswer a = transport.call(zd::serverMethod(QStringLiteral("GetSearchData")),
                                                {QString(), sql, QCborMap()}, QString(), 2, &packet);
        if (answered)
            *answered += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (a.result.toInteger(-1) != 0)
            throw std::runtime_error(a.params.at(0).toString().toStdString());
        zd::ClientDataSet data;
        data.loadPacketBytes(packet.bytes());
        return data.recordCount();
    }

    // Each iteration a round trip as serverRows makes it; the rows, the time until the answer was
    // in (the server's work and the loopback, without the dataset), and the server's processor
    // time per call, which a busy machine does not inflate as it does the wall time.
    void timeServer(benchmark::State& state, const QString& sql)
    {
        int rows = 0;
        double answered = 0;
        const double before = server->cpuSeconds();
        for (auto _ : state)
            rows = serverRows(sql, &answered);
        state.counters["rows"] = double(rows);
        state.counters["answer_ms"] = benchmark::Counter(answered * 1e3, benchmark::Counter::kAvgIterations);
        state.counters["server_cpu_ms"] =
            benchmark::Counter((server->cpuSeconds() - before) * 1e3, benchmark::Counter::kAvgIterations);
    }

    // The server's own work without the wire: translated and its packet built in this process.
    qsizetype packetBytes(const QString& sql)
    {
        const auto query = zd::server::shopTranslator().translateQuery(sql);
        return zd::server::encodeQuery(local->db(), query, zd::store::GenericAccess::Operator,
                                       512LL * 1024 * 1024)
            .size();
    }

    // The same with the parts of a long query on other threads of this process, as many as a
    // server on this machine gives one query (all workers but one).
    qsizetype packetBytesInParts(const QString& sql)
    {
        if (!parts)
            parts = std::make_unique<zd::test::LocalParts>(
                path, std::max(1, int(std::thread::hardware_concurrency()) - 2));
        const auto query = zd::server::shopTranslator().translateQuery(sql);
        return zd::server::encodeQuery(local->db(), query, zd::store::GenericAccess::Operator,
                                       512LL * 1024 * 1024, 0, zd::server::kGenericSqlTimeLimit, nullptr, {},
                                       parts.get())
            .size();
    }

    std::unique_ptr<zd::test::LocalParts> parts;
};

// Registers BM_<name>_Server, the round trip with the server's processor time,
// BM_<name>_PacketInProcess, the same packet built in this process, and BM_<name>_PacketInParts,
// the same with a long query's parts on other threads (wall time), for one query on the shop.
inline void registerQuery(ShopServer& (*shop)(), const std::string& name, const QString& sql)
{
    benchmark::RegisterBenchmark(("BM_" + name + "_Server").c_str(), [shop, sql](benchmark::State& state) {
        if (shopReady(state, shop().error))
            shop().timeServer(state, sql);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_" + name + "_PacketInProcess").c_str(), [shop,
                                                                               sql](benchmark::State& state) {
        if (!shopReady(state, shop().error))
            return;
        qsizetype bytes = 0;
        for (auto _ : state)
            bytes = shop().packetBytes(sql);
        state.counters["bytes"] = double(bytes);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_" + name + "_PacketInParts").c_str(),
                                 [shop, sql](benchmark::State& state) {
                                     if (!shopReady(state, shop().error))
                                         return;
                                     qsizetype bytes = 0;
                                     for (auto _ : state)
                                         bytes = shop().packetBytesInParts(sql);
                                     state.counters["bytes"] = double(bytes);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace zd::bench
