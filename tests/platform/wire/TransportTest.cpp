/*
 * Plays ClientTransport against a FakeServer on the loopback address, where each test's lambda
 * acts out the server's side message by message. A script has to read and answer the opening
 * before it can see a call, because open() waits for that answer. The broken cases share one
 * parameterised test: a failed exchange must raise a WireError and leave the transport closed,
 * while an error answered by the server raises a ServerError and keeps the connection. Answers
 * come either as one frame or in pieces with patches, and inPieces, lengthHeader and echoBody
 * build those bytes by hand so that scripts can damage them.
 */
#include "platform/wire/ClientTransport.h"
#include "platform/wire/Frame.h"
#include "platform/wire/TcpStream.h"
#include "platform/wire/WireError.h"

#include "CborPrint.h"
#include "FakeServer.h"
#include "tests/fixtures/SocketIo.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using namespace std::chrono_literals;
using zd::ClientTransport;
using zd::ServerError;
using zd::WireError;
using zd::test::closedPort;

namespace {

const QString kEcho = zd::serverMethod("EchoString");

// Accepts the opening and then answers every call with its own parameters and the result 0.
void acceptAndEcho(FakeServer::Peer& peer, int calls)
{
    // An empty read means that no message came, so the script ends here rather than answer a
    // client that has gone.
    if (!peer.read()) {
        return;
    }
    peer.send(zd::openAccepted());
    for (int i = 0; i < calls; ++i) {
        const auto call = peer.read();
        if (!call) {
            return;
        }
        // Sending the parameters back lets the caller compare the answer with what it sent, which
        // shows that the answer belongs to this call and this server.
        peer.send(zd::answerMessage(call->value(QStringLiteral("params")).toArray(), 0));
    }
}

// The text returned when nothing is thrown holds none of the message parts the tests look for, so
// a missing error fails their check of the message as well.
QString wireErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const WireError& e) {
        return e.message();
    }
    return QStringLiteral("<no WireError>");
}

TEST(wire_Transport, OpensWithTheAgreedMessageAndCalls)
{
    std::optional<QCborMap> opening;
    FakeServer server([&](FakeServer::Peer& peer) {
        // Stored before the acceptance goes out, so it is set by the time open() returns and can
        // be compared at the end of the test.
        opening = peer.read();
        peer.send(zd::openAccepted());
        const auto call = peer.read();
        // Inside a lambda this leaves only the script, not the test; it keeps the next line from
        // reading an empty optional.
        ASSERT_TRUE(call);
        EXPECT_EQ(call->value(QStringLiteral("method")).toString(), kEcho);
        // The parameter and the result both differ from what was sent, so the checks below can
        // pass only with values taken from the answer. The number of parameters stays at one,
        // since an answer with fewer is refused.
        peer.send(zd::answerMessage(QCborArray{"back"}, QStringLiteral("result")));
    });
    ClientTransport t;
    EXPECT_FALSE(t.isOpen());
    t.open("127.0.0.1", server.port(), "marovi-01", "pw");
    EXPECT_TRUE(t.isOpen());
    const zd::CallAnswer answer = t.call(kEcho, QCborArray{"sent"});
    EXPECT_EQ(answer.params, QCborArray{"back"});
    EXPECT_EQ(answer.result, QCborValue(QStringLiteral("result")));
    ASSERT_TRUE(opening);
    EXPECT_PRED2(sameEntries, *opening, zd::openMessage("marovi-01", "pw", zd::kContext, {}, true));
}

// Each script breaks the exchange in its own way; the transport must raise and end up closed.
struct BrokenCase
{
    const char* name;
    std::function<void(FakeServer::Peer&)> script;
    // True when open() itself must raise. When false, open() has to succeed and the call after it
    // must raise.
    bool duringOpen;
    const char* messagePart;
};

// GoogleTest finds this by the namespace of its argument and then shows the case by name;
// otherwise it would print the bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class wire_TransportBroken : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(wire_TransportBroken, RaisesAndCloses)
{
    const BrokenCase& c = GetParam();
    FakeServer server(c.script);
    ClientTransport t;
    // The scripts that stay silent run until a timeout expires, so both are kept short. They are
    // set before open() because the opening can be the step that gets no answer.
    t.setConnectTimeout(300ms);
    t.setCallTimeout(300ms);
    const QString message = wireErrorOf([&] {
        t.open("127.0.0.1", server.port(), "id", "pw");
        // This leaves only the lambda, so the call is skipped, wireErrorOf returns its "no error"
        // text and the check of the message fails too.
        ASSERT_FALSE(c.duringOpen) << c.name << ": open succeeded";
        t.call(kEcho, QCborArray{"x"});
    });
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.messagePart)))
        << c.name << ": " << message.toStdString();
    EXPECT_FALSE(t.isOpen()) << c.name;
    // A later call must fail at once as well. On a connection kept after a broken exchange, a late
    // or half-read answer could be taken for the answer to the new call.
    EXPECT_THROW(t.call(kEcho, QCborArray{"x"}), WireError) << c.name;
}

