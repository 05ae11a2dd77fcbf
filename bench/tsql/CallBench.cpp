/*
 * Measures what one call costs inside a single process. Request bodies or translated statements
 * are made before the timed loop, which then runs them through decoding, dispatch and framing, or
 * straight through the packet encoder. The benchmarks share one worker, built on first use, that
 * holds the dispatcher, the store connection and the session. A failed setup stays in that worker
 * as a text, so each benchmark asks ready() before it touches the store.
 */
#include "bench/BenchSupport.h"
#include "platform/wire/Frame.h"
#include "platform/wire/Messages.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/SqlRunner.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/operators.h"
#include "server/store/SqliteSetup.h"
#include "tests/fixtures/MemberQuery.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>

// The server's own work for a call, without the wire or threads, on a generated shop (set
// ZD_BENCH_SHOP_DB to a copy of one: the worker connection may write to it): the member lookup
// from its frame body to its answer frame, its packet alone, and the whole member list's packet
// (bench_server sets that beside reading the same rows).

namespace {

using zd::bench::kMembers;

// Usable only while error is empty: the constructor returns early on a failure and leaves the
// store unopened.
struct Worker
{
    zd::server::Dispatcher dispatcher;
    zd::server::WorkerContext worker;
    zd::server::SessionState session;
    QString error;

    Worker()
    {
        const QString path = qEnvironmentVariable("ZD_BENCH_SHOP_DB");
        if (path.isEmpty()) {
            error = QStringLiteral("set ZD_BENCH_SHOP_DB to a copy of a generated shop");
            return;
        }
        zd::server::registerAllMethods(dispatcher);
        // Caught here so that construction still completes. An exception leaving the constructor
        // would make the static in shop() start over at the next call.
        try {
            worker.store = zd::server::openWorkerStore(path);
        } catch (const zd::store::StoreError& e) {
            error = e.message();
            return;
        }
        // No login call runs here, so the session is filled in by hand before the first dispatch.
        session.opened = true;
        session.connectionId = QStringLiteral("marovi-BENCH");
        session.operatorName = QStringLiteral("admin");
        session.operatorsSeen = zd::server::operatorListVersion();
    }
    // The cast is unchecked and the store is dereferenced, so call this only after ready() has
    // returned true.
    zd::store::Connection& db() { return static_cast<zd::server::WorkerStore&>(*worker.store).db(); }
};

Worker& shop()
{
    // Built at the first call rather than at program start. ready() makes that call before the
    // loops, so opening the store is not timed.
    static Worker w;
    return w;
}

bool ready(benchmark::State& state)
{
    return zd::bench::shopReady(state, shop().error);
}

QByteArray callBody(const QString& method, const QCborArray& params)
{
    // Drops the header because answerTo() takes over at the point where only the frame's body is
    // left.
    return zd::encodeFrame(zd::callMessage(zd::serverMethod(method), params))->mid(zd::kFrameHeaderSize);
}

QByteArray lookupBody(int n)
{
    return callBody(QStringLiteral("GetSearchData"),
                    {QString(), zd::bench::memberLookupQuery(n), QCborMap()});
}

// What a worker does with a call's frame body: decode, dispatch, the answer's frame.
QByteArray answerTo(const QByteArray& body)
{
    QString error;
    // Neither result is tested before it is dereferenced, so the body has to be a well-formed call
    // such as callBody() makes.
    const std::optional<zd::CallRequest> call = zd::readCall(*zd::decodeMessage(body, &error), &error);
    zd::server::CallContext context{shop().worker, shop().session, zd::kDefaultFrameLimit};
    zd::server::CallOutcome outcome = shop().dispatcher.dispatch(context, *call);
    // The outcome holds either a finished frame in pieces or a message still to be encoded. Both
    // ways give one array that starts with the frame header, which answers() cuts off again.
    return outcome.frame.isEmpty() ? *zd::encodeFrame(outcome.answer) : outcome.frame.joined();
}

// Skips the benchmark unless the call is answered rather than refused.
bool answers(benchmark::State& state, const QByteArray& body)
{
    QString error;
    const QByteArray frame = answerTo(body);
    const std::optional<QCborMap> answer = zd::decodeMessage(frame.mid(zd::kFrameHeaderSize), &error);
    if (answer && answer->contains(QStringLiteral("result")))
        return true;
    state.SkipWithError("the call was not answered");
    return false;
}

void BM_LookupCall(benchmark::State& state)
{
    if (!ready(state))
        return;
    QList<QByteArray> bodies;
    // Numbers 0, 7919, 15838 and so on up to 63 * 7919 = 498897, so that successive calls ask for
    // different lookups.
    for (int k = 0; k < 64; ++k)
        bodies.append(lookupBody(k * 7919));
    if (!answers(state, bodies.front()))
        return;
    int n = 0;
    // Goes round the prepared bodies: call 64 takes body 0 again.
    for (auto _ : state)
        benchmark::DoNotOptimize(answerTo(bodies[n++ % bodies.size()]));
}

// The fixed cost of every call: the smallest one.
void BM_EchoCall(benchmark::State& state)
{
    if (!ready(state))
        return;
    const QByteArray body = callBody(QStringLiteral("EchoString"), {QString(100, u'x')});
    if (!answers(state, body))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(answerTo(body));
}

void BM_LookupPacket(benchmark::State& state)
{
    if (!ready(state))
        return;
    auto& store = static_cast<zd::server::WorkerStore&>(*shop().worker.store);
    // Translated once, outside the loop, so that only running the statement and encoding its rows
    // is timed. The bound values travel beside the statement.
    const zd::tsql::BoundStatement query =
        store.translations().translateQueryBound(zd::bench::memberLookupQuery(4711));
    for (auto _ : state)
        benchmark::DoNotOptimize(zd::server::encodeQuery(
            store.db(), query.statement, zd::store::GenericAccess::Operator, zd::kDefaultFrameLimit, 64,
            zd::server::kGenericSqlTimeLimit, &store.statements(), query.values));
}

void BM_AllMembersPacket(benchmark::State& state)
{
    if (!ready(state))
        return;
    const auto query =
        zd::server::shopTranslator().translateQuery(QString::fromUtf8(zd::test::kMemberListQuery));
    // The limit is 512 MiB (536870912 bytes) instead of the default frame limit, to leave room for
    // the whole list in one packet.
    for (auto _ : state)
        benchmark::DoNotOptimize(zd::server::encodeQuery(
            shop().db(), query, zd::store::GenericAccess::Operator, 512 * 1024 * 1024));
}

void medians(benchmark::internal::Benchmark* b)
{
    // Five repetitions, of which only the aggregates are printed, measured by wall clock.
    b->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
}

BENCHMARK(BM_EchoCall)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupCall)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupPacket)->Apply(medians)->Unit(benchmark::kMicrosecond);
// A fixed three passes per repetition, 15 in all, instead of letting the library choose a count
// for this long one.
BENCHMARK(BM_AllMembersPacket)->Apply(medians)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return zd::bench::runBenchmarks(argc, argv);
}
