/*
 * Checks the framing of wire messages: a four-byte big-endian length followed by a CBOR map as the
 * body. The parameterized test feeds a FrameDecoder pieces of a stream and compares the messages
 * it cuts out and its final status, with pieces that need not match frame bounds. The separate
 * tests cover the size limit on both sides, the exact bytes of a frame and a round trip through
 * encoder and decoder.
 */
#include "platform/wire/Frame.h"

#include "CborPrint.h"

#include <QCborArray>
#include <QCborValue>
#include <QtEndian>
#include <gtest/gtest.h>

#include <variant>
#include <vector>

using zd::FrameDecoder;

namespace {

QCborMap sample(int n)
{
    QCborMap m;
    m.insert(QStringLiteral("op"), QStringLiteral("call"));
    m.insert(QStringLiteral("n"), n);
    m.insert(QStringLiteral("text"), QString::fromUtf8("美容院"));
    return m;
}

// encodeFrame returns an optional that is empty over the limit; the samples are far below it.
QByteArray frameOf(const QCborMap& m)
{
    return *zd::encodeFrame(m);
}

// A frame around any body, well-formed or not.
QByteArray rawFrame(const QByteArray& body)
{
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), header.data());
    return header + body;
}

// A length with no body behind it, to show that the decoder judges the length before any body
// arrives.
QByteArray header(quint32 length)
{
    QByteArray h(4, '\0');
    qToBigEndian<quint32>(length, h.data());
    return h;
}

std::vector<QByteArray> bytewise(const QByteArray& data)
{
    std::vector<QByteArray> pieces;
    for (char c : data) {
        pieces.emplace_back(1, c);
    }
    return pieces;
}

struct FrameCase
{
    const char* name;
    std::vector<QByteArray> pieces;
    std::vector<QCborMap> frames; // in order
    FrameDecoder::Status last;    // after the frames
    // Largest body accepted, in bytes, not counting the header.
    qint64 limit = 1024;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class wire_FrameDecoder : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(wire_FrameDecoder, CutsStreamIntoMessages)
{
    const FrameCase& c = GetParam();
    FrameDecoder decoder(c.limit);
    std::vector<QCborMap> got;
    FrameDecoder::Status status = FrameDecoder::Status::NeedMore;
    for (const QByteArray& piece : c.pieces) {
        decoder.append(piece);
        QCborMap m;
        // One piece can complete several frames, so take() is called until it reports something
        // other than a frame.
        while ((status = decoder.take(&m)) == FrameDecoder::Status::Frame) {
            got.push_back(m);
        }
        // Nothing more is fed after an error. In "good frames before a bad one" the third piece is
        // therefore never appended.
        if (status == FrameDecoder::Status::Error) {
            break;
        }
    }
    EXPECT_EQ(got, c.frames) << c.name;
    EXPECT_EQ(status, c.last) << c.name;
    EXPECT_EQ(decoder.failed(), c.last == FrameDecoder::Status::Error) << c.name;
    if (decoder.failed()) {
        EXPECT_FALSE(decoder.errorString().isEmpty()) << c.name;
    }
}

// Builds a map whose encoded body has exactly bodySize bytes, for tests at the edge of a limit.
// Not every size can be reached: 23 characters give 27 bytes and 24 give 29, so 28 is impossible.
QCborMap sizedMap(int bodySize)
{
    // {"k": <text>} encodes as a1 61 6b + text header + text.
    int textSize = 0;
    // The text header grows with the text, so each header size is tried until it fits the text it
    // leaves. For 100: a header of 1 leaves 96 characters, which need 2; a header of 2 leaves 95,
    // which do need 2, and 3 + 2 + 95 = 100.
    for (int head : {1, 2, 3}) {
        textSize = bodySize - 3 - head;
        if ((textSize < 24 ? 1 : textSize < 256 ? 2 : 3) == head) {
            break;
        }
    }
    QCborMap m;
    m.insert(QStringLiteral("k"), QString(textSize, u'x'));
    return m;
}

// Short names for the case table and the tests below.
const auto Frame = FrameDecoder::Status::Frame;
const auto NeedMore = FrameDecoder::Status::NeedMore;
const auto Error = FrameDecoder::Status::Error;

// Cuts are made where a decoder could lose count: "header split, body split" cuts at bytes 2 and
// 7, inside the four-byte header and three bytes into the body. Failing cases list just the frames
// before the fault, since an error ends the stream even when a good frame follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, wire_FrameDecoder,
    ::testing::Values(
        FrameCase{"one frame", {frameOf(sample(1))}, {sample(1)}, NeedMore},
        FrameCase{"byte by byte", bytewise(frameOf(sample(1))), {sample(1)}, NeedMore},
        FrameCase{"header split, body split",
                  {frameOf(sample(1)).left(2), frameOf(sample(1)).mid(2, 5), frameOf(sample(1)).mid(7)},
                  {sample(1)},
                  NeedMore},
        FrameCase{"three joined",
                  {frameOf(sample(1)) + frameOf(sample(2)) + frameOf(sample(3))},
                  {sample(1), sample(2), sample(3)},
                  NeedMore},
        FrameCase{"one and a half",
                  {frameOf(sample(1)) + frameOf(sample(2)).left(6), frameOf(sample(2)).mid(6)},
                  {sample(1), sample(2)},
                  NeedMore},
        FrameCase{"half a header", {QByteArray(2, '\0')}, {}, NeedMore},
        FrameCase{"body exactly at the limit", {frameOf(sizedMap(100))}, {sizedMap(100)}, NeedMore, 100},
        FrameCase{"length one over the limit, no body sent", {header(101)}, {}, Error, 100},
        FrameCase{"huge length", {frameOf(sample(1)) + header(0xFFFFFFFFu)}, {sample(1)}, Error},
        FrameCase{"empty body", {rawFrame({})}, {}, Error},
        FrameCase{"not CBOR", {rawFrame(QByteArray::fromHex("ff"))}, {}, Error},
        FrameCase{"truncated map", {rawFrame(QByteArray::fromHex("a2616101"))}, {}, Error},
        FrameCase{"bytes after the value", {rawFrame(QByteArray::fromHex("a161610100"))}, {}, Error},
        FrameCase{"array instead of a map", {rawFrame(QCborValue(QCborArray{1, 2}).toCbor())}, {}, Error},
        FrameCase{"integer instead of a map", {rawFrame(QCborValue(7).toCbor())}, {}, Error},
        FrameCase{
            "text instead of a map", {rawFrame(QCborValue(QStringLiteral("open")).toCbor())}, {}, Error},
        FrameCase{"bad frame ends the stream",
                  {rawFrame(QByteArray::fromHex("ff")) + frameOf(sample(2))},
                  {},
                  Error},
        FrameCase{"good frames before a bad one",
                  {frameOf(sample(1)), rawFrame("junk"), frameOf(sample(3))},
                  {sample(1)},
                  Error}));