// Gets a script past the opening without looking at it, for the cases that break only at the call.
void opened(FakeServer::Peer& peer)
{
    peer.read();
    peer.send(zd::openAccepted());
}

QByteArray lengthHeader(quint32 n)
{
    QByteArray h(4, '\0');
    // The length goes on the wire with its highest byte first: 1 becomes 00 00 00 01.
    qToBigEndian<quint32>(n, h.data());
    return h;
}

// A frame in pieces as the server writes it: each piece of `pieces` with its length, then the
// patches (offset, number).
QByteArray inPieces(const QList<QByteArray>& pieces, const QList<std::pair<qint64, quint64>>& patches = {})
{
    zd::PiecesWriter w;
    zd::ByteChain out(zd::PiecesWriter::start());
    for (const QByteArray& piece : pieces)
        w.piece(out, piece);
    for (const auto& [offset, value] : patches)
        w.patch(offset, value);
    // The patches are held by the writer and reach the output only through end(), so they have to
    // be given before it. Without patches, the last four bytes are the number of patches, which
    // some scripts below replace.
    out.append(w.end());
    return out.joined();
}

// The body of an answer to a call with one parameter, the given text.
QByteArray echoBody(const QString& text)
{
    // The frame's own header is cut off because inPieces puts a length before each piece.
    return zd::encodeFrame(zd::answerMessage(QCborArray{text}, 0))->mid(zd::kFrameHeaderSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, wire_TransportBroken,
    ::testing::Values(
        BrokenCase{"refused opening",
                   [](FakeServer::Peer& p) {
                       p.read();
                       p.send(zd::openRefused("wrong connection password"));
                   },
                   true, "wrong connection password"},
        BrokenCase{"malformed opening answer",
                   [](FakeServer::Peer& p) {
                       p.read();
                       // An error answer is valid after a call, but here it neither accepts nor
                       // refuses the opening, so it has to end as a WireError.
                       p.send(zd::errorAnswer("x"));
                   },
                   true, "malformed"},
        BrokenCase{"opening never answered",
                   [](FakeServer::Peer& p) {
                       p.read();
                       // Holding the connection open makes the client's timeout end the exchange;
                       // returning here would close it and give the "closed" error instead.
                       p.waitForClose();
                   },
                   true, "timed out"},
        BrokenCase{"closed during the opening", [](FakeServer::Peer& p) { p.read(); }, true, "closed"},
        BrokenCase{"call never answered",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                       p.waitForClose();
                   },
                   false, "timed out"},
        BrokenCase{"closed during a call",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                   },
                   false, "closed"},
        BrokenCase{"answer over the limit",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                       // Only the length is sent, one byte over the limit. The client has to
                       // refuse it from the header alone; if it waited for the body, it would time
                       // out with another message.
                       p.sendRaw(lengthHeader(quint32(zd::kDefaultAnswerLimit + 1)));
                       p.waitForClose();
                   },
                   false, "over the answer limit"},
        BrokenCase{"answer not CBOR",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                       // The length is right, so the framing holds and the decoding fails: in
                       // CBOR, ff is the "break" that ends an item of open length and cannot stand
                       // alone.
                       p.sendRaw(lengthHeader(1) + QByteArray::fromHex("ff"));
                       p.waitForClose();
                   },
                   false, "bad answer"},
        BrokenCase{"answer not an answer",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                       // Well-formed CBOR, but a message that belongs to the opening, so it passes
                       // the decoder and fails as an answer.
                       p.send(zd::openAccepted());
                       p.waitForClose();
                   },
                   false, "malformed"},
        BrokenCase{"answer in pieces patched past its end",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                       const QByteArray body = echoBody("x");
                       // A patch writes eight bytes, so this one ends a single byte too far: in a
                       // body of 20 bytes it starts at 13 and would cover 13 to 20, while the last
                       // byte is 19.
                       p.sendRaw(inPieces({body}, {{body.size() - 7, 1}}));
                       p.waitForClose();
                   },
                   false, "malformed"},
        BrokenCase{"answer in pieces with too many patches",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                       // Takes off the number of patches and puts one over the most allowed in its
                       // place. No patches follow, so the count itself has to be refused; waiting
                       // for them would end in a timeout.
                       p.sendRaw(inPieces({echoBody("x")}).chopped(4) + lengthHeader(zd::kMostPatches + 1));
                       p.waitForClose();
                   },
                   false, "malformed"},
        BrokenCase{"answer in pieces over the limit",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                       // Each piece within the limit, together over it: the
                       // second is refused by its length, before its bytes.
                       p.sendRaw(zd::PiecesWriter::start() + lengthHeader(100) + QByteArray(100, 'a') +
                                 lengthHeader(quint32(zd::kDefaultAnswerLimit - 50)));
                       p.waitForClose();
                   },
                   false, "over the answer limit"},
        BrokenCase{"closed inside an answer in pieces",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                       // Twelve bytes are less than the whole sequence, and the script then
                       // returns, so the stream ends partway through the answer.
                       p.sendRaw(inPieces({echoBody("x")}).first(12));
                   },
                   false, "closed"},
        BrokenCase{"answer with too few parameters",
                   [](FakeServer::Peer& p) {
                       opened(p);
                       p.read();
                       // The call sends one parameter and this answer brings none back.
                       p.send(zd::answerMessage(QCborArray{}, QStringLiteral("")));
                       p.waitForClose();
                   },
                   false, "parameters"}));

