/*
 * Checks that packets of field definitions, rows and an optional change log survive encoding to
 * CBOR and back, and that malformed ones end in a PacketError. The first tests use round trips and
 * hand-built value trees; the hand-built ones are needed because toCbor() validates and will not
 * write a bad packet. The later tests take fromCbor() on a parsed value tree as the reference and
 * require fromCborBytes(), which reads the bytes in place, to reach the same packet or also
 * refuse. Some of those packets are large, or damaged at chosen bytes, to reach the paths for
 * reading in parts and for falling back.
 */
#include "platform/data/DataPacket.h"
#include "tests/platform/data/DataTestValues.h"

#include "platform/data/Currency.h"

#include <QCborArray>
#include <QCborMap>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>
#include <utility>

using zd::Currency;
using zd::DataPacket;
using zd::FieldDef;
using zd::FieldType;
using zd::PacketError;

namespace {

struct ValueCase
{
    FieldType type;
    QVariant value;
    // Labels the case in test output, since a QVariant holding a blob, a NUL or a NaN is hard to
    // tell apart when printed.
    const char* what;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.what;
}

class DataPacketValue : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(DataPacketValue, SurvivesCborBytesExactly)
{
    const ValueCase& c = GetParam();
    DataPacket p;
    // The single field takes the type of the case; only String gets a nonzero size, so the size
    // has to survive the trip as well.
    p.fields = {FieldDef{"V", c.type, c.type == FieldType::String ? 50 : 0}};
    // The second row holds a null in the same field, so one packet shows whether null and the
    // value under test, such as empty text, stay distinct.
    p.rows = {{c.value}, {QVariant()}};
    const DataPacket back = DataPacket::fromCborBytes(p.toCborBytes());
    // For the NaN case this, like sameValue() below, passes only if NaN counts as equal to itself,
    // which a plain double comparison would deny.
    EXPECT_EQ(back, p) << c.what;
    // Stops the test before the indexing below if a row was lost.
    ASSERT_EQ(back.rows.size(), 2);
    EXPECT_TRUE(zd::sameValue(back.rows[0][0], c.value)) << c.what;
    // An equal number in another type is not enough: an Integer field must come back with the
    // field's own meta type and not, say, as an int.
    EXPECT_EQ(back.rows[0][0].metaType(), zd::fieldMetaType(c.type)) << c.what;
    // Exports and null checks read isNull(), not only the value.
    EXPECT_FALSE(back.rows[0][0].isNull()) << c.what;
    EXPECT_FALSE(back.rows[1][0].isValid()) << c.what << ": null stays null";
}

// The cases sit where an encoding is likely to lose something: emptiness against null, the sign of
// zero, the ends of the 64-bit range, and 5e-324, the smallest positive double. Text and blobs
// with NUL bytes pass an explicit length, because a plain literal would be cut at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Data, DataPacketValue,
    ::testing::Values(
        ValueCase{FieldType::String, QVariant(QString()), "empty text is not null"},
        ValueCase{FieldType::String, QVariant(QString::fromUtf8("会员 张三")), "Chinese text"},
        ValueCase{FieldType::String, QVariant(QString::fromUtf8("a\0b", 3)), "text with a NUL"},
        ValueCase{FieldType::Memo, QVariant(QString(5000, QChar(0x4E2D))), "long memo"},
        ValueCase{FieldType::Integer, integer(0), "zero"},
        ValueCase{FieldType::Integer, integer(std::numeric_limits<qint64>::max()), "largest integer"},
        ValueCase{FieldType::Integer, integer(std::numeric_limits<qint64>::min()), "smallest integer"},
        ValueCase{FieldType::Float, QVariant(0.1), "0.1"},
        ValueCase{FieldType::Float, QVariant(-0.0), "negative zero"},
        ValueCase{FieldType::Float, QVariant(1e308), "huge"},
        ValueCase{FieldType::Float, QVariant(5e-324), "denormal"},
        ValueCase{FieldType::Float, QVariant(std::numeric_limits<double>::infinity()), "infinity"},
        ValueCase{FieldType::Float, QVariant(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        ValueCase{FieldType::Currency, rawMoney(std::numeric_limits<qint64>::max()), "most money"},
        ValueCase{FieldType::Currency, rawMoney(std::numeric_limits<qint64>::min()), "least money"},
        ValueCase{FieldType::Currency, rawMoney(-1), "one ten-thousandth below zero"},
        ValueCase{FieldType::Boolean, QVariant(true), "true"},
        ValueCase{FieldType::Boolean, QVariant(false), "false"},
        ValueCase{FieldType::Blob, QVariant(QByteArray("\0\x01\xff\0", 4)), "blob with NUL bytes"},
        ValueCase{FieldType::Blob, QVariant(QByteArray("")), "empty blob is not null"}));

// Pins the key names and value encodings themselves. A round trip alone would still pass if writer
// and reader changed together, while peers holding the old layout would stop understanding the
// packets.
TEST(DataPacketShape, IsTheMapPeersRead)
{
    DataPacket p;
    p.fields = {FieldDef{"S_ID", FieldType::String, 20}, FieldDef{"zje", FieldType::Currency, 0},
                FieldDef{"pic", FieldType::Blob, 0}};
    p.rows = {{QVariant(QStringLiteral("A1")), rawMoney(26750), QVariant(QByteArray("\0z", 2))}};
    const QCborMap map = p.toCbor().toMap();
    ASSERT_TRUE(map.value(QLatin1String("fields")).isArray());
    const QCborMap f0 = map.value(QLatin1String("fields")).toArray().at(0).toMap();
    EXPECT_EQ(f0.value(QLatin1String("name")).toString(), "S_ID");
    EXPECT_EQ(f0.value(QLatin1String("type")).toString(), "string");
    EXPECT_EQ(f0.value(QLatin1String("size")).toInteger(), 20);
    EXPECT_EQ(
        map.value(QLatin1String("fields")).toArray().at(1).toMap().value(QLatin1String("type")).toString(),
        "currency");
    const QCborArray row = map.value(QLatin1String("rows")).toArray().at(0).toArray();
    EXPECT_EQ(row.at(0).toString(), "A1");
    // The raw count has to be a CBOR integer. Written as the double 2.675 it would bring binary
    // rounding into money.
    EXPECT_TRUE(row.at(1).isInteger());
    EXPECT_EQ(row.at(1).toInteger(), 26750) << "money travels in ten-thousandths";
    EXPECT_TRUE(row.at(2).isByteArray());
    EXPECT_FALSE(map.contains(QLatin1String("changes"))) << "no log, no key";

    // The first list of the log names row 0 as inserted. The other two, for modified and deleted
    // rows, stay empty.
    p.changes = zd::ChangeLog{{0}, {}, {}};
    const QCborMap withLog = p.toCbor().toMap();
    ASSERT_TRUE(withLog.value(QLatin1String("changes")).isMap());
    EXPECT_EQ(withLog.value(QLatin1String("changes"))
                  .toMap()
                  .value(QLatin1String("inserted"))
                  .toArray()
                  .at(0)
                  .toInteger(),
              0);
    EXPECT_EQ(DataPacket::fromCbor(withLog), p);

    // Lookup ignores case, so "ZJE" finds the field defined as "zje", and an unknown name gives
    // -1.
    EXPECT_EQ(p.fieldIndex(u"ZJE"), 1);
    EXPECT_EQ(p.fieldIndex(u"nothing"), -1);
}

TEST(DataPacketShape, ReadsAPacketWrittenByHandWithoutSizes)
{
    // Leaves out what a peer may leave out: no "size" reads as 0 and no "changes" gives an empty
    // optional. The type name is matched without regard to case, so "Integer" is as good as
    // "integer".
    const QCborMap map{{QLatin1String("fields"), QCborArray{QCborMap{{QLatin1String("name"), "n"},
                                                                     {QLatin1String("type"), "Integer"}}}},
                       {QLatin1String("rows"), QCborArray{QCborArray{7}, QCborArray{nullptr}}}};
    const DataPacket p = DataPacket::fromCbor(map);
    ASSERT_EQ(p.fields.size(), 1);
    EXPECT_EQ(p.fields[0], (FieldDef{"n", FieldType::Integer, 0}));
    EXPECT_EQ(p.rows[0][0], integer(7));
    EXPECT_FALSE(p.rows[1][0].isValid());
    EXPECT_FALSE(p.changes.has_value());
}

// Builds a definition without a size, which is valid and reads as 0. Neither the name nor the type
// is checked here, so bad ones can be passed on purpose.
QCborMap field(const char* name, const char* type)
{
    return QCborMap{{QLatin1String("name"), name}, {QLatin1String("type"), type}};
}

QCborMap packet(const QCborArray& fields, const QCborArray& rows)
{
    return QCborMap{{QLatin1String("fields"), fields}, {QLatin1String("rows"), rows}};
}

// Takes the packet by value, so adding the log leaves the caller's map as it was.
QCborMap withChanges(QCborMap p, const QCborValue& changes)
{
    p.insert(QLatin1String("changes"), changes);
    return p;
}

struct BadCase
{
    const char* what;
    QCborValue value;
    // Without this check a case could pass because the packet was refused for some unrelated
    // reason.
    const char* mentions; // a piece of the message that points at the fault
};

TEST(DataPacketRefusal, EveryMalformedPacketThrowsAClearError)
{
    // Together with rows1 below this makes a valid packet, so in the change log cases the log is
    // the only thing wrong.
    const QCborArray one{field("a", "integer")};
    const QCborArray rows1{QCborArray{1}};
    // Wraps one value in an otherwise correct packet with a single field named v. That name is
    // what the expected messages quote, as in "'v' (integer)".
    const auto typed = [](const char* type, const QCborValue& v) {
        return packet(QCborArray{field("v", type)}, QCborArray{QCborArray{v}});
    };
    // Each case breaks one rule. "Id" and "ID" are duplicates because names are compared without
    // regard to case. A log position equal to the row count is already outside, hence "row 1 of
    // 1", and a row may not be listed as both inserted and modified. A default-constructed
    // QCborValue is undefined, which is refused although null is accepted. Numbers are not
    // converted between types: 1.0 is no integer, and 1 is no float or boolean.
    const std::vector<BadCase> cases = {
        {"not a map", QCborArray{}, "not a map"},
        {"no fields", QCborMap{{QLatin1String("rows"), QCborArray{}}}, "\"fields\""},
        {"fields not an array", QCborMap{{QLatin1String("fields"), 3}, {QLatin1String("rows"), QCborArray{}}},
         "\"fields\""},
        {"field not a map", packet(QCborArray{1}, {}), "field definition 0"},
        {"name not text",
         packet(QCborArray{QCborMap{{QLatin1String("name"), 1}, {QLatin1String("type"), "integer"}}}, {}),
         "name"},
        {"no type", packet(QCborArray{QCborMap{{QLatin1String("name"), "a"}}}, {}), "type"},
        {"unknown type", packet(QCborArray{field("a", "money")}, {}), "'money'"},
        {"negative size",
         packet(QCborArray{QCborMap{{QLatin1String("name"), "a"},
                                    {QLatin1String("type"), "string"},
                                    {QLatin1String("size"), -1}}},
                {}),
         "size"},
        {"size as text",
         packet(QCborArray{QCborMap{{QLatin1String("name"), "a"},
                                    {QLatin1String("type"), "string"},
                                    {QLatin1String("size"), "20"}}},
                {}),
         "size"},
        {"empty name", packet(QCborArray{field("", "integer")}, {}), "no name"},
        {"duplicate name", packet(QCborArray{field("Id", "integer"), field("ID", "string")}, {}),
         "duplicate"},
        {"no rows", QCborMap{{QLatin1String("fields"), one}}, "\"rows\""},
        {"rows not an array", QCborMap{{QLatin1String("fields"), one}, {QLatin1String("rows"), QCborMap{}}},
         "\"rows\""},
        {"row not an array", packet(one, QCborArray{5}), "row 0"},
        {"row too short", packet(one, QCborArray{QCborArray{}}), "row 0 has 0 values for 1 fields"},
        {"row too long", packet(one, QCborArray{QCborArray{1}, QCborArray{1, 2}}), "row 1 has 2 values"},
        {"text in integer", typed("integer", "1"), "'v' (integer)"},
        {"double in integer", typed("integer", 1.0), "'v' (integer)"},
        {"integer in float", typed("float", 1), "'v' (float)"},
        {"double in currency", typed("currency", 1.5), "'v' (currency)"},
        {"integer in boolean", typed("boolean", 1), "'v' (boolean)"},
        {"text in blob", typed("blob", "x"), "'v' (blob)"},
        {"bytes in string", typed("string", QByteArray("x")), "'v' (string)"},
        {"undefined value", typed("memo", QCborValue()), "undefined"},
        {"array as value", typed("string", QCborArray{}), "'v' (string)"},
        {"money beyond 64 bits",
         typed("currency", QCborValue::fromCbor(QByteArray::fromHex("1bffffffffffffffff"))),
         "'v' (currency)"},
        {"changes not a map", withChanges(packet(one, rows1), QCborArray{}), "\"changes\""},
        {"inserted not an array", withChanges(packet(one, rows1), QCborMap{{QLatin1String("inserted"), 0}}),
         "\"inserted\""},
        {"inserted out of range",
         withChanges(packet(one, rows1), QCborMap{{QLatin1String("inserted"), QCborArray{1}}}), "row 1 of 1"},
        {"inserted negative",
         withChanges(packet(one, rows1), QCborMap{{QLatin1String("inserted"), QCborArray{-1}}}),
         "row position"},
        {"inserted as text",
         withChanges(packet(one, rows1), QCborMap{{QLatin1String("inserted"), QCborArray{"0"}}}),
         "row position"},
        {"row named twice",
         withChanges(packet(one, rows1),
                     QCborMap{{QLatin1String("inserted"), QCborArray{0}},
                              {QLatin1String("modified"), QCborArray{QCborArray{0, QCborArray{2}}}}}),
         "twice"},
        {"modified not a pair",
         withChanges(packet(one, rows1), QCborMap{{QLatin1String("modified"), QCborArray{QCborArray{0}}}}),
         "pair"},
        {"modified original too wide",
         withChanges(packet(one, rows1),
                     QCborMap{{QLatin1String("modified"), QCborArray{QCborArray{0, QCborArray{1, 2}}}}}),
         "modified entry 0"},
        {"deleted row of the wrong type",
         withChanges(packet(one, rows1), QCborMap{{QLatin1String("deleted"), QCborArray{QCborArray{"x"}}}}),
         "deleted entry 0"},
    };
    for (const BadCase& c : cases) {
        try {
            DataPacket::fromCbor(c.value);
            // Reached only when nothing was thrown. ADD_FAILURE does not leave the loop, so one
            // accepted packet does not hide the cases after it.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const PacketError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos)
                << c.what << ": message was \"" << e.what() << '"';
        }
    }
}

TEST(DataPacketRefusal, BytesThatAreNotOnePacketAreRefused)
{
    DataPacket p;
    p.fields = {FieldDef{"a", FieldType::Integer, 0}};
    p.rows = {{integer(1)}};
    const QByteArray good = p.toCborBytes();
    // Tries empty input, bytes that are not CBOR, a packet one byte short, a packet with one byte
    // too many, and a complete item that has neither fields nor rows.
    for (const QByteArray& bad : {QByteArray(), QByteArray("\xff\xff\xff", 3), good.left(good.size() - 1),
                                  good + QByteArray(1, '\0'), QByteArray::fromHex("a0")})
        EXPECT_THROW(DataPacket::fromCborBytes(bad), PacketError) << bad.toHex().toStdString();
    // Shows that the unchanged bytes are readable, so the refusals above come from the damage done
    // to them.
    EXPECT_EQ(DataPacket::fromCborBytes(good), p);
}

TEST(DataPacketValidation, CodeBuiltPacketsMustHoldStoredTypes)
{
    DataPacket p;
    p.fields = {FieldDef{"n", FieldType::Integer, 0}, FieldDef{"m", FieldType::Currency, 0}};
    // The number would fit, but an int is not the qint64 an Integer field stores, so validation
    // must refuse it. toCbor() has to refuse it too, or a packet could be sent whose cells have
    // the wrong type.
    p.rows = {{QVariant(int(1)), rawMoney(1)}};
    EXPECT_THROW(p.validate(), PacketError);
    EXPECT_THROW(p.toCbor(), PacketError);
    // Converts the value to the type the field stores, and after this the same packet passes.
    p.rows[0][0] = DataPacket::storedValue(FieldType::Integer, QVariant(int(1)));
    EXPECT_NO_THROW(p.validate());
    EXPECT_EQ(p.rows[0][0], integer(1));
    EXPECT_EQ(p.rows[0][0].metaType(), QMetaType::fromType<qint64>());

    EXPECT_EQ(DataPacket::storedValue(FieldType::Float, QVariant(int(2))).metaType(),
              QMetaType::fromType<double>());
    // Conversion may widen but must not lose or guess: 1.5 is not cut to 1, a double is not taken
    // as money even when four decimals would hold it, an unsigned value above the qint64 range
    // does not wrap, and a number is not turned into text.
    EXPECT_THROW(DataPacket::storedValue(FieldType::Integer, QVariant(1.5)), PacketError);
    EXPECT_THROW(DataPacket::storedValue(FieldType::Currency, QVariant(1.5)), PacketError);
    EXPECT_THROW(
        DataPacket::storedValue(FieldType::Integer, QVariant(std::numeric_limits<qulonglong>::max())),
        PacketError);
    EXPECT_THROW(DataPacket::storedValue(FieldType::String, QVariant(1)), PacketError);

    // The original values have the right count and types, so the position is the only fault: entry
    // 3 in a packet with one row.
    p.changes = zd::ChangeLog{{}, {zd::ModifiedRow{3, {integer(1), rawMoney(1)}}}, {}};
    EXPECT_THROW(p.validate(), PacketError) << "a modified entry past the rows";
}

} // namespace

namespace {

// What the value-tree reading makes of the bytes: the packet, or the refusal's text.
std::pair<std::optional<DataPacket>, std::string> readThroughValue(const QByteArray& bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    // Bytes that do not parse count as a refusal, just like a PacketError, because callers only
    // ask whether there is a packet.
    if (error.error != QCborError::NoError)
        return {std::nullopt, "not CBOR"};
    try {
        return {DataPacket::fromCbor(value), {}};
    } catch (const PacketError& e) {
        return {std::nullopt, e.what()};
    }
}

// Reading the bytes in place gives what reading the value tree gives: the packet, or a refusal.
void expectAgreesWithTheValueTree(const QByteArray& bytes)
{
    // The reference result comes first: either want holds a packet, or refusal says why there is
    // none.
    const auto [want, refusal] = readThroughValue(bytes);
    try {
        const DataPacket got = DataPacket::fromCborBytes(bytes);
        // Must stop here when the reference has no packet, since the next line dereferences it. An
        // ASSERT can only be used in a function returning void, and it leaves just this helper,
        // not the calling test.
        ASSERT_TRUE(want) << "accepted what the value tree refuses: " << refusal;
        EXPECT_EQ(got, *want);
    } catch (const PacketError& e) {
        // Only the fact of refusal has to match. The two readers may word their messages
        // differently.
        EXPECT_FALSE(want) << "refused: " << e.what();
    }
}

} // namespace

// Bytes are read in place only in their plain forms; every other form, valid or not, gives what
// reading the value tree gives.
TEST(DataPacketBytes, InPlaceReadingAgreesWithTheValueTree)
{
    // One field of that type and one row whose only value is given as its bytes.
    const auto one = [](const char* type, const char* valueHex) {
        // The value's type varies with the case, while name and size stay fixed, so a difference
        // between the readers can only come from the type and the value bytes.
        const QCborMap def{{QLatin1String("name"), QLatin1String("a")},
                           {QLatin1String("type"), QLatin1String(type)},
                           {QLatin1String("size"), 0}};
        // Encodes the packet with null as its only value. Rows are the last entry of the map and
        // arrays here carry their length up front, so the final byte of the encoding is that null.
        // Cutting off one byte and appending the given hex swaps in any encoding of a value,
        // including broken ones that QCborValue could not be made to write.
        const QByteArray withNull =
            QCborValue(QCborMap{{QLatin1String("fields"), QCborArray{def}},
                                {QLatin1String("rows"), QCborArray{QCborArray{QCborValue(nullptr)}}}})
                .toCbor();
        return withNull.left(withNull.size() - 1) + QByteArray::fromHex(valueHex);
    };
    // For most types this mixes the plain form with others of the same kind: floats of three
    // widths, an integer in a longer head than needed, a tagged one, and text sent in pieces. The
    // expected outcome is not listed, because the value tree decides it.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"plain text", one("memo", "63616263")},
        {"Chinese text", one("string", "66e4bc9ae59198")},
        {"text with a byte order mark", one("memo", "64efbbbf41")},
        {"text not in UTF-8", one("memo", "6241c3")},
        {"encoded surrogate", one("memo", "63eda080")},
        {"null", one("memo", "f6")},
        {"undefined", one("memo", "f7")},
        {"integer for text", one("memo", "01")},
        {"indefinite text", one("memo", "7f6161ff")},
        {"float in eight bytes", one("float", "fb3ff8000000000000")},
        {"float in four bytes", one("float", "fa3fc00000")},
        {"float in two bytes", one("float", "f93e00")},
        {"integer for a float", one("float", "02")},
        {"largest integer", one("integer", "1b7fffffffffffffff")},
        {"integer past 64 bits signed", one("integer", "1bffffffffffffffff")},
        {"smallest integer", one("integer", "3b7fffffffffffffff")},
        {"integer in a longer head", one("integer", "1900ff")},
        {"tagged integer", one("integer", "c101")},
        {"money", one("currency", "3a000f423f")},
        {"boolean", one("boolean", "f5")},
        {"blob", one("blob", "4200ff")},
        {"text for a blob", one("blob", "6141")},
    };
    for (const auto& c : cases) {
        // Failures are reported at lines inside the helper, so the trace is what tells which case
        // was running.
        SCOPED_TRACE(c.what);
        expectAgreesWithTheValueTree(c.bytes);
    }
}

