#include "platform/wire/ClientTransport.h"
#include "platform/wire/TcpStream.h"
#include "platform/wire/TlsStream.h"
#include "platform/wire/WireError.h"

#include "PairsQuery.h"
#include "RawClient.h"
#include "tests/fixtures/DirectDb.h"
#include "tests/fixtures/ServerLogin.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/fixtures/SettingsHome.h"
#include "tests/fixtures/SmsSimulatorProcess.h"

#include <QCborArray>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using zd::ClientTransport;
using zd::serverMethod;
using zd::WireError;
using zd::test::ServerProcess;
using zd::test::SettingsHome;

namespace {

const QString kPassword = QStringLiteral("tls-Secret-31");
const QString kUser = QStringLiteral("marovi-TLS00000000000000000000000000000");
const QString kServerIni = QStringLiteral("Marovi_Zaduva_Server.ini");

// A server that speaks TLS: no --plain, its settings (and so its certificate) in ZADUVA_HOME.
QStringList tlsServerArguments()
{
    return {"--port", "0", "--db", "@DIR@/t.db", "--password", kPassword, "--workers", "2"};
}

// A transport that trusts a server by the fingerprint it must show, or by a CA file.
std::unique_ptr<ClientTransport> transportTrusting(const QString& fingerprint, const QString& caFile = {})
{
    return std::make_unique<ClientTransport>(
        [fingerprint, caFile](const QString& host, quint16 port, zd::Deadline deadline) {
            zd::TlsTrust trust;
            trust.caFile = caFile;
            trust.pinned = [fingerprint](const zd::PeerCertificate& peer) {
                if (peer.fingerprint != fingerprint)
                    throw zd::TrustRefused(QStringLiteral("pinned elsewhere: ") + peer.fingerprint);
            };
            return std::unique_ptr<zd::ByteStream>(zd::TlsStream::connect(host, port, trust, deadline));
        });
}

QString echo(ClientTransport& t, const QString& text)
{
    return t.call(serverMethod("EchoString"), QCborArray{text}).result.toString();
}

// The first start makes a key and a certificate in the server's settings folder and serves TLS
// only; a restart keeps them, so a pinned client goes on trusting it.
TEST(server_tls, MakesItsCertificateOnceAndSpeaksOnlyTls)
{
    SettingsHome home;
    ServerProcess server(tlsServerArguments());
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    const QString certificate = home.filePath("Marovi_Zaduva_Server.crt");
    const QString key = home.filePath("Marovi_Zaduva_Server.key");
    ASSERT_TRUE(QFile::exists(certificate) && QFile::exists(key));
    const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(key) & others, QFileDevice::Permissions()) << "the key is its owner's only";
    const QString fingerprint = zd::certificateFileFingerprint(certificate);
    ASSERT_EQ(fingerprint.size(), 32 * 3 - 1);
    EXPECT_TRUE(server.log().contains(fingerprint)) << "the operator compares it with the client's pin";

    auto t = transportTrusting(fingerprint);
    t->open("127.0.0.1", server.port(), kUser, kPassword);
    EXPECT_EQ(echo(*t, "over tls"), QStringLiteral("over tls"));
    // Larger than the socket takes at once: the worker's write is cut short and the loop finishes it.
    const QString large(3 * 1024 * 1024, u'z');
    EXPECT_EQ(echo(*t, large), large);
    EXPECT_EQ(echo(*t, "after"), QStringLiteral("after"));

    // The bare protocol gets no answer: the opening in the clear is not a TLS hello.
    ClientTransport plain;
    EXPECT_THROW(plain.open("127.0.0.1", server.port(), "marovi-PLAIN", kPassword), WireError);
    EXPECT_FALSE(server.log().contains("opened by " + zd::connectionTag("marovi-PLAIN")));

    auto other = transportTrusting(QStringLiteral("00:11"));
    EXPECT_THROW(other->open("127.0.0.1", server.port(), "marovi-OTHER", kPassword), zd::TrustRefused);

    t.reset();
    ASSERT_TRUE(server.restart());
    EXPECT_EQ(zd::certificateFileFingerprint(certificate), fingerprint);
    auto again = transportTrusting(fingerprint);
    again->open("127.0.0.1", server.port(), kUser, kPassword);
    EXPECT_EQ(echo(*again, "restarted"), QStringLiteral("restarted"));
}

