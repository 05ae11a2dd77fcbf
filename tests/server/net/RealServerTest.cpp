#include "platform/wire/ClientTransport.h"
#include "platform/wire/WireError.h"

#include "PairsQuery.h"
#include "RawClient.h"
#include "tests/fixtures/DirectDb.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/fixtures/SettingsHome.h"

#include <QCborArray>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using zd::ClientTransport;
using zd::ServerError;
using zd::serverMethod;
using zd::WireError;
using zd::test::ensureApplication;
using zd::test::ServerProcess;
using zd::test::SettingsHome;
using zd::test::testServerArguments;

namespace {

const QString kPassword = QStringLiteral("pw-Secret-77");
const QString kUser = QStringLiteral("marovi-0123456789ABCDEF0123456789ABCDEF");
const QString kServerIni = QStringLiteral("Marovi_Zaduva_Server.ini");

QByteArray lengthHeader(quint32 n)
{
    QByteArray h(4, '\0');
    qToBigEndian<quint32>(n, h.data());
    return h;
}

class server_Real : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<ServerProcess>(testServerArguments("@DIR@", kPassword));
        ASSERT_TRUE(server->waitReady()) << server->log().toStdString();
    }

    std::unique_ptr<ClientTransport> connect(const QString& password = kPassword, const QString& user = kUser)
    {
        auto t = std::make_unique<ClientTransport>();
        t->open("127.0.0.1", server->port(), user, password);
        return t;
    }

    // A raw connection that has been through a good opening, with a connection id of its own.
    std::unique_ptr<RawClient> rawOpened()
    {
        static int opened = 0;
        auto raw = std::make_unique<RawClient>(server->port());
        raw->sendMessage(
            zd::openMessage(kUser + QStringLiteral("-raw") + QString::number(++opened), kPassword));
        const auto answer = raw->readMessage();
        EXPECT_TRUE(answer && answer->value(QStringLiteral("ok")).toBool());
        return raw;
    }

    QString echo(ClientTransport& t, const QString& text)
    {
        return t.call(serverMethod("EchoString"), QCborArray{text}).result.toString();
    }

    std::unique_ptr<ServerProcess> server;
};

TEST_F(server_Real, EchoesAndReverses)
{
    auto t = connect();
    EXPECT_TRUE(t->isOpen());
    for (const QString& text : {QString(), QStringLiteral("abc"), QString::fromUtf8("美容院 会员")}) {
        const zd::CallAnswer answer = t->call(serverMethod("EchoString"), QCborArray{text});
        EXPECT_EQ(answer.result, QCborValue(text));
        EXPECT_EQ(answer.params, QCborArray{text});
    }
    const struct
    {
        const char* in;
        const char* out;
    } reversals[] = {{"", ""}, {"abc", "cba"}, {"会员卡", "卡员会"}, {"a😀b", "b😀a"}};
    for (const auto& r : reversals) {
        EXPECT_EQ(t->call(serverMethod("ReverseString"), QCborArray{QString::fromUtf8(r.in)}).result,
                  QCborValue(QString::fromUtf8(r.out)))
            << r.in;
    }
}

TEST_F(server_Real, WrongPasswordIsRefused)
{
    ClientTransport t;
    try {
        t.open("127.0.0.1", server->port(), kUser, "qetnub");
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const WireError& e) {
        EXPECT_TRUE(e.message().contains("password")) << e.what();
    }
    EXPECT_FALSE(t.isOpen());
    EXPECT_THROW(t.call(serverMethod("EchoString"), QCborArray{""}), WireError);
}

struct BadOpening
{
    const char* name;
    QCborMap message;
};

TEST_F(server_Real, BadOpeningsAreAnsweredAndClosed)
{
    QCborMap call = zd::callMessage(serverMethod("EchoString"), QCborArray{""});
    const BadOpening cases[] = {
        {"wrong password", zd::openMessage(kUser, "wrong")},
        {"wrong context", zd::openMessage(kUser, kPassword, "rest/")},
        {"empty user", zd::openMessage("", kPassword)},
        {"blank user", zd::openMessage("  ", kPassword)},
        {"call before opening", call},
    };
    for (const BadOpening& c : cases) {
        RawClient raw(server->port());
        ASSERT_TRUE(raw.connected());
        raw.sendMessage(c.message);
        const auto answer = raw.readMessage();
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->value(QStringLiteral("ok")), QCborValue(false)) << c.name;
        EXPECT_TRUE(answer->value(QStringLiteral("error")).isString()) << c.name;
        EXPECT_TRUE(raw.closedByServer()) << c.name;
    }
    auto t = connect();
    EXPECT_EQ(echo(*t, "still here"), QStringLiteral("still here"));
}