// A packet large enough to be read in parts gives back every row in its place; a value that the
// in-place reading does not take, in any part, gives what the value tree gives.
TEST(DataPacketBytes, LargePacketsReadInPartsKeepEveryRow)
{
    // Large enough to be read in parts; a much smaller number could leave the packet to be read in
    // one go and this test without a purpose.
    constexpr int kRows = 70000;
    DataPacket p;
    p.fields = {FieldDef{"T", FieldType::String, 20}, FieldDef{"N", FieldType::Integer, 0},
                FieldDef{"F", FieldType::Float, 0}, FieldDef{"M", FieldType::Currency, 0},
                FieldDef{"B", FieldType::Boolean, 0}};
    // The cells depend on the row number, so a row lost, repeated or moved where two parts meet
    // makes the packets differ. Each eleventh text is null, which varies the row length, and i /
    // 4.0 is exact in binary.
    for (int i = 0; i < kRows; ++i)
        p.rows.append({i % 11 == 0 ? QVariant() : QVariant(QStringLiteral("会员%1").arg(i)),
                       QVariant(qint64(i)), QVariant(i / 4.0), rawMoney(i * 100), QVariant(i % 2 == 0)});
    const QByteArray bytes = p.toCborBytes();
    EXPECT_EQ(DataPacket::fromCborBytes(bytes), p);

    // "会员" then the row number: the row's text in the bytes, its last byte made a broken one.
    for (int row : {1, kRows / 3 + 1, kRows / 2 + 1, kRows - 1}) {
        // None of the chosen rows is a multiple of 11, whose text is null, so the search below has
        // something to find. They lie near the start, past a third, past the half and at the very
        // end, to put the damage in different parts.
        SCOPED_TRACE(row);
        const QByteArray text = QStringLiteral("会员%1").arg(row).toUtf8();
        QByteArray bad = bytes;
        // CBOR writes short text as one byte of 0x60 plus its length, then the text. Each of the
        // two Chinese characters takes three bytes in UTF-8, so row 1 has 7 bytes and a head of
        // 0x67. Including the head keeps the text of row 1 from matching the beginning of row
        // 10's, whose head is 0x68.
        const qsizetype at = bad.indexOf(char(0x60 + text.size()) + text);
        ASSERT_GE(at, 0);
        // The index points at the head byte, so adding the length lands on the last byte of the
        // text. 0xc3 opens a two-byte UTF-8 sequence that now has no second byte. The length is
        // unchanged, so the CBOR structure stays intact and only this text is invalid.
        bad[at + text.size()] = char(0xc3);
        expectAgreesWithTheValueTree(bad);
    }
}

