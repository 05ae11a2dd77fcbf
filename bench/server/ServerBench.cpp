#include "bench/BenchSupport.h"
#include "bench/server/DeskQueries.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "platform/wire/TcpStream.h"
#include "platform/wire/TlsStream.h"
#include "platform/wire/WireError.h"
#include "server/methods/SqlRunner.h"
#include "server/methods/WorkerStore.h"
#include "server/store/SqliteSetup.h"
#include "server/store/Statement.h"
#include "server/tsql/TranslationCache.h"
#include "tests/fixtures/MemberQuery.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"
#include "tools/gen_shop/ShopGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The server's speed on a generated shop of 100k members and 1M bill lines: the wire's floor,
// the smallest call, lookups, the whole member list against SQLite in this process, a bill
// write, and lookups from many connections at once: the desk's member lookup, and a member's own
// row, which shows what the server itself adds under load, and the smallest call. The floor,
// EchoString and the lookup are taken again with every processor this run may use kept busy by a
// spinning process of default priority each. The targets at the end are what the server is held
// to, each with whether it holds; every figure of one run is taken on the same machine in the same
// state. Set ZD_BENCH_SHOP_DB to a file name to generate the shop once and start each later run
// from a copy of it, and ZD_BENCH_SECONDS for the length of each concurrency step (default 3). Each
// load step also prints the server's processor time and context switches per call, read from
// /proc, and how busy the processors were: the clients run in this process on the same processors,
// so its wall-clock figures hold the clients' share of the machine too. ZD_BENCH_SERVER_PROCESSORS
// (say 5) starts the server again for the load runs on that many processors of its own, which it
// sizes its workers for, and runs the clients on the rest, as desks on other machines would;
// ZD_BENCH_CLIENT_NICE (say 10) runs the client threads at that nice value.

using zd::test::kDeskMemberQuery;
using zd::test::kMemberListQuery;
using zd::test::ServerProcess;