TEST_F(server_Real, MethodNotBuiltAnswersNonZero)
{
    auto t = connect();
    const QCborMap packet{{QStringLiteral("fields"), QCborArray{}}, {QStringLiteral("rows"), QCborArray{}}};
    const zd::CallAnswer unbuilt =
        t->call(serverMethod("CreateWeChatMenus"), QCborArray{"", QStringLiteral("{}"), packet});
    ASSERT_TRUE(unbuilt.result.isInteger());
    EXPECT_NE(unbuilt.result.toInteger(), 0);
    EXPECT_TRUE(unbuilt.params.at(0).toString().contains("CreateWeChatMenus"))
        << unbuilt.params.at(0).toString().toStdString();
    EXPECT_EQ(unbuilt.params.at(2), QCborValue(packet));

    const QCborArray summary{"", "Amy", 1, packet};
    const zd::CallAnswer performance = t->call(serverMethod("Select_wxSelectUser"), summary);
    EXPECT_EQ(performance.result, QCborValue(1));
    ASSERT_EQ(performance.params.size(), summary.size());
    for (int i = 1; i < summary.size(); ++i) {
        EXPECT_EQ(performance.params.at(i), summary.at(i)) << i;
    }
}

struct BadCall
{
    const char* method;
    QCborArray params;
    std::vector<const char*> messageParts;
};

TEST_F(server_Real, BadCallsGetErrorAnswersAndTheConnectionStays)
{
    const BadCall cases[] = {
        {"TServerMethods1.Exe_SQL", {""}, {"TServerMethods1.Exe_SQL", "2"}},
        {"TServerMethods1.Exe_SQL", {"", "select 1", "extra"}, {"Exe_SQL", "3"}},
        {"TServerMethods1.Exe_SQL", {"", 5}, {"Exe_SQL", "SqlStr"}},
        {"TServerMethods1.czydl", {"", "admin", "app", "1", ""}, {"czydl", "Client_Ver"}},
        {"TServerMethods1.czydl", {"", "admin", "app", qint64(1) << 32, ""}, {"czydl", "Client_Ver"}},
        {"TServerMethods1.Select_ProductMoney",
         {"", "c", "p", "d", 0, 1.5, 0, ""},
         {"Select_ProductMoney", "S_Price"}},
        {"TServerMethods1.EchoString", {}, {"EchoString"}},
        {"TServerMethods1.EchoString", {7}, {"EchoString", "Value"}},
        {"TServerMethods1.NoSuchMethod", {""}, {"NoSuchMethod"}},
        {"Other.EchoString", {""}, {"Other.EchoString"}},
    };
    auto t = connect();
    for (const BadCall& c : cases) {
        try {
            t->call(QString::fromLatin1(c.method), c.params);
            ADD_FAILURE() << c.method << ": no error answer";
        } catch (const ServerError& e) {
            for (const char* part : c.messageParts) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(part))) << c.method << ": " << e.what();
            }
        }
        ASSERT_TRUE(t->isOpen()) << c.method;
        EXPECT_EQ(echo(*t, c.method), QString::fromLatin1(c.method));
    }
}

struct BrokenFrame
{
    const char* name;
    bool openFirst;
    QByteArray bytes;
};

TEST_F(server_Real, BrokenFrameClosesOnlyItsConnection)
{
    const BrokenFrame cases[] = {
        {"not CBOR after opening", true, lengthHeader(3) + "\xff\xff\xff"},
        {"not CBOR instead of the opening", false, lengthHeader(1) + "\xff"},
        {"array instead of a map", true, lengthHeader(3) + QCborValue(QCborArray{1, 2}).toCbor()},
        {"bytes after the value", true, lengthHeader(5) + QByteArray::fromHex("a161610100")},
        {"empty body", true, lengthHeader(0)},
        {"length over the limit", true, lengthHeader(64 * 1024 * 1024 + 1)},
        {"largest length", false, lengthHeader(0xFFFFFFFFu) + QByteArray(1000, 'x')},
    };
    auto survivor = connect();
    for (const BrokenFrame& c : cases) {
        std::unique_ptr<RawClient> raw =
            c.openFirst ? rawOpened() : std::make_unique<RawClient>(server->port());
        raw->send(c.bytes);
        EXPECT_TRUE(raw->closedByServer()) << c.name;
        EXPECT_EQ(echo(*survivor, c.name), QString::fromUtf8(c.name)) << c.name;
    }
    auto fresh = connect(kPassword, kUser + QStringLiteral("-fresh"));
    EXPECT_EQ(echo(*fresh, "fresh"), QStringLiteral("fresh"));
}

