/*
 * Measures the wire layer in two parts. The frame benchmarks encode and decode generated
 * member-like packets in memory and report bytes per second. The round trip starts a real server
 * process on a temporary database, learns its port from its log, and times echo calls over one
 * open connection.
 */
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Frame.h"
#include "platform/wire/Messages.h"

#include <QCborArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <csignal>
#include <sys/prctl.h>

namespace {

// A result packet of the given number of rows, shaped like a member list.
QCborMap packet(int rows)
{
    QCborArray fields;
    for (const char* name : {"M_ID", "M_Name", "Card_Name", "Balance", "Points"}) {
        fields.append(QCborMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                               {QStringLiteral("type"), QStringLiteral("string")},
                               {QStringLiteral("size"), 50}});
    }
    QCborArray data;
    for (int i = 0; i < rows; ++i) {
        // Row 42 gets the ID M000042. The product is taken in 64 bits, and the last column repeats
        // after 1000 rows.
        data.append(QCborArray{QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0')),
                               QString::fromUtf8("会员姓名"), QString::fromUtf8("金卡"), qint64(i) * 12345,
                               i % 1000});
    }
    return zd::answerMessage(
        QCborArray{QString(), QStringLiteral("select"),
                   QCborMap{{QStringLiteral("fields"), fields}, {QStringLiteral("rows"), data}}},
        0);
}

void BM_EncodeFrame(benchmark::State& state)
{
    const QCborMap message = packet(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto frame = zd::encodeFrame(message);
        bytes += frame->size();
        benchmark::DoNotOptimize(frame);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeFrame)->Arg(10)->Arg(1000)->Arg(20000);

void BM_DecodeFrame(benchmark::State& state)
{
    const QByteArray frame = *zd::encodeFrame(packet(int(state.range(0))));
    for (auto _ : state) {
        // A new decoder for each pass, so no state carries over; its construction and the copying
        // in of the bytes are part of the time.
        zd::FrameDecoder decoder;
        decoder.append(frame);
        QCborMap message;
        benchmark::DoNotOptimize(decoder.take(&message));
    }
    state.SetBytesProcessed(qint64(state.iterations()) * frame.size());
}
BENCHMARK(BM_DecodeFrame)->Arg(10)->Arg(1000)->Arg(20000);

// Round trips through the real server on a loopback port.
void BM_EchoRoundTrip(benchmark::State& state)
{
    // Declared before the process, so it is destroyed after it and the database and log are not
    // removed under a running server.
    QTemporaryDir dir;
    QProcess server;
    server.setProgram(QStringLiteral(ZD_SERVER_EXE));
    // Port 0 lets the system pick a free one; the number is read back from the log below.
    server.setArguments({"--port", "0", "--db", dir.filePath("b.db"), "--password", "bench", "--plain"});
    server.setStandardErrorFile(dir.filePath("server.log"));
    // Runs in the child before the server program starts. On Linux it has the kernel kill the
    // server if the benchmark dies, so that no stray process is left.
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    server.start();
    quint16 port = 0;
    static const QRegularExpression listening(QStringLiteral("listening on (\\d+)"));
    // waitForFinished(20) doubles as the pause between looks at the log: it returns false after 20
    // ms while the server runs, and true ends the loop early if the server has exited. The whole
    // wait is limited to 15 seconds.
    for (QDeadlineTimer deadline(15000); !port && !deadline.hasExpired() && !server.waitForFinished(20);) {
        QFile log(dir.filePath("server.log"));
        if (log.open(QIODevice::ReadOnly)) {
            const auto m = listening.match(QString::fromUtf8(log.readAll()));
            port = m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
        }
    }
    if (!port) {
        state.SkipWithError("the server did not start");
        // Leaving here is enough: the QProcess destructor kills a server that is still running.
        return;
    }
    zd::ClientTransport transport;
    transport.open("127.0.0.1", port, "marovi-BENCH", "bench");
    const QString text(int(state.range(0)), u'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(transport.call(zd::serverMethod("EchoString"), QCborArray{text}));
    }
    state.SetItemsProcessed(state.iterations());
    transport.close();
    server.kill();
    // Waits for the killed process to be gone before the directory is deleted.
    server.waitForFinished();
}
// Wall clock, because the server's share is spent in another process and would not show in this
// one's CPU time.
BENCHMARK(BM_EchoRoundTrip)->Arg(0)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // QProcess expects an application object, so it is created before the benchmarks run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