namespace {

using zd::bench::deskFragmentQuery;
using zd::bench::deskNumberQuery;
using zd::bench::kMembers;
const QString kPassword = QStringLiteral("bench-pw");
const QString kConnectionId = QStringLiteral("marovi-BENCH");

QString lookupQuery(int n)
{
    return zd::bench::memberLookupQuery(n);
}

// The desk's "contains" search over number, name and initials.
QString fragmentQuery(const QString& fragment)
{
    const QString like = QStringLiteral(" like '%") + fragment + QStringLiteral("%'");
    return QString::fromUtf8(kMemberListQuery) + QStringLiteral(" where Member.Member_ID") + like +
           QStringLiteral(" or Member_Name") + like + QStringLiteral(" or Member_Name_Code") + like;
}

// A member's own row by number, without the desk's joins: what the server adds to every lookup
// (the call, the translation, the statement and the packet) with little of SQLite's work.
QString recordQuery(int n)
{
    return QStringLiteral(
               "select Member_ID, Member_Name, Member_Tel, Member_Money from Member where Member_ID='") +
           QStringLiteral("%1").arg(n % kMembers + 1, 6, 10, QLatin1Char('0')) + u'\'';
}

QString allMembersQuery()
{
    return QString::fromUtf8(kMemberListQuery);
}

// A desk's six rows as one generic statement batch, one durable transaction; every batch its own
// number.
QString billBatch(int n)
{
    const QString number = QStringLiteral("XFB%1").arg(n, 8, 10, QLatin1Char('0'));
    const QString member = QStringLiteral("%1").arg(n % kMembers + 1, 6, 10, QLatin1Char('0'));
    const QString when = QStringLiteral("'2024-05-01 10:00:00'");
    // Tables client SQL may write: the journal's are the server's own.
    QString sql = QStringLiteral("insert into Reservation (Member_ID, Date_Time, s_id, Staff_Name, Bed_ID, "
                                 "Reservation_bz) values ('") +
                  member + QStringLiteral("', '2024-05-01 10:00', 'S001', 'admin', '01', '") + number +
                  QStringLiteral("');");
    for (int k = 1; k <= 5; ++k)
        sql += QStringLiteral(" insert into TempSave_Consumption (Member_ID, T_ID, T_Name, dj, sl, tcbz, zt, "
                              "Date_Time, U_Name) values ('") +
               member + QStringLiteral("', 'S00") + QString::number(k) +
               QStringLiteral("', '护理', 100, 1, '") + number + QStringLiteral("', 1, ") + when +
               QStringLiteral(", 'admin');");
    return sql;
}

// A connection of this process to the bench server, logged in as admin: members and bills are
// read only by a logged-in operator. The server counts connections per peer and learns of closed
// ones only when it reads their end, so a refusal right after others closed is tried again.
std::unique_ptr<zd::ClientTransport> connectTo(quint16 port, const QString& connectionId, QString* error,
                                               const QString& pinned = {})
{
    // TLS when the server's fingerprint is given, as the client pins it.
    auto transport =
        pinned.isEmpty()
            ? std::make_unique<zd::ClientTransport>()
            : std::make_unique<zd::ClientTransport>([pinned](const QString& host, quint16 to,
                                                             zd::Deadline deadline) {
                  zd::TlsTrust trust;
                  trust.pinned = [pinned](const zd::PeerCertificate& peer) {
                      if (peer.fingerprint != pinned)
                          throw zd::TrustRefused(QStringLiteral("not the bench server"));
                  };
                  return std::unique_ptr<zd::ByteStream>(zd::TlsStream::connect(host, to, trust, deadline));
              });
    transport->setFrameLimit(512LL * 1024 * 1024);
    for (int attempt = 0;; ++attempt) {
        try {
            transport->open(QStringLiteral("127.0.0.1"), port, connectionId, kPassword);
            const qint64 login = zd::test::logInAsAdmin(*transport, connectionId);
            if (login != 0 && login != 5)
                *error = QStringLiteral("the admin login was refused: ") + QString::number(login);
            return transport;
        } catch (const zd::WireError& e) {
            if (attempt == 20) {
                *error = e.message();
                return transport;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// A copy of the database file, with its write-ahead log when it has one.
bool copyShop(const QString& from, const QString& to)
{
    const QString log = from + QStringLiteral("-wal");
    return QFile::copy(from, to) &&
           (!QFileInfo::exists(log) || QFile::copy(log, to + QStringLiteral("-wal")));
}

// The shop, its server with its default settings and a connection of this process, made on first use.
struct Shop
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<zd::ClientTransport> transport;
    // The same shop behind TLS, on a copy of its own, for the cost of the encryption.
    std::unique_ptr<ServerProcess> tlsServer;
    std::unique_ptr<zd::ClientTransport> tlsTransport;
    std::unique_ptr<zd::server::WorkerStore> local;
    QString error;

    Shop()
    {
        path = dir.filePath(QStringLiteral("shop.db"));
        const QString kept = qEnvironmentVariable("ZD_BENCH_SHOP_DB");
        const QString generated = kept.isEmpty() ? path : kept;
        if (!QFileInfo::exists(generated)) {
            QElapsedTimer timer;
            timer.start();
            std::fprintf(stderr, "generating the shop in %s ...\n", qPrintable(generated));
            const zd::tools::ShopCounts c = zd::tools::generateShop(generated, 1);
            std::fprintf(stderr, "%lld members, %lld bill lines in %.1f s\n", c.members, c.billLines,
                         timer.elapsed() / 1000.0);
        }
        // The kept shop is never written: every run starts from the same rows, whatever the bill
        // writes of earlier runs added.
        if (generated != path && !copyShop(generated, path)) {
            error = QStringLiteral("cannot copy the shop to ") + path;
            return;
        }
        const QString tlsPath = dir.filePath(QStringLiteral("shop-tls.db"));
        if (!copyShop(path, tlsPath)) {
            error = QStringLiteral("cannot copy the shop to ") + tlsPath;
            return;
        }
        server = std::make_unique<ServerProcess>(
            QStringList{"--port", "0", "--db", path, "--password", kPassword, "--plain"});
        QProcessEnvironment tlsHome = QProcessEnvironment::systemEnvironment();
        tlsHome.insert(QStringLiteral("ZADUVA_HOME"), dir.path());
        tlsServer = std::make_unique<ServerProcess>(
            QStringList{"--port", "0", "--db", tlsPath, "--password", kPassword}, tlsHome);
        if (!server->waitReady() || !tlsServer->waitReady()) {
            error = QStringLiteral("the server did not start: ") + server->log() + tlsServer->log();
            return;
        }
        transport = connectTo(server->port(), kConnectionId, &error);
        if (error.isEmpty())
            tlsTransport =
                connectTo(tlsServer->port(), kConnectionId, &error,
                          zd::certificateFileFingerprint(dir.filePath("Marovi_Zaduva_Server.crt")));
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
    return zd::bench::shopReady(state, shop().error);
}

// The client's round trip as Select_SQL makes it: the call, and the packet's bytes read
// straight into a dataset.
int serverRows(zd::ClientTransport& transport, const QString& sql, zd::ClientDataSet& into)
{
    zd::EncodedValue packet;
    const zd::CallAnswer a = transport.call(zd::serverMethod(QStringLiteral("GetSearchData")),
                                            {QString(), sql, QCborMap()}, QString(), 2, &packet);
    if (a.result.toInteger(-1) != 0)
        throw std::runtime_error(a.params.at(0).toString().toStdString());
    into.loadPacketBytes(packet.bytes());
    return into.recordCount();
}

int serverRows(const QString& sql)
{
    zd::ClientDataSet data;
    return serverRows(*shop().transport, sql, data);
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

// A listener on a free loopback port, its address in *address.
int loopbackListener(sockaddr_in* address)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof *address;
    ::bind(listener, reinterpret_cast<sockaddr*>(address), sizeof *address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(address), &length);
    return listener;
}

// The floor under every call: 100 bytes there and back over loopback TCP to another process,
// which waits for them in poll() and answers from the same thread, as an event loop with nothing
// else to do would. This side writes and waits through the client's own stream, as a call does.
void BM_PingPongFloor(benchmark::State& state)
{
    sockaddr_in address{};
    const int listener = loopbackListener(&address);
    constexpr int kBytes = 100;
    const pid_t echo = ::fork();
    if (echo == 0) {
        // Only system calls from here on: the child of a threaded process may not take locks.
        const int peer = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) | O_NONBLOCK);
        char buffer[kBytes];
        for (;;) {
            pollfd p{peer, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                ::_exit(1);
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                ::_exit(0);
            for (ssize_t sent = 0; n > 0 && sent < n;) {
                const ssize_t k = ::send(peer, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (k < 0 && errno != EAGAIN && errno != EINTR)
                    ::_exit(1);
                sent += k > 0 ? k : 0;
            }
        }
    }
    ::close(listener);
    if (echo < 0) {
        state.SkipWithError("no echo process");
        return;
    }
    {
        const auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(10); };
        std::unique_ptr<zd::TcpStream> stream;
        try {
            stream = zd::TcpStream::connect(QStringLiteral("127.0.0.1"), ntohs(address.sin_port), deadline());
            char buffer[kBytes] = {};
            for (auto _ : state) {
                stream->writeAll(buffer, kBytes, deadline());
                for (qsizetype got = 0; got < kBytes;) {
                    const qsizetype n = stream->readSome(buffer + got, kBytes - got, deadline());
                    if (n == 0)
                        throw zd::WireError(QStringLiteral("the echo process ended"));
                    got += n;
                }
            }
        } catch (const zd::WireError& e) {
            state.SkipWithError(e.message().toStdString().c_str());
        }
    }
    ::waitpid(echo, nullptr, 0);
}

// The same between two threads of this process, each blocking in recv(): the lowest the machine
// gives, with no event loop and no second process.
void BM_PingPongThreads(benchmark::State& state)
{
    sockaddr_in address{};
    const int listener = loopbackListener(&address);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const int peer = ::accept(listener, nullptr, nullptr);
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    constexpr int kBytes = 100;
    const auto exchange = [](int fd, char* buffer, bool sendFirst) {
        const auto all = [&](auto op) {
            for (int done = 0; done < kBytes;) {
                const ssize_t n = op(fd, buffer + done, size_t(kBytes - done));
                if (n <= 0)
                    return false;
                done += int(n);
            }
            return true;
        };
        const auto sendOp = [](int f, char* b, size_t n) { return ::send(f, b, n, MSG_NOSIGNAL); };
        const auto recvOp = [](int f, char* b, size_t n) { return ::recv(f, b, n, 0); };
        return sendFirst ? all(sendOp) && all(recvOp) : all(recvOp) && all(sendOp);
    };
    std::thread echo([&] {
        char buffer[kBytes];
        while (exchange(peer, buffer, false)) {
        }
    });
    char buffer[kBytes] = {};
    for (auto _ : state)
        exchange(client, buffer, true);
    ::shutdown(client, SHUT_RDWR);
    echo.join();
    ::close(client);
    ::close(peer);
    ::close(listener);
}

void echoOver(benchmark::State& state, zd::ClientTransport& transport)
{
    const QString text(100, u'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(transport.call(zd::serverMethod(QStringLiteral("EchoString")), {text}));
}

void BM_EchoString(benchmark::State& state)
{
    if (ready(state))
        echoOver(state, *shop().transport);
}

void BM_EchoString_Tls(benchmark::State& state)
{
    if (ready(state))
        echoOver(state, *shop().tlsTransport);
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

void BM_MemberFragment_Server(benchmark::State& state)
{
    if (!ready(state))
        return;
    int rows = 0;
    for (auto _ : state)
        rows = serverRows(fragmentQuery(QString::fromUtf8("丽娜")));
    state.counters["rows"] = double(rows);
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

void allMembersOver(benchmark::State& state, zd::ClientTransport& transport)
{
    qsizetype rows = 0;
    for (auto _ : state) {
        auto data = std::make_unique<zd::ClientDataSet>();
        rows = serverRows(transport, allMembersQuery(), *data);
        // Into the dataset is the figure; freeing it afterwards is not.
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

void BM_AllMembers_Server(benchmark::State& state)
{
    if (ready(state))
        allMembersOver(state, *shop().transport);
}

void BM_AllMembers_ServerTls(benchmark::State& state)
{
    if (ready(state))
        allMembersOver(state, *shop().tlsTransport);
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
        benchmark::DoNotOptimize(zd::server::encodeQuery(
            shop().local->db(), query, zd::store::GenericAccess::Operator, 512 * 1024 * 1024));
}

void BM_BillWrite(benchmark::State& state)
{
    if (!ready(state))
        return;
    static int bill = 0;
    for (auto _ : state) {
        const zd::CallAnswer a = shop().transport->call(zd::serverMethod(QStringLiteral("Exe_SQL")),
                                                        {QString(), billBatch(++bill)});
        if (a.result.toInteger(-1) != 0) {
            state.SkipWithError(a.params.at(0).toString().toStdString().c_str());
            return;
        }
    }
}

void BM_TranslateMemberLookup(benchmark::State& state)
{
    const QString text = lookupQuery(4711);
    for (auto _ : state)
        benchmark::DoNotOptimize(zd::server::shopTranslator().translateQuery(text));
}

// A worker's translation of the member lookup once the shape is known: another number each time.
void BM_TranslationCacheHit(benchmark::State& state)
{
    zd::tsql::TranslationCache cache(zd::server::shopTranslator());
    cache.translateQuery(lookupQuery(1));
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.translateQuery(lookupQuery(n += 7919)));
    state.counters["hits"] = double(cache.hits());
}

// The processors this process may run on (taskset narrows them), at least one.
int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return int(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, CPU_COUNT(&set));
}

// The same by number, in order; empty when the system does not say.
std::vector<int> usableProcessorList()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> list;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                list.push_back(cpu);
    return list;
}

// One process per usable processor, each spinning at the default priority (nice 0, the normal
// scheduling class) until this ends: the machine of a shop whose server shares it with busy
// programs. A hand-off between threads that waits for the scheduler's next tick shows here and
// nowhere else.
class BusyProcessors
{
public:
    BusyProcessors()
    {
        const int count = usableProcessors();
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                volatile unsigned spin = 0;
                for (;;)
                    spin = spin + 1u;
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BusyProcessors()
    {
        for (pid_t child : m_children)
            ::kill(child, SIGKILL);
        for (pid_t child : m_children)
            ::waitpid(child, nullptr, 0);
    }
    BusyProcessors(const BusyProcessors&) = delete;
    BusyProcessors& operator=(const BusyProcessors&) = delete;

private:
    std::vector<pid_t> m_children;
};

// Each measure checks for the shop itself where it needs one; the floor does not.
template <void (*Measure)(benchmark::State&)> void whileBusy(benchmark::State& state)
{
    BusyProcessors busy;
    Measure(state);
}

void medians(benchmark::internal::Benchmark* b)
{
    b->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PingPongFloor)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PingPongThreads)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EchoString)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EchoString_Tls)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TranslateMemberLookup)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TranslationCacheHit)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberLookup_SqliteInProcess)->Apply(medians);
BENCHMARK(BM_MemberLookup_Server)->Apply(medians);
BENCHMARK(BM_MemberFragment_Server)->Apply(medians);
BENCHMARK(BM_BillWrite)->Apply(medians);
BENCHMARK(BM_DeskByNumber_SqliteInProcess)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeskByNumber_Server)->Apply(medians)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeskByFragment_SqliteInProcess)->Apply(medians);
BENCHMARK(BM_DeskByFragment_Server)->Apply(medians);
BENCHMARK(BM_AllMembers_SqliteInProcess)->Apply(medians)->Iterations(3);
BENCHMARK(BM_AllMembers_PacketInProcess)->Apply(medians)->Iterations(3);
BENCHMARK(BM_AllMembers_Server)->Apply(medians)->Iterations(3);
BENCHMARK(BM_AllMembers_ServerTls)->Apply(medians)->Iterations(3);