// A connection id belongs to one open connection: a second opening with it is refused (it would
// take over the first one's login), and the first goes on. A run that closes its connection and
// opens again at once gets its id back.
TEST_F(server_Real, ConnectionIdInUseIsRefused)
{
    auto first = connect();
    RawClient twin(server->port());
    twin.sendMessage(zd::openMessage(kUser, kPassword));
    const auto answer = twin.readMessage();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(answer->value(QStringLiteral("error")).toString().contains("in use"));
    EXPECT_TRUE(twin.closedByServer());
    EXPECT_THROW(connect(), WireError);
    EXPECT_EQ(echo(*first, "first"), QStringLiteral("first"));
    EXPECT_EQ(server->openingsBy(kUser), 1);

    for (int i = 0; i < 20; ++i) {
        first.reset();
        first = connect();
        EXPECT_EQ(echo(*first, "again"), QStringLiteral("again")) << i;
    }
    EXPECT_EQ(server->openingsBy(kUser), 21);
}

// Before its opening is accepted a connection may send only a few KiB; afterwards frames up to the
// frame limit. Sixteen peers announcing 60 MiB each are closed at once and hold nothing, under a
// cap on the server's address space.
TEST_F(server_Real, FramesBeforeTheOpeningAreSmall)
{
    server->capAddressSpace(300 * 1024 * 1024);
    std::vector<std::unique_ptr<RawClient>> peers;
    for (int i = 0; i < 16; ++i) {
        peers.push_back(std::make_unique<RawClient>(server->port()));
        peers.back()->send(lengthHeader(60 * 1024 * 1024) + QByteArray(8 * 1024 * 1024, 'x'));
    }
    for (const auto& peer : peers)
        EXPECT_TRUE(peer->closedByServer());

    RawClient longOpening(server->port());
    longOpening.sendMessage(zd::openMessage(kUser, kPassword + QString(5000, u'p')));
    EXPECT_TRUE(longOpening.closedByServer());

    auto opened = connect();
    const QString large(1024 * 1024, u'z');
    EXPECT_EQ(echo(*opened, large), large);
    EXPECT_TRUE(server->log().contains("over the limit of 4096")) << server->log().toStdString();
}

TEST_F(server_Real, CallsOfOneConnectionRunInOrder)
{
    // All frames in one write: with several workers, only the session's queue keeps them in order.
    auto raw = rawOpened();
    constexpr int kCalls = 40;
    QByteArray batch;
    for (int i = 0; i < kCalls; ++i) {
        const QString text = QStringLiteral("n%1").arg(i);
        batch +=
            *zd::encodeFrame(zd::callMessage(serverMethod(i % 2 ? "ReverseString" : "EchoString"), {text}));
    }
    raw->send(batch);
    for (int i = 0; i < kCalls; ++i) {
        const auto answer = raw->readMessage();
        ASSERT_TRUE(answer) << i;
        QString expected = QStringLiteral("n%1").arg(i);
        if (i % 2) {
            std::reverse(expected.begin(), expected.end());
        }
        EXPECT_EQ(answer->value(QStringLiteral("result")).toString(), expected) << i;
    }
}

TEST_F(server_Real, TwoThreadsShareOneTransport)
{
    auto t = connect();
    constexpr int kCalls = 150;
    std::atomic<int> wrong{0};
    std::atomic<int> raised{0};
    auto run = [&](const QString& method, const QString& tag, bool reversed) {
        for (int i = 0; i < kCalls; ++i) {
            const QString text = tag + u'-' + QString::number(i);
            QString expected = text;
            if (reversed) {
                std::reverse(expected.begin(), expected.end());
            }
            try {
                if (t->call(serverMethod(method), QCborArray{text}).result.toString() != expected) {
                    ++wrong;
                }
            } catch (const std::exception&) {
                ++raised;
            }
        }
    };
    std::thread a(run, QStringLiteral("EchoString"), QStringLiteral("ui"), false);
    std::thread b(run, QStringLiteral("ReverseString"), QStringLiteral("job"), true);
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(t->isOpen());
}

TEST_F(server_Real, KilledServerRaisesAndReconnectsWhenBack)
{
    auto t = connect();
    EXPECT_EQ(echo(*t, "before"), QStringLiteral("before"));
    const quint16 port = server->port();
    server->kill();
    EXPECT_THROW(echo(*t, "while down"), WireError);
    EXPECT_FALSE(t->isOpen());
    EXPECT_THROW(t->open("127.0.0.1", port, kUser, kPassword), WireError);

    QStringList args = testServerArguments("@DIR@", kPassword);
    args[1] = QString::number(port);
    server = std::make_unique<ServerProcess>(args);
    ASSERT_TRUE(server->waitReady()) << server->log().toStdString();
    ASSERT_EQ(server->port(), port);
    t->open("127.0.0.1", port, kUser, kPassword);
    EXPECT_TRUE(t->isOpen());
    EXPECT_EQ(echo(*t, "after"), QStringLiteral("after"));
}