// An answer in pieces is the body its pieces make, with the numbers the patches write; a voided
// one is dropped for the answer that follows it, and the connection goes on.
TEST(wire_Transport, AnswersInPiecesAreJoined)
{
    const QByteArray body = echoBody(QString(300, u'好'));
    // A number in eight bytes inside the text, for a patch to write: the text ends in "AAAAAAA\x01".
    QByteArray blank = echoBody(QString(300, u'好'));
    // Each of these characters takes three bytes in UTF-8, so the pattern is two whole characters
    // and two bytes of a third. Its first match is the start of the text.
    const qint64 at = blank.indexOf(QByteArray("\xe5\xa5\xbd\xe5\xa5\xbd\xe5\xa5", 8));
    ASSERT_GE(at, 0);
    // With these bytes zeroed the text is wrong, so the first answer can equal the expected one
    // only if the patch has been applied.
    std::memset(blank.data() + at, 0, 8);
    quint64 number = 0;
    std::memcpy(&number, body.constData() + at, 8);
    // Reads the bytes as a big-endian number, so that writing it big-endian restores them: e5 a5
    // bd e5 a5 bd e5 a5 is 0xe5a5bde5a5bde5a5. The copy through memcpy is needed because the
    // offset need not be aligned.
    number = qFromBigEndian(number);
    FakeServer server([&](FakeServer::Peer& p) {
        opened(p);
        p.read();
        // The pieces cover byte 0, bytes 1 to 500 and the rest, without gap or overlap. The patch
        // offset counts from the start of the joined body, not of a piece.
        p.sendRaw(inPieces({blank.first(1), blank.mid(1, 500), blank.mid(501)}, {{at, number}}));
        p.read();
        // The last eight bytes, which would close the sequence, give way to the void mark. The 100
        // bytes before it must be dropped, and the next message answers the same call.
        p.sendRaw(inPieces({body.first(100)}).chopped(8) + lengthHeader(zd::kVoidPieces));
        p.send(zd::answerMessage(QCborArray{"after the void"}, 0));
        p.read();
        // A plain frame for a third call shows that the client is still in step with the stream
        // after the voided pieces.
        p.send(zd::answerMessage(QCborArray{"next"}, 0));
    });
    ClientTransport t;
    t.open("127.0.0.1", server.port(), "id", "pw");
    EXPECT_EQ(t.call(kEcho, QCborArray{"x"}).params, QCborArray{QString(300, u'好')});
    EXPECT_EQ(t.call(kEcho, QCborArray{"x"}).params, QCborArray{"after the void"});
    EXPECT_EQ(t.call(kEcho, QCborArray{"x"}).params, QCborArray{"next"});
}

TEST(wire_Transport, NothingListening)
{
    ClientTransport t;
    const QString message = wireErrorOf([&] { t.open("127.0.0.1", closedPort(), "id", "pw"); });
    EXPECT_TRUE(message.contains("cannot connect")) << message.toStdString();
    EXPECT_FALSE(t.isOpen());
}

TEST(wire_Transport, CallBeforeOpen)
{
    ClientTransport t;
    // A transport that was never opened raises; it does not connect by itself.
    EXPECT_THROW(t.call(kEcho, QCborArray{""}), WireError);
}

TEST(wire_Transport, ServerErrorKeepsTheConnection)
{
    FakeServer server([](FakeServer::Peer& p) {
        opened(p);
        p.read();
        // An error answer is a complete message, so the stream stays in step and the connection
        // can carry the next call.
        p.send(zd::errorAnswer(QString::fromUtf8("参数错误")));
        const auto second = p.read();
        if (second) {
            p.send(zd::answerMessage(second->value(QStringLiteral("params")).toArray(), 0));
        }
    });
    ClientTransport t;
    t.open("127.0.0.1", server.port(), "id", "pw");
    try {
        t.call(kEcho, QCborArray{"x"});
        // Records the failure without leaving the test, so the checks after the try block still
        // run.
        ADD_FAILURE() << "no ServerError";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("参数错误"));
    }
    EXPECT_TRUE(t.isOpen());
    EXPECT_EQ(t.call(kEcho, QCborArray{"y"}).params, QCborArray{"y"});
}

