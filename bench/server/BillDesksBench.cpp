/*
 * Measures how the time to save one bill grows when several desks compete for the database's write
 * lock. Each round builds one parameter list and reuses it for its saves: first through a
 * dispatcher in this process, then by threads sharing the file in this process, then over 1, 8 and
 * 64 network connections. The order matters, because the first in-process run takes over the
 * shop's local store and closes it. Each round adds its figures to vectors indexed by desk count,
 * and the closing report judges their medians. A failed stage ends the program with code 1.
 */
#include "bench/ShopServer.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/operators.h"
#include "server/store/Checkpointer.h"
#include "server/store/SharedFile.h"
#include "server/store/Statement.h"
#include "tests/fixtures/BillPackets.h"

#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

// Bills saved on the generated shop by 1, 8 and 64 desks at once, each desk a connection of its
// own saving in a loop through the real server, beside the same save dispatched in this process.
// Prints p50, p99 and the slowest bill per desk count, the targets and whether they hold, and how
// long a bill holds the write lock (statements, then commit) with 1 and 8 workers of this process
// saving at once as the server's would. Rounds
// (first argument, default 3) repeat the whole run; the figures judged are the rounds' medians.

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::vector<double>;

// The ready argument list of a save, or the reason there is none: params is filled just when
// failure is empty.
struct DeskBill
{
    QCborArray params;
    QString failure;
};

// A five-line bill over the shop's own services, products, member and staff, paid in cash so
// that thousands of them need no balance.
DeskBill shopBill(zd::store::Connection& db)
{
    zd::store::Connection::ServerScope scope(db);
    zd::test::BillInput b;
    b.header.memberId = zd::store::queryValue(db, QStringLiteral("SELECT Member_ID FROM Member WHERE "
                                                                 "Member_zt = 0 ORDER BY rowid LIMIT 1"))
                            .toString();
    const QString staff =
        zd::store::queryValue(db, QStringLiteral("SELECT Staff_Name FROM Staff ORDER BY rowid LIMIT 1"))
            .toString();
    double total = 0;
    // One key runs on through both loops, so the services get 1 to 3 and the products 4 and 5. The
    // commissions below refer to lines by these keys.
    qint64 key = 1;
    {
        zd::store::Statement s(db,
                               QStringLiteral("SELECT S_ID, S_Name FROM Services ORDER BY rowid LIMIT 3"));
        while (s.step()) {
            b.services.append({key++, s.text(0), s.text(1), 50, 1, staff + u';'});
            total += 50;
        }
    }
    {
        zd::store::Statement s(db, QStringLiteral("SELECT P_ID, P_Name FROM Product ORDER BY rowid LIMIT 2"));
        while (s.step()) {
            b.products.append({key++, s.text(0), s.text(1), 20, 1, QString()});
            total += 20;
        }
    }
    DeskBill out;
    // Has to come before the commissions are built, since they read services[0] and products[0].
    if (b.header.memberId.isEmpty() || staff.isEmpty() || b.services.size() < 3 || b.products.size() < 2) {
        out.failure = QStringLiteral("the shop lacks a member, staff, services or products");
        return out;
    }
    // Three services at 50 and two products at 20 make 190, all of it paid in cash, and 190 / 10
    // gives 19 points.
    b.header.ys = b.header.ss = b.header.ssxj = total;
    b.header.points = int(total / 10);
    // The leading 1 and 4 are the keys of the first service and the first product.
    b.commissions = {{1, staff, 5, b.services[0].code, 1}, {4, staff, 2, b.products[0].code, 2}};
    out.params = QCborArray{QString()};
    for (const QCborValue& v : zd::test::saveParams(b))
        out.params.append(v);
    return out;
}