namespace {

// A packet of rows whose blobs each hold the bytes of a few rows of the packet's own shape: a
// reader that guesses where a part starts finds rows inside a value.
QByteArray packetHidingRowsInBlobs(int rows, DataPacket* packet)
{
    // Has the same fields as the packet it will be hidden in, so its encoded rows look exactly
    // like real rows of the outer packet.
    DataPacket hidden;
    hidden.fields = {FieldDef{"B", FieldType::Blob, 0}, FieldDef{"N", FieldType::Integer, 0}};
    for (int i = 0; i < 6; ++i)
        hidden.rows.append({QVariant(QByteArray()), QVariant(qint64(i))});
    // The offset skips the four letters of the key and one byte of array head. One byte is enough
    // only while there are fewer than 24 hidden rows, because a larger count would take further
    // bytes. The search also relies on no field name containing "rows".
    const QByteArray encoded = hidden.toCborBytes();
    // Just the rows: after the array head of "rows" and its six rows' count.
    const QByteArray inner = encoded.sliced(encoded.indexOf(QByteArray("rows")) + 5);
    // Fills the caller's packet, which should arrive without rows, and returns its encoding, so
    // the caller has both the bytes and the expected result.
    packet->fields = hidden.fields;
    for (int i = 0; i < rows; ++i)
        packet->rows.append({QVariant(inner), QVariant(qint64(i))});
    return packet->toCborBytes();
}

} // namespace

