/*
 * Starts a server process in a temporary directory, caps its address space, logs in and times each
 * query in kQueries over several rounds. A round counts only when the server answers with result
 * 2; another result ends the program with exit code 1. The median per query is compared with
 * kTargetMs, and a missed target shows in the printed text alone, since the exit code stays 0.
 */
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// How long client queries that cannot fit in memory take to fail, through the real server under
// the address-space cap of the unit test that checks they fail and leave the server up. Rounds
// (first argument, default 5) repeat every query; the median is judged against the target.

namespace {

const QString kPassword = QStringLiteral("bench-pw");
const QString kConnection = QStringLiteral("marovi-BENCHLIMITS");
constexpr quint64 kHeadroom = 150 * 1024 * 1024;
constexpr double kTargetMs = 5000;

// The first result would hold 100,000 x 100,000 = 10,000,000,000 characters, against a headroom of
// 157,286,400. A query made small enough to succeed would stop the run, because success is not the
// expected answer.
const char* const kQueries[] = {
    "select replace(replicate('a', 100000), 'a', replicate('b', 100000))",
    "select replace(replicate('a', 30000000), 'A', 'bcd')",
    "select upper(replicate('a', 60000000))",
};

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty. Five
// values give index 2, the middle; four also give index 2, the upper of the two middle ones.
double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number becomes 0 in atoi and is raised to 1, so medianOf gets at least one
    // time.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir dir;
    zd::test::ServerProcess server(zd::test::testServerArguments(dir.path(), kPassword, 3));
    if (!server.waitReady()) {
        std::fprintf(stderr, "the server did not start: %s\n", qPrintable(server.log()));
        return 1;
    }
    if (!server.capAddressSpace(kHeadroom)) {
        std::fprintf(stderr, "no address-space cap in this build\n");
        return 1;
    }
    zd::ClientTransport transport;
    transport.open(QStringLiteral("127.0.0.1"), server.port(), kConnection, kPassword);
    zd::test::logInAsAdmin(transport, kConnection);

    bool allHold = true;
    std::printf("query failing for lack of memory: median of %d rounds (target %.0f ms)\n", rounds,
                kTargetMs);
    for (const char* sql : kQueries) {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            const zd::CallAnswer a = transport.call(zd::serverMethod(QStringLiteral("GetSearchData")),
                                                    {QString(), QString::fromLatin1(sql), QCborMap{}});
            times.push_back(double(t.nsecsElapsed()) / 1e6);
            if (a.result.toInteger(-1) != 2) {
                std::fprintf(stderr, "%s: expected a failure, got %lld\n", sql,
                             static_cast<long long>(a.result.toInteger(-1)));
                return 1;
            }
        }
        const double ms = medianOf(times);
        const bool holds = ms < kTargetMs;
        allHold = allHold && holds;
        std::printf("%8.1f ms  %s  %s\n", ms, holds ? "holds" : "MISSED", sql);
    }
    std::printf("target: %s\n", allHold ? "holds" : "MISSED");
    return 0;
}