TEST_F(server_Real, LogNamesConnectionsAndFailuresButNoPassword)
{
    {
        ClientTransport refused;
        EXPECT_THROW(refused.open("127.0.0.1", server->port(), "marovi-REFUSED", "wrong-Secret-99"),
                     WireError);
    }
    auto t = connect();
    EXPECT_THROW(t->call(serverMethod("Exe_SQL"), QCborArray{""}), ServerError);
    t->call(serverMethod("Update_Chain"), QCborArray{"", QCborValue(nullptr)});
    EXPECT_THROW(t->call("TServerMethods1.X\n2024-01-01 forged %1 line", QCborArray{}), ServerError);
    echo(*t, "sync"); // the log lines of earlier calls are written before this answer
    const QString log = server->log();
    // A connection id is named by its short hash only: the log hands out no id.
    EXPECT_TRUE(log.contains("opened by " + zd::connectionTag(kUser))) << log.toStdString();
    EXPECT_FALSE(log.contains(kUser)) << log.toStdString();
    EXPECT_TRUE(log.contains("127.0.0.1:")) << log.toStdString();
    EXPECT_TRUE(log.contains("refused")) << log.toStdString();
    EXPECT_TRUE(log.contains("TServerMethods1.Exe_SQL")) << log.toStdString();
    EXPECT_TRUE(log.contains("TServerMethods1.Update_Chain")) << log.toStdString();
    EXPECT_FALSE(log.contains(kPassword)) << log.toStdString();
    EXPECT_FALSE(log.contains("wrong-Secret-99")) << log.toStdString();
    EXPECT_FALSE(log.contains("TServerMethods1.EchoString")) << log.toStdString();
    EXPECT_FALSE(log.contains("\n2024-01-01 forged")) << log.toStdString();
    EXPECT_TRUE(log.contains("TServerMethods1.X?2024-01-01 forged %1 line")) << log.toStdString();
}

TEST(server_RealStart, ReadsItsIniAndOptionsWin)
{
    SettingsHome home;
    for (const auto& [key, value] : {std::pair{"port", "0"},
                                     {"database", "shop.db"},
                                     {"password", "from-ini"},
                                     {"workers", "2"},
                                     {"plain", "1"}})
        home.write(kServerIni, "server", key, value);
    const struct
    {
        QStringList args;
        const char* good;
        const char* bad;
    } runs[] = {{{}, "from-ini", "qetnub"}, {{"--password", "from-cli"}, "from-cli", "from-ini"}};
    for (const auto& run : runs) {
        ServerProcess server(run.args);
        ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
        EXPECT_TRUE(server.log().contains(home.filePath("shop.db"))) << server.log().toStdString();
        ClientTransport t;
        EXPECT_THROW(t.open("127.0.0.1", server.port(), kUser, run.bad), WireError) << run.bad;
        t.open("127.0.0.1", server.port(), kUser, run.good);
        EXPECT_TRUE(t.isOpen()) << run.good;
    }
}

// A path holding %1 or %2 is logged as given, not filled with the numbers that follow it.
TEST(server_RealStart, LogsTheDatabasePathAsGiven)
{
    QStringList args = testServerArguments("@DIR@", kPassword, 3);
    args[3] = QStringLiteral("@DIR@/shop %2 %1.db");
    ServerProcess server(args);
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    EXPECT_TRUE(server.log().contains("database " + server.folder() + "/shop %2 %1.db, 3 workers"))
        << server.log().toStdString();
}

// A peer that never opens is closed after the INI's time limit, also when it sent half a frame;
// an opened connection is not.
TEST(server_RealStart, UnopenedConnectionsAreClosedAfterTheLimit)
{
    ensureApplication();
    SettingsHome home;
    home.write(kServerIni, "server", "opening_timeout", "1");
    ServerProcess server(testServerArguments(home.folder(), kPassword));
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();

    ClientTransport opened;
    opened.open("127.0.0.1", server.port(), kUser, kPassword);
    RawClient silent(server.port());
    RawClient halfFrame(server.port());
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(halfFrame.connected());
    halfFrame.send(QByteArray("\x00\x00\x01\x00partial", 11));

    EXPECT_TRUE(silent.closedByServer()) << server.log().toStdString();
    EXPECT_TRUE(halfFrame.closedByServer()) << server.log().toStdString();
    EXPECT_EQ(server.log().count("not opened within 1 s"), 2) << server.log().toStdString();
    const zd::CallAnswer answer = opened.call(serverMethod("EchoString"), QCborArray{"still here"});
    EXPECT_EQ(answer.result.toString(), QStringLiteral("still here"));
}