// Where parts of a large packet are guessed wrongly, or its row count does not match its rows,
// the reading still gives what the value tree gives.
TEST(DataPacketBytes, PartsGuessedWronglyAreReadAgain)
{
    constexpr int kRows = 70000;
    DataPacket p;
    const QByteArray bytes = packetHidingRowsInBlobs(kRows, &p);
    EXPECT_EQ(DataPacket::fromCborBytes(bytes), p) << "rows inside blobs";

    // The "rows" array's count in its four-byte head.
    const qsizetype countAt = bytes.indexOf(QByteArray("rows")) + 5;
    // Marks an array whose count takes four bytes. CBOR uses that form above 65535, so kRows has
    // to stay above it for the patching below to hit the right bytes.
    ASSERT_EQ(uchar(bytes[countAt - 1]), 0x9a);
    // Writes the count with its highest byte first, as CBOR requires: 70001 becomes 00 01 11 71.
    // It works on a copy, so each call starts from the intact packet.
    const auto withCount = [&](quint32 count) {
        QByteArray changed = bytes;
        for (int k = 0; k < 4; ++k)
            changed[countAt + k] = char(count >> (24 - 8 * k));
        return changed;
    };
    SCOPED_TRACE("a row more than the count");
    // The count now promises one row more than the bytes contain, so the array runs out of input.
    expectAgreesWithTheValueTree(withCount(kRows + 1));
    // Here the array ends one row early and the last row is left over after the packet. The
    // refusal is required outright instead of being compared with the value tree.
    EXPECT_THROW(DataPacket::fromCborBytes(withCount(kRows - 1)), PacketError) << "a row past the count";
}