// The busy runs' names say how they load the machine: "Busy6Spin_EchoString" ran beside six
// spinning processes at nice 0.
std::string busyName(const char* what)
{
    return "Busy" + std::to_string(usableProcessors()) + "Spin_" + what;
}

void registerBusyRuns()
{
    benchmark::RegisterBenchmark(busyName("PingPongFloor").c_str(), &whileBusy<BM_PingPongFloor>)
        ->Apply(medians)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(busyName("EchoString").c_str(), &whileBusy<BM_EchoString>)
        ->Apply(medians)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(busyName("MemberLookup_Server").c_str(), &whileBusy<BM_MemberLookup_Server>)
        ->Apply(medians)
        ->Unit(benchmark::kMicrosecond);
}

// Remembers each benchmark's median real time in seconds for the ratios.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median" && !run.error_occurred)
                m_seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    // 0 when the benchmark did not run.
    double seconds(const std::string& name) const
    {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

struct Load
{
    int connections = 0;
    double perSecond = 0;
    double p99Ms = 0;
    int failures = 0;
    // Per call: the server's processor time, this process's (the clients'), and the server's
    // context switches; what the server costs whatever the clients take from the processors.
    double serverCpuUs = 0;
    double clientCpuUs = 0;
    double serverSwitches = 0;
    // The share of the time the server's processors and the clients' were busy, by anything; the
    // same figure twice when they share them.
    double serverBusy = 0;
    double clientBusy = 0;
};

// Where the load runs put the server and the clients.
struct Layout
{
    std::vector<int> server;
    std::vector<int> clients; // the server's too when they share them
    bool shared() const { return server == clients; }
};

cpu_set_t cpuSetOf(const std::vector<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    return set;
}

// "0-4" or "0,2,5-7".
std::string cpuList(const std::vector<int>& cpus)
{
    std::string text;
    for (size_t i = 0; i < cpus.size();) {
        size_t j = i;
        while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1)
            ++j;
        text += (text.empty() ? "" : ",") + std::to_string(cpus[i]) +
                (j > i ? "-" + std::to_string(cpus[j]) : std::string());
        i = j + 1;
    }
    return text;
}