// Whether a TCP connection to that IPv4 address and port is accepted.
bool acceptsOn(const char* address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return accepted;
}

// Every address by default; only the one given by --listen or the INI otherwise. 127.0.0.2 is
// another address of the loopback device, so it shows what 127.0.0.1 alone does not serve.
TEST(server_RealStart, ListensWhereItIsTold)
{
    const struct
    {
        const char* name;
        const char* ini; // the INI's listen, nullptr: none
        QStringList args;
        bool otherAddress;
    } cases[] = {
        {"default", nullptr, {}, true},
        {"option", nullptr, {"--listen", "127.0.0.1"}, false},
        {"INI", "127.0.0.1", {}, false},
        {"option over INI", "127.0.0.1", {"--listen", "0.0.0.0"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsHome home;
        if (c.ini)
            home.write(kServerIni, "server", "listen", c.ini);
        ServerProcess server(testServerArguments("@DIR@", kPassword) + c.args);
        ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
        EXPECT_TRUE(acceptsOn("127.0.0.1", server.port()));
        EXPECT_EQ(acceptsOn("127.0.0.2", server.port()), c.otherAddress);
    }
    // An address this machine does not have.
    ServerProcess elsewhere(testServerArguments("@DIR@", kPassword) + QStringList{"--listen", "192.0.2.77"});
    EXPECT_EQ(elsewhere.waitExit(), 1);
    EXPECT_TRUE(elsewhere.log().contains("cannot listen on 192.0.2.77")) << elsewhere.log().toStdString();
}

// A raw connection's opening with a connection id of its own; true when it was accepted.
bool opensOn(RawClient& raw, int n)
{
    raw.sendMessage(zd::openMessage(kUser + QStringLiteral("-") + QString::number(n), kPassword));
    const auto answer = raw.readMessage();
    return answer && answer->value(QStringLiteral("ok")).toBool();
}

// One peer address holds at most peer_connections connections; others are not held up by it.
TEST(server_RealStart, ConnectionsOfOnePeerAreCapped)
{
    SettingsHome home;
    home.write(kServerIni, "server", "peer_connections", "3");
    ServerProcess server(testServerArguments("@DIR@", kPassword));
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(server.port()));
        EXPECT_TRUE(opensOn(*held.back(), i)) << i;
    }
    RawClient fourth(server.port());
    EXPECT_TRUE(fourth.closedByServer());
    RawClient otherPeer(server.port(), "127.0.0.2");
    EXPECT_TRUE(opensOn(otherPeer, 10));
    EXPECT_TRUE(server.log().contains("connection from 127.0.0.1 refused")) << server.log().toStdString();

    // A connection that ends makes room again.
    held.pop_back();
    bool opened = false;
    for (int attempt = 0; attempt < 20 && !opened; ++attempt) {
        RawClient again(server.port());
        opened = opensOn(again, 20 + attempt);
        if (!opened)
            QThread::msleep(50);
    }
    EXPECT_TRUE(opened);
}

// More connections than workers, each with its calls in one write: client queries wait for the
// limited share (both workers) with the next frames already read, echoes pass them. Every
// connection gets every answer, in the order of its calls.
TEST(server_RealStart, QueuedQueriesOfManyConnectionsAnswerEachInOrder)
{
    ServerProcess server(testServerArguments("@DIR@", kPassword, 2));
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    constexpr int kConnections = 16;
    constexpr int kCalls = 8;
    const auto textOf = [](int connection, int call) {
        return QStringLiteral("c%1-n%2").arg(connection).arg(call);
    };
    std::vector<std::unique_ptr<RawClient>> raws;
    for (int c = 0; c < kConnections; ++c) {
        raws.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(opensOn(*raws.back(), 100 + c)) << c;
    }
    for (int c = 0; c < kConnections; ++c) {
        QByteArray batch;
        for (int i = 0; i < kCalls; ++i) {
            const QString text = textOf(c, i);
            batch += *zd::encodeFrame(
                i % 3 == 2
                    ? zd::callMessage(serverMethod("EchoString"), {text})
                    : zd::callMessage(serverMethod("GetSearchData"),
                                      {QString(), QStringLiteral("select '") + text + "' as t", QCborMap()}));
        }
        raws[size_t(c)]->send(batch);
    }
    for (int c = 0; c < kConnections; ++c) {
        for (int i = 0; i < kCalls; ++i) {
            const auto answer = raws[size_t(c)]->readMessage();
            ASSERT_TRUE(answer) << "connection " << c << " call " << i << "\n" << server.log().toStdString();
            const QString got = i % 3 == 2 ? answer->value(QStringLiteral("result")).toString()
                                           : answer->value(QStringLiteral("params"))
                                                 .toArray()
                                                 .at(2)
                                                 .toMap()
                                                 .value(QStringLiteral("rows"))
                                                 .toArray()
                                                 .at(0)
                                                 .toArray()
                                                 .at(0)
                                                 .toString();
            EXPECT_EQ(got, textOf(c, i)) << "connection " << c << " call " << i;
        }
    }
}