// A certificate the INI names is used as it is, and a client trusting its CA checks the chain.
TEST(server_tls, UsesTheNamedCertificateAndTheClientChecksItsCa)
{
    const zd::test::TestCertificates& made = zd::test::testCertificates();
    ASSERT_FALSE(made.certFile.isEmpty()) << "openssl could not make the test certificates";
    SettingsHome home;
    home.write(kServerIni, "server", "tls_certificate", made.certFile);
    home.write(kServerIni, "server", "tls_key", made.keyFile);
    ServerProcess server(tlsServerArguments());
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath("Marovi_Zaduva_Server.crt"))) << "nothing made in its place";

    const struct
    {
        const char* what;
        QString host;
        QString caFile;
        bool trusted;
    } cases[] = {
        {"its CA, by address", "127.0.0.1", made.caFile, true},
        {"its CA, by name", "localhost", made.caFile, true},
        {"another CA", "127.0.0.1", made.otherCaFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = transportTrusting(QString(), c.caFile);
        if (c.trusted) {
            t->open(c.host, server.port(), kUser, kPassword);
            EXPECT_EQ(echo(*t, "ca"), QStringLiteral("ca"));
        } else {
            EXPECT_THROW(t->open(c.host, server.port(), kUser, kPassword), zd::TrustRefused);
        }
    }
}

TEST(server_tls, HandshakeNotFinishedInTimeIsClosed)
{
    SettingsHome home;
    home.write(kServerIni, "server", "opening_timeout", "1");
    ServerProcess server(tlsServerArguments());
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    RawClient silent(server.port());
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(silent.closedByServer());
    RawClient halfHello(server.port());
    halfHello.send(QByteArray::fromHex("160301"));
    EXPECT_TRUE(halfHello.closedByServer());
    EXPECT_TRUE(server.log().contains("no TLS handshake within 1 s")) << server.log().toStdString();
}

TEST(server_tls, CertificateWithoutKeyEndsWithAMessage)
{
    SettingsHome home;
    home.write(kServerIni, "server", "tls_certificate", home.filePath("shop.crt"));
    ServerProcess server(tlsServerArguments());
    EXPECT_EQ(server.waitExit(), 2);
    EXPECT_TRUE(server.log().contains("tls_key")) << server.log().toStdString();
}

// TLS by hand, for a close the client's own stream never makes: close_notify, then the stream's end.
class HandMadeTls
{
public:
    explicit HandMadeTls(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ssl_ = SSL_new(context_);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              SSL_set_fd(ssl_, fd_) == 1 && SSL_connect(ssl_) == 1;
    }
    ~HandMadeTls()
    {
        SSL_free(ssl_);
        SSL_CTX_free(context_);
        ::close(fd_);
    }
    HandMadeTls(const HandMadeTls&) = delete;
    HandMadeTls& operator=(const HandMadeTls&) = delete;

    bool ok() const { return ok_; }
    bool send(const QByteArray& bytes)
    {
        size_t written = 0;
        return SSL_write_ex(ssl_, bytes.constData(), size_t(bytes.size()), &written) == 1 &&
               qsizetype(written) == bytes.size();
    }
    // The next message, or nothing when the connection ended first.
    std::optional<QCborMap> readMessage()
    {
        QByteArray header = readExactly(zd::kFrameHeaderSize);
        if (header.size() != zd::kFrameHeaderSize)
            return std::nullopt;
        QString error;
        return zd::decodeMessage(readExactly(qFromBigEndian<quint32>(header.constData())), &error);
    }
    // close_notify, then the end of this side's stream; what the server sends is still taken.
    void closeProperly()
    {
        SSL_shutdown(ssl_);
        ::shutdown(fd_, SHUT_WR);
    }

private:
    QByteArray readExactly(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype got = 0; got < size;) {
            size_t n = 0;
            if (SSL_read_ex(ssl_, bytes.data() + got, size_t(size - got), &n) != 1)
                return bytes.left(got);
            got += qsizetype(n);
        }
        return bytes;
    }

    SSL_CTX* context_ = SSL_CTX_new(TLS_client_method());
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    bool ok_ = false;
};

// A client that gives up on a large answer, closes properly and opens again at once gets its
// connection id back: the close_notify waiting in the old socket, unread while the server has a
// call or an answer of the old connection in hand, is no sign of life.
TEST(server_tls, ProperCloseWithAnAnswerInHandFreesTheConnectionIdAtOnce)
{
    SettingsHome home;
    ServerProcess server(tlsServerArguments());
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    const QString fingerprint = zd::certificateFileFingerprint(home.filePath("Marovi_Zaduva_Server.crt"));
    const QByteArray longCall =
        *zd::encodeFrame(zd::callMessage(serverMethod("EchoString"), {QString(24 * 1024 * 1024, u'c')}));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HandMadeTls old(server.port());
        ASSERT_TRUE(old.ok());
        ASSERT_TRUE(old.send(*zd::encodeFrame(zd::openMessage(kUser, kPassword))));
        const auto opened = old.readMessage();
        ASSERT_TRUE(opened && opened->value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(old.send(longCall));
        // Time for the call to run and its answer to fill the socket; a call still running
        // shows the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        old.closeProperly();

        auto again = transportTrusting(fingerprint);
        EXPECT_NO_THROW(again->open("127.0.0.1", server.port(), kUser, kPassword))
            << server.log().toStdString();
        EXPECT_EQ(echo(*again, "back"), QStringLiteral("back"));
    }
    EXPECT_FALSE(server.log().contains("in use by another connection")) << server.log().toStdString();
}

