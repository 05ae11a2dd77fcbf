/*
 * Checks how PacketReader turns the fields of a CBOR packet into typed values, and the Refusal it
 * throws when it can't. The first test runs a table of reads over one sample row, each expecting
 * either a value or a piece of the refusal text. The second covers the checks on row count,
 * required fields and packet shape, some of which happen in the constructor. Nothing here needs a
 * server.
 */
#include "server/methods/PacketReader.h"
#include "server/methods/Refusal.h"
#include "tests/server/methods/TestValues.h"

#include <QCborMap>
#include <gtest/gtest.h>

#include <functional>

using namespace zd::server;
using zd::Currency;
using zd::DataPacket;
using zd::FieldType;

namespace {

// One row with a value of every kind the client sends, and the field names in odd case.
QCborValue samplePacket(int rows = 1)
{
    // All rows are copies of the same values, and 0 rows gives a packet that has its fields but no
    // data, which the row count checks use.
    DataPacket p;
    p.fields = {
        {"Code", FieldType::String, 20}, {"Name", FieldType::String, 20},  {"Count", FieldType::Integer, 0},
        {"Whole", FieldType::Float, 0},  {"Half", FieldType::Float, 0},    {"Money", FieldType::Currency, 0},
        {"Flag", FieldType::Boolean, 0}, {"Empty", FieldType::String, 20}, {"Huge", FieldType::Integer, 0},
        {"Word", FieldType::String, 10}, {"Photo", FieldType::Blob, 0}};
    // The values follow the order of the fields above. Several sit at an edge: text that is a
    // number, a whole and a fractional float, 1 << 40 which does not fit in 32 bits, and a flag
    // word with blanks around it. The raw currency 123456 means 12.3456.
    for (int i = 0; i < rows; ++i)
        p.rows.append({QString("12"), u8("张三"), qint64(7), 2.0, 2.5,
                       QVariant::fromValue(Currency::fromRaw(123456)), true, QVariant(), qint64(1) << 40,
                       QString(" TRUE "), QByteArray("\x89PNG")});
    return p.toCbor();
}

// A null refusal means the read must succeed and give want; otherwise want is ignored and the read
// must throw.
struct ReadCase
{
    const char* what;
    // Results are passed as QVariant so that reads of different types fit in one table; Currency
    // has to be wrapped with fromValue.
    std::function<QVariant(const PacketReader&)> read;
    QVariant want;       // when the read succeeds
    const char* refusal; // part of the refusal's text when it does not
};

TEST(server_PacketReader, ReadsFieldsByNameAsTheClientsDatasetsDo)
{
    // The second argument is the label that starts each refusal text, which is how a user can tell
    // which packet was wrong.
    const PacketReader r(samplePacket(), u8("会员"));
    // Field names are matched without regard to case, and row 0 is called 第1行 in messages.
    // Conversions succeed only when nothing is lost: as an integer, "12" gives 12 and 2.0 gives 2,
    // while 2.5 and 1 << 40 are refused. A null reads as empty text, 0 or false. As a flag, 7 and
    // " TRUE " are true, but the text "12" is refused.
    const ReadCase cases[] = {
        {"text of text", [](auto& p) { return p.text(0, "code"); }, QString("12"), nullptr},
        {"text of a number", [](auto& p) { return p.text(0, "COUNT"); }, QString("7"), nullptr},
        {"text of money", [](auto& p) { return p.text(0, "Money"); }, QString("12.3456"), nullptr},
        {"text of a flag", [](auto& p) { return p.text(0, "Flag"); }, QString("True"), nullptr},
        {"text of null", [](auto& p) { return p.text(0, "Empty"); }, QString(), nullptr},
        {"text of bytes", [](auto& p) { return p.text(0, "Photo"); }, {}, "第1行的字段Photo不是文本"},
        {"integer", [](auto& p) { return p.integer(0, "count"); }, 7, nullptr},
        {"integer of text", [](auto& p) { return p.integer(0, "Code"); }, 12, nullptr},
        {"integer of a whole float", [](auto& p) { return p.integer(0, "Whole"); }, 2, nullptr},
        {"integer of a fraction", [](auto& p) { return p.integer(0, "Half"); }, {}, "字段Half不是整数"},
        {"integer of a name", [](auto& p) { return p.integer(0, "Name"); }, {}, "字段Name不是整数"},
        {"integer out of range", [](auto& p) { return p.integer(0, "Huge"); }, {}, "字段Huge不是整数"},
        {"integer of null", [](auto& p) { return p.integer(0, "Empty"); }, 0, nullptr},
        {"money", [](auto& p) { return QVariant::fromValue(p.currency(0, "Money")); },
         QVariant::fromValue(Currency::fromRaw(123456)), nullptr},
        {"money of a count", [](auto& p) { return QVariant::fromValue(p.currency(0, "Count")); },
         QVariant::fromValue(Currency(7)), nullptr},
        {"money of text", [](auto& p) { return QVariant::fromValue(p.currency(0, "Code")); },
         QVariant::fromValue(Currency(12)), nullptr},
        {"money of a float", [](auto& p) { return QVariant::fromValue(p.currency(0, "Half")); },
         QVariant::fromValue(Currency::fromRaw(25000)), nullptr},
        {"money of a name",
         [](auto& p) { return QVariant::fromValue(p.currency(0, "Name")); },
         {},
         "字段Name不是金额"},
        {"number", [](auto& p) { return p.number(0, "Half"); }, 2.5, nullptr},
        {"number of money", [](auto& p) { return p.number(0, "Money"); }, 12.3456, nullptr},
        {"flag", [](auto& p) { return p.boolean(0, "Flag"); }, true, nullptr},
        {"flag of a count", [](auto& p) { return p.boolean(0, "Count"); }, true, nullptr},
        {"flag of text", [](auto& p) { return p.boolean(0, "Word"); }, true, nullptr},
        {"flag of a code", [](auto& p) { return p.boolean(0, "Code"); }, {}, "字段Code不是逻辑值"},
        {"flag of null", [](auto& p) { return p.boolean(0, "Empty"); }, false, nullptr},
        {"bytes", [](auto& p) { return p.blob(0, "photo"); }, QByteArray("\x89PNG"), nullptr},
        {"bytes of text", [](auto& p) { return p.blob(0, "Code"); }, {}, "字段Code不是二进制数据"},
        {"null", [](auto& p) { return p.isNull(0, "empty"); }, true, nullptr},
        {"not null", [](auto& p) { return p.isNull(0, "Code"); }, false, nullptr},
        {"missing field", [](auto& p) { return p.text(0, "Member_ID"); }, {}, "会员数据缺少字段Member_ID！"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const QVariant got = c.read(r);
            // Reaching this line means nothing was thrown, so a case that expects a refusal fails
            // here and prints the value that was read.
            EXPECT_EQ(c.refusal, nullptr) << "read " << got.toString().toStdString();
            EXPECT_EQ(got, c.want);
        } catch (const Refusal& e) {
            // This must be fatal, because the checks below build a string from c.refusal.
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_TRUE(e.text().startsWith(u8("会员数据"))) << e.what();
            EXPECT_TRUE(e.text().contains(u8(c.refusal))) << e.what();
            EXPECT_EQ(e.code(), zd::ResultCode::Refused);
        }
    }
}

TEST(server_PacketReader, ChecksTheShapeBeforeAnythingIsRead)
{
    // Returns the refusal text, or "(none)" when the call went through. Other exceptions are not
    // caught and fail the test.
    const auto refusal = [](const std::function<void()>& f) -> QString {
        try {
            f();
        } catch (const Refusal& e) {
            return e.text();
        }
        return QStringLiteral("(none)");
    };
    // One expected row is worded 一行, while other counts are given as digits, as in the check for 2
    // rows below.
    EXPECT_EQ(refusal([] { PacketReader(samplePacket(2), u8("操作员")).requireRows(1); }),
              u8("操作员数据应为一行，收到2行！"));
    EXPECT_EQ(refusal([] { PacketReader(samplePacket(0), u8("操作员")).requireRows(1); }),
              u8("操作员数据应为一行，收到0行！"));
    EXPECT_EQ(refusal([] { PacketReader(samplePacket(3), u8("明细")).requireRows(2); }),
              u8("明细数据应为2行，收到3行！"));
    // Both zt and id are missing from the sample. Only zt is named, so the check stops at the
    // first missing field in the order given.
    EXPECT_EQ(refusal([] {
                  PacketReader(samplePacket(), u8("操作员")).requireFields({"code", "zt", "id"});
              }),
              u8("操作员数据缺少字段zt！"));
    EXPECT_EQ(refusal([] {
                  PacketReader(samplePacket(), u8("操作员")).requireFields({"CODE", "flag"});
              }),
              QStringLiteral("(none)"));
    // A text, a map whose rows entry is a number, and a null. Constructing the reader is enough to
    // be refused, so later code never holds a reader over an unreadable packet. Only the start of
    // the text is compared, as the reason follows the colon.
    for (const QCborValue& bad :
         {QCborValue(u8("Eve")), QCborValue(QCborMap{{QStringLiteral("rows"), 1}}), QCborValue(nullptr)}) {
        const QString text = refusal([&] { PacketReader(bad, u8("操作员")); });
        EXPECT_TRUE(text.startsWith(u8("操作员数据无法读取："))) << text.toStdString();
    }
    // Row numbers start at 0, so with two rows index 1 is the last. Index 2 must throw
    // std::logic_error, the standard type for a mistake in the calling code, not for bad client
    // data.
    const PacketReader r(samplePacket(2), u8("会员"));
    EXPECT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.integer(1, "Count"), 7);
    EXPECT_THROW(r.integer(2, "Count"), std::logic_error);
}

} // namespace