// A connection that keeps thousands of calls waiting does not keep the only worker to itself: a
// call another connection sends meanwhile is answered long before the last of them.
TEST(server_RealStart, AConnectionWithManyCallsWaitingTakesTurnsWithTheOthers)
{
    ServerProcess server(testServerArguments("@DIR@", kPassword, 1));
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    RawClient busy(server.port());
    RawClient other(server.port());
    ASSERT_TRUE(opensOn(busy, 1));
    ASSERT_TRUE(opensOn(other, 2));
    constexpr int kCalls = 6000;
    QByteArray batch;
    for (int i = 0; i < kCalls; ++i)
        batch +=
            *zd::encodeFrame(zd::callMessage(serverMethod("EchoString"), {QStringLiteral("b%1").arg(i)}));
    const QByteArray single =
        *zd::encodeFrame(zd::callMessage(serverMethod("EchoString"), {QStringLiteral("o")}));
    // Served in turns, the other call is answered while most of the batch is still to come; served
    // in order, only after all of the batch the server has read by then, which is most of it. The
    // batch takes far longer than a test thread waits for a processor, and a few tries spare one
    // that slept through a whole batch.
    bool inTurn = false;
    for (int attempt = 0; attempt < 3 && !inTurn; ++attempt) {
        std::atomic<int> answered{0};
        std::atomic<bool> batchWhole{true};
        std::thread sender([&] { busy.send(batch); });
        std::thread reader([&] {
            for (int i = 0; i < kCalls && batchWhole; ++i) {
                const auto answer = busy.readMessage();
                batchWhole = answer && answer->value(QStringLiteral("result")).toString() ==
                                           QStringLiteral("b%1").arg(i);
                answered.fetch_add(1);
            }
        });
        // Once the batch is being answered.
        while (answered.load() < 50 && batchWhole)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        other.send(single);
        const auto answer = other.readMessage();
        const int before = answered.load();
        sender.join();
        reader.join();
        ASSERT_TRUE(batchWhole);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value(QStringLiteral("result")).toString(), QStringLiteral("o"));
        // In turns a few hundred at most, even on two busy processors; in order some thousands.
        inTurn = before < kCalls / 3;
    }
    EXPECT_TRUE(inTurn) << "the other connection waited for the whole batch";
}

// With no descriptor left the server pauses accepting instead of spinning, and serves new clients
// again once descriptors are free.
TEST(server_RealStart, OutOfDescriptorsPausesAcceptingWithoutSpinning)
{
    ServerProcess server(testServerArguments("@DIR@", kPassword));
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    if (!server.capOpenFiles(6))
        GTEST_SKIP() << "no descriptor cap in this build";
    std::vector<std::unique_ptr<RawClient>> peers;
    for (int i = 0; i < 20; ++i)
        peers.push_back(std::make_unique<RawClient>(server.port()));
    // Measured once the server has run out, so that its start does not count.
    bool paused = false;
    for (int i = 0; i < 100 && !paused; ++i) {
        QThread::msleep(50);
        paused = server.log().contains("accepting paused");
    }
    ASSERT_TRUE(paused) << server.log().toStdString();
    const double before = server.cpuSeconds();
    QThread::msleep(1000);
    const double used = server.cpuSeconds() - before;
    EXPECT_GE(before, 0.0);
    EXPECT_LT(used, 0.3) << server.log().toStdString();

    peers.clear();
    bool served = false;
    for (int attempt = 0; attempt < 10 && !served; ++attempt) {
        try {
            ClientTransport t;
            t.setConnectTimeout(std::chrono::milliseconds(1000));
            t.open("127.0.0.1", server.port(), kUser, kPassword);
            served = t.call(serverMethod("EchoString"), {QStringLiteral("back")}).result ==
                     QCborValue(QStringLiteral("back"));
        } catch (const std::exception&) {
            QThread::msleep(200);
        }
    }
    EXPECT_TRUE(served) << server.log().toStdString();
}

TEST(server_RealStart, BadOptionsEndWithAMessage)
{
    const struct
    {
        QStringList args;
        const char* part;
    } cases[] = {
        {{"--port", "70000"}, "port"},
        {{"--workers", "many"}, "workers"},
        {{"--password", ""}, "password"},
        {{"--listen", "shop-server"}, "listen"},
    };
    for (const auto& c : cases) {
        ServerProcess server(c.args);
        EXPECT_EQ(server.waitExit(), 2) << c.part;
        EXPECT_TRUE(server.log().contains(c.part)) << server.log().toStdString();
        EXPECT_FALSE(server.log().contains("listening on")) << server.log().toStdString();
    }
}