// The first ZD_BENCH_SERVER_PROCESSORS usable processors for the server and the rest for the
// clients; unset, or not fewer than there are, they share them all.
Layout chooseLayout()
{
    Layout layout;
    layout.clients = usableProcessorList();
    layout.server = layout.clients;
    const int server = qEnvironmentVariableIntValue("ZD_BENCH_SERVER_PROCESSORS");
    if (server <= 0 || server >= int(layout.clients.size()))
        return layout;
    layout.server.resize(size_t(server));
    layout.clients.erase(layout.clients.begin(), layout.clients.begin() + server);
    return layout;
}

// Starts the shop's server again on its processors: a child gets the affinity of the thread that
// starts it, and the server sizes its workers for the processors it may use, as a server machine
// of that many would. False when it did not come back.
bool moveServer(const Layout& layout)
{
    if (layout.shared())
        return true;
    cpu_set_t own;
    CPU_ZERO(&own);
    ::sched_getaffinity(0, sizeof own, &own);
    const cpu_set_t server = cpuSetOf(layout.server);
    ::sched_setaffinity(0, sizeof server, &server);
    const bool restarted = shop().server->restart();
    ::sched_setaffinity(0, sizeof own, &own);
    return restarted;
}

// Busy and total ticks of each processor so far, by number.
std::map<int, std::pair<qint64, qint64>> processorTicks()
{
    std::map<int, std::pair<qint64, qint64>> ticks;
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return ticks;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        qint64 total = 0;
        for (qsizetype i = 1; i < fields.size(); ++i)
            total += fields[i].toLongLong();
        // Idle and waiting for the disk are the fourth and fifth.
        const qint64 idle = fields.size() > 5 ? fields[4].toLongLong() + fields[5].toLongLong() : 0;
        ticks[fields[0].mid(3).toInt()] = {total - idle, total};
    }
    return ticks;
}