// An answer sent in pieces, a long query whose ranges other workers read, arrives whole over TLS
// wherever the full socket cuts the pieces: its rows are those of the same query that may not run
// in parts (a TOP).
TEST(server_tls, AnAnswerInPiecesArrivesWhole)
{
    SettingsHome home;
    ServerProcess server({"--port", "0", "--db", "@DIR@/t.db", "--password", kPassword, "--workers", "4"});
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    zd::test::DirectDb(server.folder() + QStringLiteral("/t.db"))
        .exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999) "
                           "INSERT INTO Member_Consumption(Consumption_id, T_Name, dj, sl, Date_Time) SELECT "
                           "'XF' || i, 'item-' || i, i % 97, 1, datetime('2024-01-01', '+' || (i / 4) || ' "
                           "minutes') FROM n"));
    const QString fingerprint = zd::certificateFileFingerprint(home.filePath("Marovi_Zaduva_Server.crt"));
    auto t = transportTrusting(fingerprint);
    t->open("127.0.0.1", server.port(), kUser, kPassword);
    zd::test::logInAsAdmin(*t, kUser);
    const auto rows = [&t](const QString& select) {
        const zd::CallAnswer a =
            t->call(serverMethod("GetSearchData"),
                    {QString(),
                     select + QStringLiteral(" id,Consumption_id,T_Name,dj,Date_Time from Member_Consumption "
                                             "order by Date_Time desc,id desc"),
                     QCborMap()});
        EXPECT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
        return a.params.at(2).toMap().value(QStringLiteral("rows")).toArray();
    };
    const QCborArray inParts = rows(QStringLiteral("select"));
    const QCborArray whole = rows(QStringLiteral("select top 100000000"));
    EXPECT_EQ(inParts.size(), 40000);
    EXPECT_TRUE(inParts == whole);
}

// Over TLS too, client queries that hold both workers leave a new connection served: its
// handshake, opening, login and an echo are answered while they run.
TEST(server_tls, ALoginIsServedWhileQueriesHoldEveryWorker)
{
    SettingsHome home;
    ServerProcess server(tlsServerArguments());
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    zd::test::fillPairLines(server.folder() + QStringLiteral("/t.db"));
    const QString fingerprint = zd::certificateFileFingerprint(home.filePath("Marovi_Zaduva_Server.crt"));
    const QString pairs = zd::test::pairsQuery();
    std::vector<std::unique_ptr<ClientTransport>> holders;
    for (int i = 0; i < 2; ++i) {
        holders.push_back(transportTrusting(fingerprint));
        const QString id = kUser + QStringLiteral("-long%1").arg(i);
        holders.back()->open("127.0.0.1", server.port(), id, kPassword);
        zd::test::logInAsAdmin(*holders.back(), id);
    }
    using Clock = std::chrono::steady_clock;
    std::vector<qint64> counts(holders.size(), -1);
    std::vector<Clock::time_point> answered(holders.size(), Clock::time_point::max());
    std::vector<std::thread> queries;
    for (size_t i = 0; i < holders.size(); ++i)
        queries.emplace_back([&, i] {
            try {
                const zd::CallAnswer a =
                    holders[i]->call(serverMethod("GetSearchData"), {QString(), pairs, QCborMap()});
                answered[i] = Clock::now();
                if (a.result.toInteger(-1) == 0)
                    counts[i] = zd::test::firstValue(a.params);
            } catch (const std::exception&) {
                // counted below as no answer
            }
        });
    // Time for both queries to take their workers; a desk served before they did passes too.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    // The queries' threads are joined whatever the desk's calls raise.
    std::optional<Clock::time_point> served;
    try {
        auto desk = transportTrusting(fingerprint);
        const QString deskId = kUser + QStringLiteral("-desk");
        desk->open("127.0.0.1", server.port(), deskId, kPassword);
        zd::test::logInAsAdmin(*desk, deskId);
        EXPECT_EQ(echo(*desk, "here"), QStringLiteral("here"));
        served = Clock::now();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the desk was not served: " << e.what() << "\n" << server.log().toStdString();
    }
    for (std::thread& t : queries)
        t.join();
    for (const qint64 count : counts)
        EXPECT_EQ(count, zd::test::kPairs) << server.log().toStdString();
    if (!served)
        return;
    // Served while both queries ran: before either answered.
    EXPECT_LT(*served, *std::min_element(answered.begin(), answered.end()))
        << "a query ended before the desk was served";
}

} // namespace