// 40000 lines a minute apart, four at each minute: a query over them newest first runs in parts.
// With a bad value, the line at the earliest minute fails the query in its last range.
void fillLines(ServerProcess& server, bool badOldest)
{
    zd::test::DirectDb db(server.folder() + QStringLiteral("/t.db"));
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999) "
        "INSERT INTO Member_Consumption(Consumption_id, T_Name, dj, Date_Time) SELECT 'XF' || "
        "i, 'item-' || i, i % 97, datetime('2024-01-01', '+' || (i / 4) || ' minutes') FROM n"));
    if (badOldest)
        db.exec(QStringLiteral("UPDATE Member_Consumption SET dj='abc' WHERE T_Name='item-1'"));
    // The server's checkpointer would take the write lock for these lines a while, and a query
    // splits only while nobody writes.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

const QString kLinesNewestFirst =
    QStringLiteral("select id,Consumption_id,T_Name,dj,Date_Time from Member_Consumption "
                   "order by Date_Time desc,id desc");

// Sends the query until its answer begins as a frame in pieces, the rest of which is left to read;
// an answer that comes whole is read and the query asked again (it could not run in parts at that
// moment, as when the file was being written). False when none began in pieces.
bool askInPieces(RawClient& raw, const QString& sql)
{
    for (int tries = 0; tries < 5; ++tries) {
        raw.sendMessage(
            zd::callMessage(serverMethod(QStringLiteral("GetSearchData")), {QString(), sql, QCborMap()}));
        const std::optional<QByteArray> header = raw.readBytes(4);
        if (!header)
            return false;
        const quint32 length = qFromBigEndian<quint32>(header->constData());
        if (length == zd::kFrameInPieces)
            return true;
        if (!raw.readBytes(qsizetype(length)))
            return false;
    }
    return false;
}

// A raw connection opened as `id`, with or without saying it takes answers in pieces, on which
// admin has logged in.
std::unique_ptr<RawClient> rawLoggedIn(quint16 port, const QString& id, bool pieces)
{
    auto raw = std::make_unique<RawClient>(port);
    raw->sendMessage(zd::openMessage(id, kPassword, zd::kContext, {}, pieces));
    const auto opened = raw->readMessage();
    EXPECT_TRUE(opened && opened->value(QStringLiteral("ok")).toBool());
    raw->sendMessage(zd::callMessage(serverMethod(QStringLiteral("czydl")),
                                     {QString(), QStringLiteral("admin"), id, 0, QString()}));
    EXPECT_TRUE(raw->readMessage()); // the queries below need the login
    return raw;
}

// A client that did not say at its opening that it takes answers in pieces gets the answer of a
// query long enough to run in parts as one frame, as before.
TEST_F(server_Real, AClientWithoutPiecesGetsALongAnswerWhole)
{
    fillLines(*server, false);
    auto raw = rawLoggedIn(server->port(), kUser + QStringLiteral("-whole"), false);
    raw->sendMessage(zd::callMessage(serverMethod(QStringLiteral("GetSearchData")),
                                     {QString(), kLinesNewestFirst, QCborMap()}));
    const auto answer = raw->readMessage();
    ASSERT_TRUE(answer) << server->log().toStdString();
    const QCborArray params = answer->value(QStringLiteral("params")).toArray();
    EXPECT_EQ(answer->value(QStringLiteral("result")).toInteger(-1), 0)
        << params.at(0).toString().toStdString();
    EXPECT_EQ(params.at(2).toMap().value(QStringLiteral("rows")).toArray().size(), 40000);
}

// As the wire carries it: a long query that fails in its last range after its first rows went
// has its frame in pieces voided, the failure follows as a frame of its own, and the connection
// goes on.
TEST_F(server_Real, AFailureAfterThePiecesBeganVoidsTheirFrame)
{
    fillLines(*server, true);
    auto raw = rawLoggedIn(server->port(), kUser + QStringLiteral("-pieces"), true);
    ASSERT_TRUE(askInPieces(*raw, kLinesNewestFirst)) << server->log().toStdString();
    int pieces = 0;
    for (quint64 length = raw->readNumber(4); length != zd::kVoidPieces; length = raw->readNumber(4)) {
        ASSERT_GT(length, 0u) << "the frame ended instead of being voided";
        ASSERT_LE(length, zd::kLongestPiece);
        ASSERT_TRUE(raw->readBytes(qsizetype(length)));
        ++pieces;
    }
    EXPECT_GT(pieces, 0);
    const auto failed = raw->readMessage();
    ASSERT_TRUE(failed);
    const QCborArray params = failed->value(QStringLiteral("params")).toArray();
    EXPECT_NE(failed->value(QStringLiteral("result")).toInteger(0), 0);
    EXPECT_TRUE(params.at(0).toString().contains(QStringLiteral("'abc' is not an amount of money")))
        << params.at(0).toString().toStdString();
    raw->sendMessage(
        zd::callMessage(serverMethod(QStringLiteral("EchoString")), {QStringLiteral("still here")}));
    const auto echo = raw->readMessage();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->value(QStringLiteral("result")).toString(), QStringLiteral("still here"));
}