double busyShare(const std::map<int, std::pair<qint64, qint64>>& before,
                 const std::map<int, std::pair<qint64, qint64>>& after, const std::vector<int>& cpus)
{
    qint64 busy = 0;
    qint64 total = 0;
    for (int cpu : cpus) {
        const auto from = before.find(cpu);
        const auto to = after.find(cpu);
        if (from == before.end() || to == after.end())
            continue;
        busy += to->second.first - from->second.first;
        total += to->second.second - from->second.second;
    }
    return total > 0 ? double(busy) / double(total) : 0;
}

// How many workers the server said it runs; 0 when its log does not say.
int serverWorkers()
{
    static const QRegularExpression workers(QStringLiteral(", (\\d+) workers,"));
    const QRegularExpressionMatch m = workers.match(shop().server->log());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The context switches of every thread of the process so far, voluntary or not.
qint64 contextSwitches(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// This process's processor time so far, in seconds.
double ownCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One call of a load run over the connection; n differs from call to call.
using LoadCall = std::function<void(zd::ClientTransport&, int n, zd::ClientDataSet&)>;

LoadCall queryCall(QString (*query)(int))
{
    return [query](zd::ClientTransport& transport, int n, zd::ClientDataSet& data) {
        serverRows(transport, query(n), data);
    };
}

// The smallest call there is: a short text there and back.
void echoCall(zd::ClientTransport& transport, int, zd::ClientDataSet&)
{
    static const QString text = QStringLiteral("ping");
    if (transport.call(zd::serverMethod(QStringLiteral("EchoString")), {text}).result.toString() != text)
        throw std::runtime_error("EchoString answered something else");
}

// Calls from that many connections at once for a fixed time, each connection waiting for its
// answer before the next call.
Load callsUnderLoad(const Layout& layout, int connections, double seconds, const LoadCall& call)
{
    Load load;
    load.connections = connections;
    std::vector<std::unique_ptr<zd::ClientTransport>> transports;
    for (int i = 0; i < connections; ++i) {
        QString error;
        transports.push_back(
            connectTo(shop().server->port(), kConnectionId + u'-' + QString::number(i), &error));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "connection %d of %d: %s\n", i + 1, connections, qPrintable(error));
            ++load.failures;
            return load;
        }
    }
    std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
    std::atomic<int> failures{0};
    const int clientNice = qEnvironmentVariableIntValue("ZD_BENCH_CLIENT_NICE");
    const qint64 serverPid = shop().server->pid();
    const double serverCpuBefore = shop().server->cpuSeconds();
    const double clientCpuBefore = ownCpuSeconds();
    const qint64 switchesBefore = contextSwitches(serverPid);
    const auto ticksBefore = processorTicks();
    const cpu_set_t clientSet = cpuSetOf(layout.clients);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i)
        threads.emplace_back([&, i] {
            // Desks are other machines: a nice value for the clients lets the server's threads
            // go first where both want a processor of this one.
            if (clientNice != 0)
                ::setpriority(PRIO_PROCESS, pid_t(::gettid()), clientNice);
            if (!layout.shared())
                ::sched_setaffinity(0, sizeof clientSet, &clientSet);
            zd::ClientDataSet data;
            int n = i * 1237;
            while (std::chrono::steady_clock::now() < end) {
                const auto start = std::chrono::steady_clock::now();
                try {
                    call(*transports[size_t(i)], n += 7919, data);
                } catch (const std::exception&) {
                    ++failures;
                    return;
                }
                latencies[size_t(i)].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
            }
        });
    for (std::thread& t : threads)
        t.join();
    const double elapsed = wall.nsecsElapsed() / 1e9;
    const double serverCpu = shop().server->cpuSeconds() - serverCpuBefore;
    const double clientCpu = ownCpuSeconds() - clientCpuBefore;
    const qint64 switches = contextSwitches(serverPid) - switchesBefore;
    const auto ticksAfter = processorTicks();
    load.serverBusy = busyShare(ticksBefore, ticksAfter, layout.server);
    load.clientBusy = busyShare(ticksBefore, ticksAfter, layout.clients);
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    load.failures = failures;
    load.perSecond = double(all.size()) / elapsed;
    load.p99Ms = all.empty() ? 0 : all[std::min(all.size() - 1, size_t(double(all.size()) * 0.99))];
    if (!all.empty()) {
        const double calls = double(all.size());
        load.serverCpuUs = 1e6 * serverCpu / calls;
        load.clientCpuUs = 1e6 * clientCpu / calls;
        load.serverSwitches = double(switches) / calls;
    }
    return load;
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

