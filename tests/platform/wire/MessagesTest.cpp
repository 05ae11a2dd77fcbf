/*
 * Checks the messages client and server exchange: the builders' shapes against JSON text, and the
 * readers against good and malformed input. Readers of requests return an empty optional and set
 * an error text, while readers of call answers throw ServerError for an error the server reported
 * and WireError for a malformed answer. The last tests cover readAnswerBody, which leaves one
 * parameter as encoded bytes instead of decoding it. They compare its faster ways through large
 * bodies with the general reading, which must give the same answer.
 */
#include "platform/wire/Messages.h"
#include "platform/wire/WireError.h"

#include "CborPrint.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Lets cases be written as JSON. Whole numbers become CBOR integers, so a result of 0 compares
// equal to QCborValue(0). Text that does not parse to an object gives an empty map, so a typo in a
// case would test that instead.
QCborMap json(const char* text)
{
    return QCborValue::fromJsonValue(QJsonDocument::fromJson(text).object()).toMap();
}

TEST(wire_Messages, ShapesAreTheAgreedOnes)
{
    // sameEntries compares without regard to key order, so these checks fix names and values but
    // not the order of entries. The context is not an argument: openMessage adds it.
    EXPECT_PRED2(sameEntries, zd::openMessage("marovi-AB", "pw"),
                 json(R"({"op": "open", "context": "datasnap/", "user": "marovi-AB", "password": "pw"})"));
    EXPECT_PRED2(sameEntries, zd::openAccepted(), json(R"({"ok": true})"));
    EXPECT_PRED2(sameEntries, zd::openRefused("no"), json(R"({"ok": false, "error": "no"})"));
    EXPECT_PRED2(sameEntries, zd::callMessage(zd::serverMethod("Exe_SQL"), QCborArray{"", "select 1"}),
                 json(R"({"op": "call", "method": "TServerMethods1.Exe_SQL", "params": ["", "select 1"]})"));
    // The third argument adds the "request" entry; the call above, without it, has no such key.
    EXPECT_PRED2(sameEntries,
                 zd::callMessage(zd::serverMethod("Update_Users"), QCborArray{""},
                                 "6f1c2a3e-8b4d-4e5f-9a01-23456789abcd"),
                 json(R"({"op": "call", "method": "TServerMethods1.Update_Users", "params": [""],
                          "request": "6f1c2a3e-8b4d-4e5f-9a01-23456789abcd"})"));
    EXPECT_PRED2(sameEntries, zd::answerMessage(QCborArray{"done"}, 0),
                 json(R"({"params": ["done"], "result": 0})"));
    EXPECT_PRED2(sameEntries, zd::errorAnswer("boom"), json(R"({"error": "boom"})"));
}

struct OpenCase
{
    const char* json;
    bool valid;
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.json;
}

class wire_ReadOpen : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P(wire_ReadOpen, AcceptsOnlyTextFields)
{
    QString error;
    const auto request = zd::readOpen(json(GetParam().json), &error);
    EXPECT_EQ(request.has_value(), GetParam().valid) << GetParam().json;
    // The error text must be set exactly when reading fails.
    EXPECT_EQ(error.isEmpty(), GetParam().valid) << GetParam().json;
}

// An empty password is still text and passes. A field that is missing or of another type fails, as
// does another op.
INSTANTIATE_TEST_SUITE_P(
    Cases, wire_ReadOpen,
    ::testing::Values(OpenCase{R"({"op":"open","context":"c","user":"u","password":""})", true},
                      OpenCase{R"({"op":"call","context":"c","user":"u","password":"p"})", false},
                      OpenCase{R"({"context":"c","user":"u","password":"p"})", false},
                      OpenCase{R"({"op":"open","context":"c","user":"u"})", false},
                      OpenCase{R"({"op":"open","context":"c","user":7,"password":"p"})", false},
                      OpenCase{R"({"op":"open","user":"u","password":"p"})", false}));

TEST(wire_Messages, OpeningRoundTrip)
{
    QString error;
    const auto request = zd::readOpen(zd::openMessage("id", "secret"), &error);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->context, QStringLiteral("datasnap/"));
    EXPECT_EQ(request->user, QStringLiteral("id"));
    EXPECT_EQ(request->password, QStringLiteral("secret"));

    const auto refused = zd::readOpenAnswer(zd::openRefused("wrong"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->error, QStringLiteral("wrong"));
    EXPECT_TRUE(zd::readOpenAnswer(zd::openAccepted())->ok);
    // The flag must be a boolean; the text "yes" is not taken for true.
    EXPECT_FALSE(zd::readOpenAnswer(json(R"({"ok": "yes"})")).has_value());
}