// Client queries that hold both workers leave a new connection served: its opening, the login and
// an echo are answered while they run, and they answer in full afterwards.
TEST(server_RealStart, ALoginIsServedWhileQueriesHoldEveryWorker)
{
    ServerProcess server(testServerArguments(QStringLiteral("@DIR@"), kPassword, 2));
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    zd::test::fillPairLines(server.folder() + QStringLiteral("/t.db"));
    const QString pairs = zd::test::pairsQuery();
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 2; ++i)
        holders.push_back(rawLoggedIn(server.port(), kUser + QStringLiteral("-long%1").arg(i), false));
    for (auto& raw : holders)
        raw->sendMessage(
            zd::callMessage(serverMethod(QStringLiteral("GetSearchData")), {QString(), pairs, QCborMap()}));
    // Time for both queries to take their workers; a desk served before they did passes too.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    auto desk = rawLoggedIn(server.port(), kUser + QStringLiteral("-desk"), false);
    desk->sendMessage(zd::callMessage(serverMethod(QStringLiteral("EchoString")), {QStringLiteral("here")}));
    const auto echo = desk->readMessage();
    ASSERT_TRUE(echo) << server.log().toStdString();
    EXPECT_EQ(echo->value(QStringLiteral("result")).toString(), QStringLiteral("here"));
    // Served while both queries ran: neither has answered yet.
    for (auto& raw : holders)
        EXPECT_FALSE(raw->readable()) << "a query ended before the desk was served";

    for (auto& raw : holders) {
        const auto answer = raw->readMessage();
        ASSERT_TRUE(answer) << server.log().toStdString();
        const QCborArray params = answer->value(QStringLiteral("params")).toArray();
        ASSERT_EQ(answer->value(QStringLiteral("result")).toInteger(-1), 0)
            << params.at(0).toString().toStdString();
        EXPECT_EQ(zd::test::firstValue(params), zd::test::kPairs);
    }
}

// A client that takes answers in pieces and stops reading for longer than the worker waits for
// it gets its whole answer when it reads again: what the socket had not taken goes before the
// frame's end.
TEST(server_RealPieces, AClientThatPausesGetsItsWholeAnswer)
{
    SettingsHome home;
    ServerProcess server(testServerArguments(QStringLiteral("@DIR@"), kPassword, 3));
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    // Some 40 MB of answer: more than the sockets hold.
    zd::test::DirectDb db(server.folder() + QStringLiteral("/t.db"));
    db.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399999) "
                       "INSERT INTO Member_Consumption(Consumption_id, T_Name, dj, Date_Time) SELECT 'XF' "
                       "|| i, 'item-' || i || '-' || hex(randomblob(16)), i % 97, datetime('2024-01-01', "
                       "'+' || (i / 4) || ' minutes') FROM n"));
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    auto stalled = rawLoggedIn(server.port(), kUser + QStringLiteral("-stalled"), true);
    ASSERT_TRUE(askInPieces(*stalled, kLinesNewestFirst)) << server.log().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    // The rest of the frame in pieces, its patches written.
    QByteArray body;
    for (quint64 length = stalled->readNumber(4); length != 0; length = stalled->readNumber(4)) {
        ASSERT_LE(length, zd::kLongestPiece);
        const std::optional<QByteArray> piece = stalled->readBytes(qsizetype(length));
        ASSERT_TRUE(piece);
        body += *piece;
    }
    for (quint64 patches = stalled->readNumber(4); patches > 0; --patches) {
        const quint64 offset = stalled->readNumber(4);
        const quint64 value = stalled->readNumber(8);
        ASSERT_LE(offset + 8, quint64(body.size()));
        qToBigEndian<quint64>(value, body.data() + offset);
    }
    QString error;
    const std::optional<QCborMap> answer = zd::decodeMessage(body, &error);
    ASSERT_TRUE(answer) << error.toStdString();
    EXPECT_EQ(answer->value(QStringLiteral("params"))
                  .toArray()
                  .at(2)
                  .toMap()
                  .value(QStringLiteral("rows"))
                  .toArray()
                  .size(),
              400000);
}

} // namespace
