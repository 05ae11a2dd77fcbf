/*
 * Two benchmarks save the same bill with the same parameters, one over a connection to a server
 * process and one through a dispatcher here, so comparing them shows what the wire and the
 * separate process add. Each has its own shop in a temporary directory, filled with the same
 * fixture rows. A shop is built on the first call of its benchmark and kept for the repetitions,
 * so saved bills pile up in its file as the run goes on. A refused save ends the benchmark with
 * the message.
 */
#include "bench/BenchSupport.h"
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/operators.h"
#include "server/store/Connection.h"
#include "server/store/SqliteSetup.h"
#include "server/store/Statement.h"
#include "tests/fixtures/BillPackets.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

// A five-line bill saved durably (WAL, synced before the answer): the client's round trip to the real
// server against the same method dispatched in this process on a file of its own.

using zd::test::BillInput;

namespace {

const QString kPassword = QStringLiteral("bench-pw");
const QString kConnection = QStringLiteral("marovi-BENCHBILL");

// The bill names these exact ids. The member starts with 100,000,000 on the card and each bill
// takes 5, which lasts for 20 million bills.
const char* const kFixture[] = {
    "INSERT INTO Services (S_ID, S_Name, S_Price) VALUES ('S1', 'a', 50), ('S2', 'b', 60), ('S3', 'c', 70)",
    "INSERT INTO Product (P_ID, P_Name, P_S_Price) VALUES ('P1', 'd', 20), ('P2', 'e', 30)",
    "INSERT INTO Member (Member_ID, Member_Name, Member_zt, Member_Money) VALUES ('B1', 'm', 0, 100000000)",
};

// Three services and two products, 5.00 off the card and the rest in cash, two commissions.
BillInput fiveLineBill()
{
    BillInput b;
    b.header.memberId = QStringLiteral("B1");
    // The lines add up to 50 + 60 + 70 + 20 + 30 = 230, which is also 5 from the card plus 225 in
    // cash. Change a price and these totals have to follow.
    b.header.ys = 230;
    b.header.ss = 230;
    b.header.czk = 5;
    b.header.ssxj = 225;
    b.header.points = 23;
    b.services = {{1, QStringLiteral("S1"), QStringLiteral("a"), 50, 1, QStringLiteral("w;")},
                  {2, QStringLiteral("S2"), QStringLiteral("b"), 60, 1, QString()},
                  {3, QStringLiteral("S3"), QStringLiteral("c"), 70, 1, QString()}};
    b.products = {{4, QStringLiteral("P1"), QStringLiteral("d"), 20, 1, QString()},
                  {5, QStringLiteral("P2"), QStringLiteral("e"), 30, 1, QString()}};
    // The leading 1 and 4 are the keys of the lines for S1 and P1 above.
    b.commissions = {{1, QStringLiteral("w"), 5, QStringLiteral("S1"), 1},
                     {4, QStringLiteral("w"), 2, QStringLiteral("P1"), 2}};
    return b;
}

QCborArray callParams()
{
    QCborArray params{QString()};
    for (const QCborValue& v : zd::test::saveParams(fiveLineBill()))
        params.append(v);
    return params;
}

struct RemoteShop
{
    QTemporaryDir dir;
    // Started while the members are initialised and given the path of dir, so dir has to stay
    // declared above it.
    zd::test::ServerProcess server{zd::test::testServerArguments(dir.path(), kPassword, 2)};
    zd::ClientTransport transport;
    QString error;

    RemoteShop()
    {
        if (!server.waitReady()) {
            error = QStringLiteral("the server did not start: ") + server.log();
            return;
        }
        transport.open(QStringLiteral("127.0.0.1"), server.port(), kConnection, kPassword);
        zd::test::logInAsAdmin(transport, kConnection);
        // Straight into the file: client SQL may not add members.
        try {
            // A second connection to the file while the server has it open. The name has to be
            // that of the server's own database, or the bill would find no member; the connection
            // closes at the end of the try block.
            zd::store::Connection db = zd::store::openConnection(dir.filePath(QStringLiteral("t.db")));
            for (const char* sql : kFixture)
                zd::store::execute(db, QString::fromLatin1(sql));
        } catch (const zd::store::StoreError& e) {
            error = e.message();
        }
    }
};

struct LocalShop
{
    QTemporaryDir dir;
    zd::server::WorkerContext worker;
    zd::server::SessionState session;
    // Refers to the two members above instead of copying them, so the store and the session data
    // set later in the constructor are seen through it. They have to stay declared before it.
    zd::server::CallContext context{worker, session};
    zd::server::Dispatcher dispatcher;

    LocalShop()
    {
        const QString path = dir.filePath(QStringLiteral("local.db"));
        // The file is new, so it has to be prepared before a worker store is opened on it and the
        // fixture is inserted into its tables.
        zd::server::prepareStoreAtStart(path);
        worker.store = zd::server::openWorkerStore(path);
        session.connectionId = kConnection;
        session.operatorName = QStringLiteral("admin");
        session.operatorsSeen = zd::server::operatorListVersion();
        zd::server::registerAllMethods(dispatcher);
        zd::store::Connection& db = zd::server::storeOf(context);
        // Lasts until the constructor returns, so it covers the fixture inserts and not the timed
        // saves.
        zd::store::Connection::ServerScope scope(db);
        for (const char* sql : kFixture)
            zd::store::execute(db, QString::fromLatin1(sql));
    }
};

void BM_BillSave_Server(benchmark::State& state)
{
    static RemoteShop shop;
    if (!shop.error.isEmpty()) {
        state.SkipWithError(shop.error.toStdString().c_str());
        return;
    }
    // Built once ahead of the loop, so that encoding the bill is not timed; just the call's UUID
    // is made anew for each save.
    const QCborArray params = callParams();
    const QString method = zd::serverMethod(QStringLiteral("Update_Save_Consumption"));
    for (auto _ : state) {
        const zd::CallAnswer a =
            shop.transport.call(method, params, QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (a.result.toInteger(-1) != 0) {
            state.SkipWithError(a.params.at(0).toString().toStdString().c_str());
            return;
        }
    }
}

void BM_BillSave_InProcess(benchmark::State& state)
{
    static LocalShop shop;
    const QCborArray params = callParams();
    const QString method = zd::serverMethod(QStringLiteral("Update_Save_Consumption"));
    for (auto _ : state) {
        const zd::server::CallOutcome out = shop.dispatcher.dispatch(
            shop.context, {method, params, QUuid::createUuid().toString(QUuid::WithoutBraces)});
        // Here an empty failure text means success, whereas the server benchmark reads the result
        // number of the answer.
        if (!out.failure.isEmpty()) {
            state.SkipWithError(out.failure.toStdString().c_str());
            return;
        }
    }
}

void medians(benchmark::internal::Benchmark* b)
{
    // Real time is what counts: the server's work is done in another process and the sync to disk
    // is waiting, and neither would show in this process's CPU time. Of the five repetitions just
    // the aggregates, the median among them, are reported.
    b->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BillSave_InProcess)->Apply(medians);
BENCHMARK(BM_BillSave_Server)->Apply(medians);

} // namespace

int main(int argc, char** argv)
{
    return zd::bench::runBenchmarks(argc, argv);
}