TEST(wire_Messages, ReadCallChecksShape)
{
    QString error;
    const auto call = zd::readCall(zd::callMessage("TServerMethods1.EchoString", QCborArray{"x"}), &error);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method, QStringLiteral("TServerMethods1.EchoString"));
    EXPECT_EQ(call->params, QCborArray{"x"});
    // A call sent without a request id reads back with an empty one, though an empty id that is
    // actually sent is refused below.
    EXPECT_TRUE(call->request.isEmpty());
    // The first four break the method, params or op; the rest break the request id. It must be a
    // UUID in text form, not all zeros, with nothing after it.
    for (const char* bad :
         {R"({"op":"call","method":"m","params":{}})", R"({"op":"call","params":[]})",
          R"({"op":"call","method":1,"params":[]})", R"({"op":"open","method":"m","params":[]})",
          R"({"op":"call","method":"m","params":[],"request":7})",
          R"({"op":"call","method":"m","params":[],"request":""})",
          R"({"op":"call","method":"m","params":[],"request":"bill-1"})",
          R"({"op":"call","method":"m","params":[],"request":"00000000-0000-0000-0000-000000000000"})",
          R"({"op":"call","method":"m","params":[],"request":"6f1c2a3e-8b4d-4e5f-9a01-23456789abcd'--"})"}) {
        // Cleared each time, so that a message from the case before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(zd::readCall(json(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    // Upper and lower case name the same request.
    const QString id = QStringLiteral("6f1c2a3e-8b4d-4e5f-9a01-23456789abcd");
    // Both spellings read back as the lower-case id, so requests can be matched by comparing text.
    for (const QString& sent : {id, id.toUpper()}) {
        const auto repeated =
            zd::readCall(zd::callMessage("TServerMethods1.Update_Users", {""}, sent), &error);
        ASSERT_TRUE(repeated) << error.toStdString();
        EXPECT_EQ(repeated->request, id);
    }
}

TEST(wire_Messages, ReadAnswer)
{
    const zd::CallAnswer ok = zd::readAnswer(json(R"({"params": ["a", 5], "result": 0})"));
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(ok.params, (QCborArray{"a", 5}));
    EXPECT_EQ(ok.result, QCborValue(0));
    EXPECT_EQ(zd::readAnswer(json(R"({"params": ["a"], "result": "a"})")).result, QCborValue("a"));

    // EXPECT_THROW would not give access to the exception, and both the Qt message and the UTF-8
    // what() are checked here.
    try {
        zd::readAnswer(json(R"({"error": "服务器错误"})"));
        ADD_FAILURE() << "no ServerError";
    } catch (const zd::ServerError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("服务器错误"));
        EXPECT_STREQ(e.what(), "服务器错误");
    }
    // A result must be present and may be an integer or text, as above; a fraction or null is
    // refused, and params must be an array.
    for (const char* bad : {R"({"result": 0})", R"({"params": {}, "result": 0})", R"({"params": []})",
                            R"({"params": [], "result": 1.5})", R"({"params": [], "result": null})", "{}"}) {
        EXPECT_THROW(zd::readAnswer(json(bad)), zd::WireError) << bad;
    }
}