TEST(wire_Frame, DefaultLimitIs64MiB)
{
    FrameDecoder decoder;
    decoder.append(header(64 * 1024 * 1024));
    QByteArray body;
    // The length 67108864 is still allowed, so the decoder waits for the body; one more is refused
    // from the header alone.
    EXPECT_EQ(decoder.takeBody(&body), NeedMore);

    FrameDecoder over;
    over.append(header(64 * 1024 * 1024 + 1));
    EXPECT_EQ(over.takeBody(&body), Error);
    // A refused stream keeps no bytes.
    EXPECT_EQ(over.buffered(), 0);
}

TEST(wire_Frame, EncodesBigEndianLengthAndCbor)
{
    QCborMap m;
    m.insert(QStringLiteral("a"), 1);
    // RFC 8949: {"a": 1} is a1 61 61 01.
    EXPECT_EQ(zd::encodeFrame(m)->toHex(), QByteArray("00000004a1616101"));

    const QCborMap big = sizedMap(300);
    const QByteArray frame = *zd::encodeFrame(big);
    // The length counts the body alone, without its own four bytes.
    EXPECT_EQ(qFromBigEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
    EXPECT_EQ(frame.size() - 4, 300);
}

TEST(wire_Frame, RefusesToEncodeOverTheLimit)
{
    // The limit is inclusive and measured on the body: 100 bytes pass at a limit of 100, 101 do
    // not.
    EXPECT_TRUE(zd::encodeFrame(sizedMap(100), 100).has_value());
    EXPECT_FALSE(zd::encodeFrame(sizedMap(101), 100).has_value());
}

TEST(wire_Frame, RoundTripsEveryValueKind)
{
    QCborMap m;
    m.insert(QStringLiteral("text"), QString::fromUtf8("小票 😀"));
    m.insert(QStringLiteral("int"), std::numeric_limits<qint64>::min());
    // The length is given because the data starts with a zero byte, which would end a C string at
    // once.
    m.insert(QStringLiteral("bytes"), QCborValue(QByteArray("\x00\xff\x10", 3)));
    m.insert(QStringLiteral("null"), QCborValue(nullptr));
    m.insert(QStringLiteral("bool"), true);
    m.insert(QStringLiteral("float"), 2.675);
    m.insert(QStringLiteral("nested"), QCborArray{QCborMap{{QStringLiteral("x"), 1}}, QCborArray{}});
    FrameDecoder decoder;
    decoder.append(*zd::encodeFrame(m));
    QCborMap out;
    ASSERT_EQ(decoder.take(&out), Frame);
    // This comparison also depends on key order, so the round trip has to keep the order of the
    // entries.
    EXPECT_EQ(out, m);
    EXPECT_EQ(decoder.buffered(), 0);
}

} // namespace