Load at(const std::vector<Load>& loads, int connections)
{
    for (const Load& l : loads)
        if (l.connections == connections)
            return l;
    return Load{};
}

void printLoads(const char* title, const char* unit, const std::vector<Load>& loads)
{
    std::printf("\n%s\n", title);
    for (const Load& l : loads)
        std::printf("  %3d connections  %8.1f %s/s  mean %7.3f ms  p99 %8.2f ms  per call: server %6.1f us "
                    "cpu, %4.2f switches; clients %6.1f us cpu; busy: server's processors %3.0f%%, "
                    "clients' %3.0f%%%s\n",
                    l.connections, l.perSecond, unit,
                    l.perSecond > 0 ? 1e3 * l.connections / l.perSecond : 0.0, l.p99Ms, l.serverCpuUs,
                    l.serverSwitches, l.clientCpuUs, 100 * l.serverBusy, 100 * l.clientBusy,
                    l.failures ? "  (failures)" : "");
}

// One target line: the figure, the bound, and whether the figure keeps to it.
void printTarget(const std::string& what, double figure, const char* op, double bound)
{
    const bool holds = figure > 0 && (op[0] == '<' ? figure <= bound : figure >= bound);
    std::printf("  %-46s%7.2f  (%s %.2g)  %s\n", what.c_str(), figure, op, bound,
                figure > 0 ? (holds ? "holds" : "MISSED") : "not measured");
}