// Definitions seen before are taken as read then; packets read one after another each keep
// their own definitions and rows, and refused definitions stay refused.
TEST(DataPacketBytes, DefinitionsReadBeforeGiveTheSamePackets)
{
    // Varies only the second field and the values, so the definitions of different packets are
    // near matches. The second value follows the field's type, as toCborBytes() would refuse the
    // packet otherwise.
    const auto make = [](const char* secondName, FieldType secondType, qint64 value) {
        DataPacket p;
        p.fields = {FieldDef{"Id", FieldType::Integer, 0}, FieldDef{secondName, secondType, 8}};
        p.rows = {{integer(value), secondType == FieldType::Integer ? integer(value) : QVariant("x")}};
        return p;
    };
    // Neighbouring cases differ in just one respect: the row value, the type, or the case of the
    // name. The fifth returns to the first definitions after others have come between. Each packet
    // has its own number, so rows carried over from another packet would show.
    const DataPacket cases[] = {
        make("Name", FieldType::String, 1), make("Name", FieldType::String, 2),
        make("Name", FieldType::Memo, 3),   make("NAME", FieldType::String, 4),
        make("Name", FieldType::String, 5), make("Count", FieldType::Integer, 6),
    };
    // By the second round each of these definitions has been read at least once, so both the first
    // reading and the repeated one are checked.
    for (int round = 0; round < 2; ++round) {
        for (const DataPacket& p : cases)
            EXPECT_EQ(DataPacket::fromCborBytes(p.toCborBytes()), p) << p.fields[1].name.toStdString();
        // The same names twice: toCbor() refuses to write it, so it is written by hand.
        const QCborMap def{{QLatin1String("name"), QLatin1String("Id")},
                           {QLatin1String("type"), QLatin1String("integer")}};
        const QByteArray twice = QCborValue(QCborMap{{QLatin1String("fields"), QCborArray{def, def}},
                                                     {QLatin1String("rows"), QCborArray{}}})
                                     .toCbor();
        // Asked in both rounds, so that having met these definitions once does not let them
        // through the second time.
        EXPECT_THROW(DataPacket::fromCborBytes(twice), PacketError) << "round " << round;
    }
}
