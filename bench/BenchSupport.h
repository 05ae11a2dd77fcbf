#pragma once

#include "server/store/SqliteSetup.h"
#include "tests/fixtures/MemberQuery.h"

#include <QCoreApplication>
#include <QString>
#include <benchmark/benchmark.h>

#include <cstdio>

// What the benchmarks on a generated shop share: its size, the member lookup they time, the
// skip when the shop could not be made, and a main that sets SQLite up as the server does.
namespace zd::bench {

inline constexpr int kMembers = 100000;

// The member list's query for one member number, n taken modulo the shop's members.
inline QString memberLookupQuery(int n)
{
    return QString::fromUtf8(zd::test::kMemberListQuery) + QStringLiteral(" where Member.Member_ID='") +
           QStringLiteral("%1").arg(n % kMembers + 1, 6, 10, QLatin1Char('0')) + u'\'';
}

// False, with the benchmark skipped, when the shop has an error.
inline bool shopReady(benchmark::State& state, const QString& error)
{
    if (error.isEmpty())
        return true;
    state.SkipWithError(error.toStdString().c_str());
    return false;
}

inline int runBenchmarks(int argc, char** argv)
{
    const QString setUp = zd::store::setUpSqlite();
    if (!setUp.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(setUp));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zd::bench