void printScaling(const std::string& what, const std::vector<Load>& loads)
{
    printTarget(what + "/s 8 connections / 1", ratio(at(loads, 8).perSecond, at(loads, 1).perSecond),
                ">=", 5);
    printTarget(what + "/s 64 connections / 8", ratio(at(loads, 64).perSecond, at(loads, 8).perSecond),
                ">=", 1);
    // The same without the clients' share of the processors: what the server spends per call at 64
    // against 8, within a tenth for the machine's own noise.
    printTarget(what + " server cpu/call 64 / 8", ratio(at(loads, 64).serverCpuUs, at(loads, 8).serverCpuUs),
                "<=", 1.1);
}

struct LoadRuns
{
    std::string layout; // how the load runs use the processors
    std::vector<Load> echo;
    std::vector<Load> byNumber;
    std::vector<Load> byFragment;
    std::vector<Load> records;
};

void printRatios(const MedianReporter& r, const LoadRuns& runs)
{
    const double floor = r.seconds("BM_PingPongFloor");
    const double echo = r.seconds("BM_EchoString");
    const double lookup = r.seconds("BM_MemberLookup_Server");
    const double list = r.seconds("BM_AllMembers_Server");
    const double listInProcess = r.seconds("BM_AllMembers_SqliteInProcess");
    const double cacheHit = r.seconds("BM_TranslationCacheHit");
    std::printf("\nFigures (medians)\n");
    std::printf("  bare ping-pong floor            %10.1f us\n", floor * 1e6);
    std::printf("  the same between two threads    %10.1f us\n", r.seconds("BM_PingPongThreads") * 1e6);
    std::printf("  EchoString (100 characters)     %10.1f us\n", echo * 1e6);
    std::printf("  member lookup by number         %10.3f ms\n", lookup * 1e3);
    std::printf("  member lookup by name fragment  %10.3f ms\n", r.seconds("BM_MemberFragment_Server") * 1e3);
    std::printf("  desk lookup by number           %10.3f ms\n", r.seconds("BM_DeskByNumber_Server") * 1e3);
    std::printf("  desk lookup by fragment         %10.3f ms\n", r.seconds("BM_DeskByFragment_Server") * 1e3);
    std::printf("  bill of 5 lines written         %10.3f ms\n", r.seconds("BM_BillWrite") * 1e3);
    std::printf("  100k members into a dataset     %10.1f ms\n", list * 1e3);
    std::printf("  the same rows read in process   %10.1f ms\n", listInProcess * 1e3);
    std::printf("  their packet built in process   %10.1f ms\n",
                r.seconds("BM_AllMembers_PacketInProcess") * 1e3);
    std::printf("  translation cache hit           %10.2f us\n", cacheHit * 1e6);
    std::printf("\n%s\n", runs.layout.c_str());
    printLoads("The smallest call (EchoString of 4 characters) from many connections", "calls", runs.echo);
    printLoads("Desk lookups by number from many connections", "lookups", runs.byNumber);
    printLoads("Desk lookups by fragment from many connections", "lookups", runs.byFragment);
    printLoads("A member's own row by number from many connections (the server without the desk's joins)",
               "lookups", runs.records);
    std::printf("\nTargets (ratios of this run)\n");
    printTarget("EchoString / ping-pong floor of this run", ratio(echo, floor), "<=", 2);
    printScaling("desk lookups by number", runs.byNumber);
    printScaling("desk lookups by fragment", runs.byFragment);
    std::printf("\nRatios (target)\n");
    printTarget("member list / read in process", ratio(list, listInProcess), "<=", 1.5);
    printScaling("own rows", runs.records);
    printTarget("translation cache hit (us)", cacheHit * 1e6, "<=", 10);
    printTarget("lookup by number / EchoString", ratio(lookup, echo), "<=", 3);
    // No target: what TLS costs on loopback, where the wire itself costs least.
    std::printf("  EchoString over TLS / plain         %6.2f\n", ratio(r.seconds("BM_EchoString_Tls"), echo));
    std::printf("  member list over TLS / plain        %6.2f\n",
                ratio(r.seconds("BM_AllMembers_ServerTls"), list));
    const double busyFloor = r.seconds(busyName("PingPongFloor"));
    const double busyEcho = r.seconds(busyName("EchoString"));
    const double busyLookup = r.seconds(busyName("MemberLookup_Server"));
    // No target: how much a busy machine takes from the hand-offs, beside the floor's two.
    std::printf("\nWith every usable processor busy: %d spinning processes of this run, one per processor, "
                "at nice 0 (the default priority and scheduling class)\n",
                usableProcessors());
    std::printf("  bare ping-pong floor            %10.1f us\n", busyFloor * 1e6);
    std::printf("  EchoString (100 characters)     %10.1f us\n", busyEcho * 1e6);
    std::printf("  member lookup by number         %10.3f ms\n", busyLookup * 1e3);
    std::printf("  EchoString / ping-pong floor        %6.2f\n", ratio(busyEcho, busyFloor));
    std::printf("  lookup by number / EchoString       %6.2f\n", ratio(busyLookup, busyEcho));
}