// Reading a frame body with one parameter kept as bytes gives the answer readAnswer() gives,
// that parameter's value in the kept bytes, and the same errors, whatever form the body takes.
TEST(wire_Messages, ReadAnswerBodyKeepsOneParameterAsBytes)
{
    const QCborMap packet{{QLatin1String("fields"), QCborArray{}}, {QLatin1String("rows"), QCborArray{}}};
    const QCborMap answer = zd::answerMessage(QCborArray{"", "select 1", packet}, 0);
    const QByteArray plain = QCborValue(answer).toCbor();
    // The same answer with its parameter array of indefinite length, which only the general
    // reading takes.
    QByteArray indefinite = plain;
    // 0x83 opens an array of three items and 0x9f one of unstated length.
    indefinite.replace(indefinite.indexOf(char(0x83)), 1, QByteArray(1, char(0x9f)));
    // Such an array needs the break byte 0xff at its end. The key "result" comes right after the
    // array and has a one-byte text header, so the break goes one byte before the key's letters.
    indefinite.insert(indefinite.lastIndexOf("result") - 1, char(0xff));
    const struct
    {
        const char* what;
        QByteArray body;
        bool serverError;
        bool wireError;
    } cases[] = {
        {"plain", plain, false, false},
        {"indefinite parameters", indefinite, false, false},
        {"error answer", QCborValue(zd::errorAnswer("坏了")).toCbor(), true, false},
        {"no result", QCborValue(json(R"({"params": [1, 2, 3]})")).toCbor(), false, true},
        {"bytes after the answer", plain + QByteArray(1, '\0'), false, true},
        {"cut short", plain.left(plain.size() - 1), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zd::EncodedValue kept;
        try {
            // Parameter 2, the packet, is the one kept as bytes.
            const zd::CallAnswer got = zd::readAnswerBody(c.body, 2, &kept);
            // Reaching this line means nothing was thrown, which is wrong for the cases that
            // expect an error.
            EXPECT_FALSE(c.serverError || c.wireError) << "accepted";
            // A null holds the kept parameter's place, so the positions of the others do not
            // shift.
            EXPECT_EQ(got.params, (QCborArray{"", "select 1", QCborValue(nullptr)}));
            EXPECT_EQ(got.result, QCborValue(0));
            // The kept bytes are a complete CBOR value and can be decoded on their own.
            EXPECT_EQ(QCborValue::fromCbor(kept.bytes().toByteArray()), QCborValue(packet));
        } catch (const zd::ServerError& e) {
            EXPECT_TRUE(c.serverError) << e.what();
        } catch (const zd::WireError& e) {
            EXPECT_TRUE(c.wireError) << e.what();
        }
    }
}

// A large kept value is passed over in parts: wherever it lies in the body, whatever its rows
// hold, its bytes and the rest of the answer are those of the general reading.
TEST(wire_Messages, ReadAnswerBodyFindsTheEndOfALargeKeptValue)
{
    // Bodies from 1 MB on are worth the threads.
    constexpr int kRows = 100000;
    // Builds a packet with kRows rows, each made by the given function from its index.
    const auto packet = [](const std::function<QCborArray(int)>& row) {
        QCborArray rows;
        for (int i = 0; i < kRows; ++i)
            rows.append(row(i));
        return QCborMap{{QLatin1String("fields"), QCborArray{}}, {QLatin1String("rows"), rows}};
    };
    // A row from 10000 to 65535 takes 16 bytes: 1 for the array, 12 for the text and 3 for the
    // number. Most rows are at least that long, so the body is well over 1 MB.
    const QCborMap plain = packet([](int i) { return QCborArray{QStringLiteral("会员%1").arg(i), i}; });
    // Blobs holding the bytes of rows like their own: guessed starts land inside values.
    const QByteArray hidden = QCborValue(QCborArray{QCborArray{QByteArray(), 1}, QCborArray{QByteArray(), 2},
                                                    QCborArray{QByteArray(), 3}, QCborArray{QByteArray(), 4},
                                                    QCborArray{QByteArray(), 5}})
                                  .toCbor()
                                  .sliced(1);
    // sliced(1) removed the header of the outer array, so each blob is five encoded rows back to
    // back, 3 bytes each and 15 in all. Bytes that look like the start of a row therefore occur
    // inside every row.
    const QCborMap inBlobs = packet([&hidden](int i) { return QCborArray{hidden, i}; });
    // A tagged value, which only the general reading takes, in the third quarter of the rows.
    const QCborMap tagged = packet([](int i) {
        // The tag sits in row 75000 alone, so the rows before it give no sign that the faster
        // reading will fail.
        return QCborArray{
            i == kRows * 3 / 4 ? QCborValue(QCborTag(1), 5) : QCborValue(QStringLiteral("会员%1").arg(i)), i};
    });
    // The map keeps the order of insertion. With the result first and the last parameter kept, the
    // large value runs to the end of the body; otherwise the result follows params.
    const auto body = [](const QCborArray& params, bool resultFirst) {
        QCborMap m;
        if (resultFirst)
            m.insert(QLatin1String("result"), 0);
        m.insert(QLatin1String("params"), params);
        if (!resultFirst)
            m.insert(QLatin1String("result"), 0);
        return QCborValue(m).toCbor();
    };
    const struct
    {
        const char* what;
        QCborMap value;
        qsizetype keep;
        bool resultFirst;
    } cases[] = {
        {"kept last, the result after it", plain, 2, false}, {"kept in the middle", plain, 1, false},
        {"kept at the body's end", plain, 2, true},          {"rows inside blobs", inBlobs, 2, false},
        {"a tagged value in a part", tagged, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QCborArray params{"", "after", "last"};
        // The large value replaces one of the three short parameters; the ones left must come
        // through unchanged on either side of it.
        params[c.keep] = c.value;
        zd::EncodedValue kept;
        const zd::CallAnswer got = zd::readAnswerBody(body(params, c.resultFirst), c.keep, &kept);
        QCborArray want = params;
        want[c.keep] = QCborValue(nullptr);
        EXPECT_EQ(got.params, want);
        EXPECT_EQ(got.result, QCborValue(0));
        // Compares encoded bytes, not decoded values, so an end found a byte too early or too late
        // fails.
        EXPECT_EQ(kept.bytes(), QCborValue(c.value).toCbor());
    }
}

// A large kept value's frame says the value's length first: read with it, the answer is what the
// general reading gives, and a length that is wrong is found out and read the general way.
TEST(wire_Messages, AnnouncedLengthOfALargeKeptValue)
{
    QCborArray rows;
    for (int i = 0; i < 80000; ++i)
        rows.append(QCborArray{QStringLiteral("会员%1").arg(i), i});
    const QCborMap packet{{QLatin1String("fields"), QCborArray{}}, {QLatin1String("rows"), rows}};
    const QByteArray packetBytes = QCborValue(packet).toCbor();
    // Makes sure the packet stays large: with fewer rows the test could pass without reaching the
    // reading it is meant for.
    ASSERT_GE(packetBytes.size(), 1 << 20);
    // The null marks the place of the packet. It is also what readAnswerBody leaves there, so the
    // same array serves as input and as expected result.
    const QCborArray params{QStringLiteral("结果"), QCborValue(nullptr), QStringLiteral("after")};
    QCborArray whole = params;
    whole[1] = packet;

    const QByteArray frame =
        zd::answerFrame(params, 1, packetBytes, 0, {{QLatin1String("session"), QStringLiteral("s")}})
            .joined();
    // readAnswerBody and decodeMessage take the body without the frame header.
    const QByteArray framed = frame.sliced(zd::kFrameHeaderSize);
    QString error;
    const std::optional<QCborMap> general = zd::decodeMessage(framed, &error);
    ASSERT_TRUE(general) << error.toStdString();
    // The announced length is an ordinary entry of the message, so the general reading sees it and
    // still decodes the packet in full.
    EXPECT_EQ(general->value(QLatin1String(zd::kKeptBytesKey)).toInteger(), packetBytes.size());
    EXPECT_EQ(general->value(QLatin1String("params")).toArray(), whole);

    // Sent in pieces, the length goes into its eight bytes at the end.
    const zd::AnswerAround around =
        zd::answerAround(params, 1, 0, {{QLatin1String("session"), QStringLiteral("s")}});
    // around.start ends where the packet begins and around.end carries on after it, so the three
    // joined make a body.
    QByteArray inPieces = around.start + packetBytes + around.end;
    // lengthAt is an offset into start. As start comes first, the same offset holds in the joined
    // body, and the length can be written after the packet's size is known.
    qToBigEndian<quint64>(quint64(packetBytes.size()), inPieces.data() + around.lengthAt);
    EXPECT_EQ(zd::decodeMessage(inPieces, &error), general) << error.toStdString();

    // Builds a correct answer that announces any length, right or wrong, as its first entry.
    const auto announcing = [&](qint64 length) {
        QCborMap m;
        m.insert(QLatin1String(zd::kKeptBytesKey), length);
        m.insert(QLatin1String("params"), whole);
        m.insert(QLatin1String("result"), 0);
        return QCborValue(m).toCbor();
    };
    // The wrong lengths miss the true end by one byte on either side, point far past the body
    // (four times the size) or stop halfway through the rows.
    const struct
    {
        const char* what;
        QByteArray body;
    } cases[] = {
        {"as the server frames it", framed},
        {"as the server sends it in pieces", inPieces},
        {"one byte short", announcing(packetBytes.size() - 1)},
        {"one byte long", announcing(packetBytes.size() + 1)},
        {"past the body's end", announcing(qint64(packetBytes.size()) * 4)},
        {"inside a row", announcing(packetBytes.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zd::EncodedValue kept;
        const zd::CallAnswer got = zd::readAnswerBody(c.body, 1, &kept);
        // The same result is expected for all cases: a wrong length costs the faster reading but
        // causes no error and no change in the answer.
        EXPECT_EQ(got.params, params);
        EXPECT_EQ(got.result, QCborValue(0));
        EXPECT_EQ(kept.bytes(), packetBytes);
    }
}

} // namespace