// Nearest-rank percentile: the result is a measured value, with no interpolation. For 300 values
// and p = 0.99 the rank is 297, so index 296 is returned and three values lie above it; for 1024
// values the rank is 1014. The vector is taken by value because it is sorted here, and the
// caller's order stays as it was. An empty vector gives 0.
double percentile(Millis v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto rank = size_t(std::ceil(p * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

double median(Millis v)
{
    // With an even count this is the lower of the two middle values, not their average: of four
    // rounds it is the second smallest.
    return percentile(std::move(v), 0.5);
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const QString kSaveMethod = zd::serverMethod(QStringLiteral("Update_Save_Consumption"));

// The save dispatched in this process on the shop's file, as a worker runs it.
Millis inProcess(zd::bench::ShopServer& shop, const QCborArray& params, int bills, QString& failure)
{
    zd::server::WorkerContext worker;
    // Leaves shop.local empty, so whatever needs that store, such as shopBill, has to run before
    // this.
    worker.store = std::move(shop.local);
    zd::server::SessionState session;
    // The session is filled in by hand, as no login takes place on this path.
    session.connectionId = QStringLiteral("marovi-DESKLOCAL");
    session.operatorName = QStringLiteral("admin");
    session.operatorsSeen = zd::server::operatorListVersion();
    zd::server::CallContext context{worker, session};
    zd::server::Dispatcher dispatcher;
    zd::server::registerAllMethods(dispatcher);
    Millis out;
    for (int i = 0; i < bills && failure.isEmpty(); ++i) {
        const Clock::time_point start = Clock::now();
        const zd::server::CallOutcome o = dispatcher.dispatch(
            context, {kSaveMethod, params, QUuid::createUuid().toString(QUuid::WithoutBraces)});
        // The time is stored before the outcome is looked at, so a failed save is among the values
        // too; the caller drops them all when failure is set.
        out.push_back(since(start));
        if (!o.failure.isEmpty())
            failure = o.failure;
    }
    worker.store.reset(); // closed before the server's run: its connection is idle from here on
    return out;
}

struct LockRun
{
    zd::store::HoldTimes times;
    zd::store::CheckpointCounts checkpoints;
    double billsPerSecond = 0;
    QString failure;
};

// `desks` threads of this process, each with a worker's store and dispatcher, saving `perDesk`
// bills each on the shop's file beside a checkpointer, as the server's workers do.
LockRun lockHoldsInProcess(const QString& path, int desks, int perDesk, const QCborArray& params)
{
    LockRun run;
    zd::store::Checkpointer checkpointer(path);
    // Opened one after another on this thread, so that opening is not part of the measured time.
    // Each thread then moves out the one store at its own index.
    std::vector<std::unique_ptr<zd::server::WorkerStore>> stores;
    for (int d = 0; d < desks; ++d)
        stores.push_back(zd::server::openWorkerStore(path));
    // Taken before the threads start: they move the stores away, and stores.front() is a null
    // pointer after that.
    zd::store::WriteLock& lock = stores.front()->db().sharedFile().writeLock;
    // A single dispatcher serves all the threads. The methods are registered before any thread
    // exists, so the threads do nothing but dispatch on it.
    zd::server::Dispatcher dispatcher;
    zd::server::registerAllMethods(dispatcher);
    // One slot per thread, so no mutex is needed; the slots are read together after the joins.
    std::vector<QString> failures(static_cast<size_t>(desks));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int d = 0; d < desks; ++d)
        threads.emplace_back([&, d] {
            // Local to the thread, so each store is closed when its thread ends, before the join
            // returns.
            zd::server::WorkerContext worker;
            worker.store = std::move(stores[size_t(d)]);
            zd::server::SessionState session;
            session.connectionId = QStringLiteral("marovi-DESKLOCK%1").arg(d);
            session.operatorName = QStringLiteral("admin");
            session.operatorsSeen = zd::server::operatorListVersion();
            zd::server::CallContext context{worker, session};
            // Holds the thread back until the hold times are reset and the clock is running, so
            // that no save falls outside the measured stretch.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < perDesk && failures[size_t(d)].isEmpty(); ++i) {
                const zd::server::CallOutcome o = dispatcher.dispatch(
                    context, {kSaveMethod, params, QUuid::createUuid().toString(QUuid::WithoutBraces)});
                failures[size_t(d)] = o.failure;
            }
        });
    // Drops what the lock recorded while the stores were being opened. It has to happen before go
    // is set, or holds of the first bills would be lost with it.
    lock.resetHoldTimes();
    const Clock::time_point start = Clock::now();
    go.store(true);
    for (std::thread& t : threads)
        t.join();
    const double seconds = since(start) / 1e3;
    // The checkpointer's own holds (its truncation at the stop) stay out of the bills' figures.
    run.times = lock.holdTimes();
    run.checkpoints = checkpointer.counts();
    // Counts the planned bills, not the finished ones: 8 desks with 40 bills each are 320, which
    // in 4 seconds would be 80 per second. The figure means something just when failure is empty,
    // and main discards the run otherwise.
    run.billsPerSecond = double(desks * perDesk) / seconds;
    // Keeps the first failure in desk order, which need not be the first in time.
    for (const QString& f : failures)
        if (run.failure.isEmpty())
            run.failure = f;
    return run;
}

void printHolds(int round, int desks, const LockRun& run)
{
    const zd::store::HoldTimes& t = run.times;
    std::printf("round %d, %2d workers in process: %4.0f bills/s, lock held p50 %6.2f p99 %6.2f max %7.2f "
                "ms; mean held %.2f = wake-up %.2f + statements %.2f + commit %.2f ms (%llu holds, %llu "
                "by the checkpointer, %.1f ms in all)\n",
                round + 1, desks, run.billsPerSecond, t.held.percentileMs(0.5), t.held.percentileMs(0.99),
                t.held.maxMs(), t.held.meanMs(), t.wake.meanMs(), t.statements.meanMs(), t.commit.meanMs(),
                static_cast<unsigned long long>(t.held.count()),
                static_cast<unsigned long long>(run.checkpoints.locked), run.checkpoints.lockedMs);
    // Brings the line out at once even when the output goes to a file or a pipe, as a whole run
    // takes a while.
    std::fflush(stdout);
}

// The times of all desks in one vector, grouped by desk and not by time. The seconds are wall time
// from the release to the last join, so bills divided by seconds is the throughput of all desks
// together.
struct DeskRun
{
    Millis latencies;
    double seconds = 0;
    QString failure;
};

// `desks` connections, each logged in, then released together to save `perDesk` bills each.
DeskRun desksAtOnce(quint16 port, int desks, int perDesk, const QCborArray& params)
{
    std::vector<std::unique_ptr<zd::ClientTransport>> links;
    DeskRun run;
    // The connections are opened and logged in one by one before any thread exists, so neither
    // step counts as part of a bill.
    for (int d = 0; d < desks; ++d) {
        auto t = std::make_unique<zd::ClientTransport>();
        // With 64 desks a bill may wait behind many others; a minute leaves room for that wait to
        // be measured instead of ending the call.
        t->setCallTimeout(std::chrono::milliseconds(60000));
        const QString id = QStringLiteral("marovi-DESK%1").arg(d);
        // One address may hold 64 connections: the last run's may still be closing on the server.
        for (int attempt = 0;; ++attempt) {
            try {
                t->open(QStringLiteral("127.0.0.1"), port, id, QStringLiteral("bench-pw"));
                zd::test::logInAsAdmin(*t, id);
                break;
            } catch (const zd::WireError& e) {
                // Puts the transport back to closed, since the next attempt opens the same object
                // again. The loop allows 51 attempts with 50 pauses of 100 ms, about five seconds
                // of waiting.
                t->close();
                if (attempt == 50) {
                    run.failure = e.message();
                    return run;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        links.push_back(std::move(t));
    }
    std::vector<Millis> perThread(static_cast<size_t>(desks));
    std::vector<QString> failures(static_cast<size_t>(desks));
    // Counts the threads that have reached their wait loop. The clock starts when all have
    // arrived, so thread creation is not measured and the desks begin as close together as
    // possible.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int d = 0; d < desks; ++d)
        threads.emplace_back([&, d] {
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < perDesk; ++i) {
                const Clock::time_point start = Clock::now();
                try {
                    const zd::CallAnswer a = links[size_t(d)]->call(
                        kSaveMethod, params, QUuid::createUuid().toString(QUuid::WithoutBraces));
                    // Recorded before the result is checked, so a refused bill has a time while a
                    // call that threw has none. Either way the desk stops at its first failure and
                    // the run is reported as failed.
                    perThread[size_t(d)].push_back(since(start));
                    if (a.result.toInteger(-1) != 0) {
                        failures[size_t(d)] = a.params.at(0).toString();
                        return;
                    }
                } catch (const zd::WireError& e) {
                    failures[size_t(d)] = e.message();
                    return;
                }
            }
        });
    while (ready.load() < desks)
        std::this_thread::yield();
    const Clock::time_point start = Clock::now();
    go.store(true);
    for (std::thread& t : threads)
        t.join();
    run.seconds = since(start) / 1e3;
    // After the joins no thread writes to these vectors any more, so they are merged without a
    // lock.
    for (int d = 0; d < desks; ++d) {
        run.latencies.insert(run.latencies.end(), perThread[size_t(d)].begin(), perThread[size_t(d)].end());
        if (run.failure.isEmpty())
            run.failure = failures[size_t(d)];
    }
    return run;
}

// SQLite keeps the write-ahead log beside the database under the same name with -wal added. A log
// that does not exist counts as 0 bytes.
qint64 walBytes(const QString& path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size();
}

struct Figures
{
    double p50 = 0, p99 = 0, slowest = 0;
};

const char* verdict(bool holds)
{
    return holds ? "holds" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    // A message from the set-up is printed, but the run goes on.
    const QString setUp = zd::store::setUpSqlite();
    if (!setUp.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(setUp));
    QCoreApplication app(argc, argv);
    // An argument that is no number reads as 0 and is raised to 1, as are zero and negative
    // values, so at least one round runs and the medians have a value.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // The positions matter: the targets at the end read index 0 as one desk, 1 as eight and 2 as
    // sixty-four. The vectors below have one entry per position here, so a further desk count also
    // needs their sizes and the loop bounds changed.
    const int deskCounts[] = {1, 8, 64};
    // Enough bills per run that p99 is a bill and not the slowest outlier alone.
    const auto billsPerDesk = [](int desks) { return desks == 1 ? 300 : desks == 8 ? 60 : 16; };

    // The outer index is the desk count, the inner vector gets one value per round.
    std::vector<Millis> p50s(3), p99s(3), slowests(3), rates(3);
    const int lockDeskCounts[] = {1, 8};
    std::vector<Millis> heldP50s(2), heldP99s(2), heldMeans(2), wakeMeans(2), statementMeans(2),
        commitMeans(2);
    Millis inProcessMedians, inProcessP99s;
    qint64 largestWal = 0;
    for (int round = 0; round < rounds; ++round) {
        zd::bench::ShopServer shop(QStringLiteral("marovi-DESKADMIN"));
        if (!shop.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(shop.error));
            return 1;
        }
        // Read through the local store, so it has to come before inProcess, which takes that store
        // away.
        const DeskBill bill = shopBill(shop.local->db());
        if (!bill.failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(bill.failure));
            return 1;
        }
        shop.transport.close(); // the 64 desks take every connection one address may hold
        QString failure;
        const Millis local = inProcess(shop, bill.params, 200, failure);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "in process: %s\n", qPrintable(failure));
            return 1;
        }
        inProcessMedians.push_back(median(local));
        inProcessP99s.push_back(percentile(local, 0.99));
        for (size_t i = 0; i < 2; ++i) {
            const int desks = lockDeskCounts[i];
            const LockRun held = lockHoldsInProcess(shop.path, desks, desks == 1 ? 200 : 40, bill.params);
            if (!held.failure.isEmpty()) {
                std::fprintf(stderr, "%d workers in process: %s\n", desks, qPrintable(held.failure));
                return 1;
            }
            printHolds(round, desks, held);
            heldP50s[i].push_back(held.times.held.percentileMs(0.5));
            heldP99s[i].push_back(held.times.held.percentileMs(0.99));
            heldMeans[i].push_back(held.times.held.meanMs());
            wakeMeans[i].push_back(held.times.wake.meanMs());
            statementMeans[i].push_back(held.times.statements.meanMs());
            commitMeans[i].push_back(held.times.commit.meanMs());
        }
        for (size_t i = 0; i < 3; ++i) {
            const int desks = deskCounts[i];
            std::atomic<bool> running{true};
            // A plain integer is enough: the watching thread alone writes it, and it is read here
            // after the join. The size is sampled about every 5 ms, so a shorter peak can go
            // unseen.
            qint64 wal = 0;
            std::thread watch([&] {
                while (running.load()) {
                    wal = std::max(wal, walBytes(shop.path));
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            const DeskRun run = desksAtOnce(shop.server->port(), desks, billsPerDesk(desks), bill.params);
            // The watcher is stopped and joined before the failure check, because returning with a
            // joinable std::thread would terminate the program.
            running.store(false);
            watch.join();
            if (!run.failure.isEmpty()) {
                std::fprintf(stderr, "%d desks: %s\n", desks, qPrintable(run.failure));
                return 1;
            }
            // max_element needs at least one value; a run without a failure has one for each bill
            // of each desk.
            const Figures f{median(run.latencies), percentile(run.latencies, 0.99),
                            *std::max_element(run.latencies.begin(), run.latencies.end())};
            p50s[i].push_back(f.p50);
            p99s[i].push_back(f.p99);
            slowests[i].push_back(f.slowest);
            rates[i].push_back(double(run.latencies.size()) / run.seconds);
            if (desks == 64)
                largestWal = std::max(largestWal, wal);
            std::printf("round %d, %2d desks: %4zu bills, %4.0f bills/s, p50 %7.2f ms, p99 %7.2f ms, slowest "
                        "%7.2f ms, "
                        "WAL up to %.1f MB\n",
                        round + 1, desks, run.latencies.size(), double(run.latencies.size()) / run.seconds,
                        f.p50, f.p99, f.slowest, double(wal) / 1e6);
            std::fflush(stdout);
        }
    }

    const double inP50 = median(inProcessMedians);
    std::printf("\nmedians over %d rounds (ms)\n", rounds);
    std::printf("in process:  p50 %7.2f  p99 %7.2f\n", inP50, median(inProcessP99s));
    Figures at[3];
    // Each figure gets its own median, so the p50, p99 and slowest bill on one line may come from
    // different rounds.
    for (size_t i = 0; i < 3; ++i) {
        at[i] = {median(p50s[i]), median(p99s[i]), median(slowests[i])};
        std::printf("%2d desks:    p50 %7.2f  p99 %7.2f  slowest %7.2f  (%.0f bills/s)\n", deskCounts[i],
                    at[i].p50, at[i].p99, at[i].slowest, median(rates[i]));
    }
    for (size_t i = 0; i < 2; ++i)
        std::printf("write lock, %d workers in process: held p50 %6.2f  p99 %6.2f  mean %.2f = wake-up %.2f "
                    "+ statements %.2f + commit %.2f\n",
                    lockDeskCounts[i], median(heldP50s[i]), median(heldP99s[i]), median(heldMeans[i]),
                    median(wakeMeans[i]), median(statementMeans[i]), median(commitMeans[i]));
    std::printf("largest WAL during the 64-desk runs: %.1f MB\n", double(largestWal) / 1e6);

    // The limits scale with the speed of this machine. If one desk has a p50 of 3 ms, the fair
    // share is 7 x 3 = 21 ms and the limit for 8 desks 6 + 21 = 27 ms; the slowest bill of 64
    // desks may take 64 x 3 = 192 ms.
    const double one = at[0].p50;
    const double fairShare = (8 - 1) * one;
    const double eightLimit = 2 * one + fairShare;
    std::printf("\ntargets\n");
    std::printf("8 desks: p99 %.2f ms within 2 x %.2f + the queue's fair share %.2f (7 x the 1-desk p50) = "
                "%.2f ms: %s\n",
                at[1].p99, one, fairShare, eightLimit, verdict(at[1].p99 <= eightLimit));
    std::printf("64 desks: slowest bill %.2f ms within 64 bills' time (64 x %.2f = %.2f ms): %s\n",
                at[2].slowest, one, 64 * one, verdict(at[2].slowest <= 64 * one));
    // Expects a plain number of milliseconds. Text that cannot be read as one converts to 0,
    // against which the verdict comes out as MISSED.
    const QString before = qEnvironmentVariable("ZD_BENCH_BILL_BEFORE_MS");
    if (!before.isEmpty())
        std::printf("1 desk: p50 %.2f ms no slower than before (%s ms): %s\n", one, qPrintable(before),
                    verdict(one <= before.toDouble()));
    else
        std::printf("1 desk: p50 %.2f ms (set ZD_BENCH_BILL_BEFORE_MS to judge it against an earlier run)\n",
                    one);
    // A missed target shows in the printed text alone; the exit code tells just whether the
    // measurements could be completed.
    return 0;
}