// The machine's load average over 1, 5 and 15 minutes: the figures move with it.
std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> parts = file.readLine().split(' ');
    return parts.size() < 3 ? "unknown" : (parts[0] + ' ' + parts[1] + ' ' + parts[2]).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    // The in-process readings run on SQLite set up as the server sets it up.
    const QString setUp = zd::store::setUpSqlite();
    if (!setUp.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(setUp));
    QCoreApplication app(argc, argv);
    registerBusyRuns();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    const std::string loadBefore = loadAverage();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    LoadRuns runs;
    if (shop().error.isEmpty()) {
        // The peer's connections are capped at 64 by default: the load runs use them all.
        shop().transport.reset();
        double seconds = qEnvironmentVariable("ZD_BENCH_SECONDS", QStringLiteral("3")).toDouble();
        seconds = seconds > 0 ? seconds : 3;
        struct Kind
        {
            const char* name;
            std::vector<Load>* into;
            LoadCall call;
        };
        const Kind kinds[] = {{"echo", &runs.echo, echoCall},
                              {"number", &runs.byNumber, queryCall(deskNumberQuery)},
                              {"fragment", &runs.byFragment, queryCall(deskFragmentQuery)},
                              {"records", &runs.records, queryCall(recordQuery)}};
        // ZD_BENCH_LOADS narrows the load runs to some of them ("number,records"), for profiling.
        const QStringList chosen = qEnvironmentVariable("ZD_BENCH_LOADS").split(u',', Qt::SkipEmptyParts);
        Layout layout = chooseLayout();
        if (!moveServer(layout)) {
            std::fprintf(stderr, "the server did not start again on its processors: %s\n",
                         qPrintable(shop().server->log()));
            layout.server = layout.clients = usableProcessorList();
        }
        runs.layout = layout.shared()
                          ? "Load runs: the server (" + std::to_string(serverWorkers()) +
                                " workers) and the clients share processors " + cpuList(layout.server) +
                                ": the clients' work takes from the server's"
                          : "Load runs: the server on processors " + cpuList(layout.server) + " (" +
                                std::to_string(serverWorkers()) + " workers), the clients on " +
                                cpuList(layout.clients) +
                                ": desks are other machines, their threads take none of the server's";
        for (const Kind& kind : kinds)
            if (chosen.isEmpty() || chosen.contains(QLatin1String(kind.name)))
                for (int connections : {1, 8, 64})
                    kind.into->push_back(callsUnderLoad(layout, connections, seconds, kind.call));
    }
    printRatios(reporter, runs);
    std::printf("\nLoad average %s at the start, %s at the end\n", loadBefore.c_str(), loadAverage().c_str());
    benchmark::Shutdown();
    return 0;
}