TEST(wire_Transport, MessageOverTheLimitIsNotSent)
{
    std::atomic<bool> gotCall{false};
    FakeServer server([&](FakeServer::Peer& p) {
        opened(p);
        gotCall = p.read().has_value();
    });
    ClientTransport t;
    t.open("127.0.0.1", server.port(), "id", "pw");
    // Set after open(), so it has to take effect on a connection already in use. The text below
    // has 2000 characters, twice the limit before anything is added around it.
    t.setFrameLimit(1000);
    EXPECT_THROW(t.call(kEcho, QCborArray{QString(2000, u'x')}), WireError);
    t.close();
    EXPECT_FALSE(t.isOpen());
}

// The answer has its own bound, apart from what may be sent: a report far longer than any message
// arrives, and one over the answer limit does not.
TEST(wire_Transport, AnswerLimitIsApartFromTheMessageLimit)
{
    // Three times the message limit of 1000 set below. With the little that the message adds, it
    // fits an answer limit of 8000 but not one of 2000.
    const QString big(3000, u'r');
    const struct
    {
        qint64 answerLimit;
        bool arrives;
    } cases[] = {{zd::kDefaultAnswerLimit, true}, {8000, true}, {2000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answerLimit);
        FakeServer server([&](FakeServer::Peer& p) {
            opened(p);
            p.read();
            p.send(zd::answerMessage(QCborArray{big}, QString()));
            p.waitForClose();
        });
        ClientTransport t;
        t.setCallTimeout(2000ms);
        t.setFrameLimit(1000);
        t.setAnswerLimit(c.answerLimit);
        t.open("127.0.0.1", server.port(), "id", "pw");
        if (c.arrives) {
            EXPECT_EQ(t.call(kEcho, QCborArray{"x"}).params, QCborArray{big});
        } else {
            EXPECT_TRUE(
                wireErrorOf([&] { t.call(kEcho, QCborArray{"x"}); }).contains("over the answer limit"));
        }
        // Ends the script's waitForClose, so the server can finish before the next case.
        t.close();
    }
}

TEST(wire_Transport, OpenAgainReplacesTheConnection)
{
    FakeServer first([](FakeServer::Peer& p) { acceptAndEcho(p, 1); });
    FakeServer second([](FakeServer::Peer& p) { acceptAndEcho(p, 1); });
    ClientTransport t;
    t.open("127.0.0.1", first.port(), "id", "pw");
    EXPECT_EQ(t.call(kEcho, QCborArray{"1"}).params, QCborArray{"1"});
    // Opens without closing first. The first server's script ended after its one call, so the call
    // below can be answered only over the new connection.
    t.open("127.0.0.1", second.port(), "id", "pw");
    EXPECT_EQ(t.call(kEcho, QCborArray{"2"}).params, QCborArray{"2"});
}

TEST(wire_Transport, StreamsComeFromTheFactory)
{
    // The seam an encrypting layer will use: every byte goes through the stream it makes.
    struct Counting : zd::ByteStream
    {
        std::unique_ptr<zd::ByteStream> inner;
        // Points at the test's counter, because the stream itself is handed over to the transport.
        std::atomic<qint64>* written;
        void writeAll(const char* d, qsizetype n, zd::Deadline dl) override
        {
            *written += n;
            inner->writeAll(d, n, dl);
        }
        qsizetype readSome(char* d, qsizetype n, zd::Deadline dl) override
        {
            return inner->readSome(d, n, dl);
        }
    };
    // Declared before the transport, so it outlives the stream that counts into it.
    std::atomic<qint64> written{0};
    FakeServer server([](FakeServer::Peer& p) { acceptAndEcho(p, 1); });
    ClientTransport t([&](const QString& host, quint16 port, zd::Deadline deadline) {
        auto s = std::make_unique<Counting>();
        s->inner = zd::TcpStream::connect(host, port, deadline);
        s->written = &written;
        return std::unique_ptr<zd::ByteStream>(std::move(s));
    });
    t.open("127.0.0.1", server.port(), "id", "pw");
    t.call(kEcho, QCborArray{"x"});
    // One opening and one call make up all that may be written. Bytes sent past the factory's
    // stream would leave the count too low, and anything sent besides would make it too high.
    EXPECT_EQ(written, zd::encodeFrame(zd::openMessage("id", "pw", zd::kContext, {}, true))->size() +
                           zd::encodeFrame(zd::callMessage(kEcho, QCborArray{"x"}))->size());
}

} // namespace
