/*
 * Table-driven checks of how values are converted on the way into a field and on the way out of
 * it. One table sends inputs through fromVariant and compares both the value and its meta type; a
 * second lists inputs that must throw a DataSetError mentioning the field. Two plain tests then
 * read stored values back as other types, including null. Each case builds its field with def, so
 * all of them share one field name.
 */
#include "platform/data/Field.h"
#include "tests/platform/data/DataTestValues.h"

#include <QDate>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

using zd::Currency;
using zd::FieldDef;
using zd::FieldType;
namespace conv = zd::fieldconv;

namespace {

// Only String gets a size, 20 here; the other types get 0. The name is also what the refusal test
// looks for in the error text, so the two must change together.
FieldDef def(FieldType type)
{
    return FieldDef{QStringLiteral("zje"), type, type == FieldType::String ? 20 : 0};
}

// A stored value must have exactly the type its field holds, whatever type came in.
void expectStored(FieldType type, const QVariant& got, const QVariant& expected, const std::string& what)
{
    EXPECT_TRUE(zd::sameValue(got, expected))
        << what << ": got " << got.typeName() << ' ' << got.toString().toStdString();
    // A null result has no meta type to compare, so sameValue alone decides those cases.
    if (got.isValid()) {
        EXPECT_EQ(got.metaType(), zd::fieldMetaType(type)) << what;
    }
}

struct StoreCase
{
    FieldType type;
    QVariant input; // stored through fromVariant, which picks the setter by type
    // An invalid QVariant here means the field must end up null.
    QVariant expected;
    const char* what;
};

// GoogleTest finds this overload through the namespace of StoreCase and uses it to show the
// parameter, so it has to stay beside the struct.
void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.what;
}

class DataFieldStore : public ::testing::TestWithParam<StoreCase>
{
};

TEST_P(DataFieldStore, ConvertsIntoTheFieldsOwnType)
{
    const StoreCase& c = GetParam();
    expectStored(c.type, conv::fromVariant(def(c.type), c.input), c.expected, c.what);
}

// Money is held in ten-thousandths, so raw 25000 is 2.5 and rounds to 3, while raw -24999 is
// -2.4999 and rounds to -2. Blank text becomes null for Integer and Currency, yet a String field
// keeps it as an empty string, which is a different value from null.
INSTANTIATE_TEST_SUITE_P(
    Data, DataFieldStore,
    ::testing::Values(
        StoreCase{FieldType::Integer, QStringLiteral("42"), integer(42), "text into integer"},
        StoreCase{FieldType::Integer, QStringLiteral(" -7 "), integer(-7), "spaced negative text"},
        StoreCase{FieldType::Integer, QStringLiteral("+5"), integer(5), "plus sign"},
        StoreCase{FieldType::Integer, QStringLiteral(""), QVariant(), "empty text is null"},
        StoreCase{FieldType::Integer, QVariant(int(5)), integer(5), "int"},
        StoreCase{FieldType::Integer, QVariant(2.5), integer(3), "double rounds half away"},
        StoreCase{FieldType::Integer, QVariant(-2.5), integer(-3), "negative double rounds half away"},
        StoreCase{FieldType::Integer, rawMoney(25000), integer(3), "money rounds half away"},
        StoreCase{FieldType::Integer, rawMoney(-24999), integer(-2), "money below the half"},
        StoreCase{FieldType::Integer, QVariant(true), integer(1), "boolean"},
        StoreCase{FieldType::Float, QStringLiteral("1.5"), QVariant(1.5), "text into float"},
        StoreCase{FieldType::Float, QStringLiteral("1e3"), QVariant(1000.0), "exponent text into float"},
        StoreCase{FieldType::Float, QVariant(int(2)), QVariant(2.0), "int into float"},
        StoreCase{FieldType::Float, rawMoney(26750), QVariant(2.675), "money into float"},
        StoreCase{FieldType::Currency, QStringLiteral("2.675"), rawMoney(26750), "text into money"},
        StoreCase{FieldType::Currency, QVariant(2.675), rawMoney(26750), "double into money"},
        StoreCase{FieldType::Currency, integer(5), rawMoney(50000), "integer into money"},
        StoreCase{FieldType::Currency, QStringLiteral("  "), QVariant(), "blank text into money is null"},
        StoreCase{FieldType::Boolean, QStringLiteral("TRUE"), QVariant(true), "text true"},
        StoreCase{FieldType::Boolean, QStringLiteral("0"), QVariant(false), "text 0"},
        StoreCase{FieldType::Boolean, integer(7), QVariant(true), "non-zero integer"},
        StoreCase{FieldType::String, integer(-12), QVariant(QStringLiteral("-12")), "integer into text"},
        StoreCase{FieldType::String, QVariant(0.1), QVariant(QStringLiteral("0.1")), "double into text"},
        StoreCase{FieldType::String, rawMoney(125000), QVariant(QStringLiteral("12.5")), "money into text"},
        StoreCase{FieldType::String, QVariant(false), QVariant(QStringLiteral("False")), "boolean into text"},
        StoreCase{FieldType::String, QStringLiteral(""), QVariant(QStringLiteral("")),
                  "empty text stays text"},
        StoreCase{FieldType::Memo, QByteArray("\xe4\xb8\xad"), QVariant(QString::fromUtf8("\xe4\xb8\xad")),
                  "UTF-8 bytes into memo"},
        StoreCase{FieldType::Blob, QByteArray("a\0b", 3), QVariant(QByteArray("a\0b", 3)), "bytes into blob"},
        StoreCase{FieldType::Blob, QString::fromUtf8("\xe4\xb8\xad"), QVariant(QByteArray("\xe4\xb8\xad")),
                  "text into blob as UTF-8"},
        StoreCase{FieldType::Float, QVariant(), QVariant(), "null stays null"}));

// Inputs that fromVariant must reject by throwing, rather than storing null or a clipped number.
struct RefuseCase
{
    FieldType type;
    QVariant input;
    const char* what;
};

void PrintTo(const RefuseCase& c, std::ostream* os)
{
    *os << c.what;
}

class DataFieldStoreRefused : public ::testing::TestWithParam<RefuseCase>
{
};

TEST_P(DataFieldStoreRefused, ThrowsAClearErrorNamingTheField)
{
    const RefuseCase& c = GetParam();
    // A plain try block is used instead of EXPECT_THROW because the message is checked as well as
    // the type.
    try {
        conv::fromVariant(def(c.type), c.input);
        // Reached only when nothing was thrown; FAIL also leaves the test body.
        FAIL() << c.what << ": no error";
    } catch (const zd::DataSetError& e) {
        // The quotes belong to the searched text, so the message has to quote the field name.
        EXPECT_NE(std::string(e.what()).find("'zje'"), std::string::npos) << c.what << ": " << e.what();
    }
}

// The limits differ by type: the largest qint64 fits an Integer field but not a Currency field,
// where each unit takes 10000 raw steps. Bytes are refused for Integer even when they spell a
// number, although the same characters as a QString are accepted.
INSTANTIATE_TEST_SUITE_P(
    Data, DataFieldStoreRefused,
    ::testing::Values(
        RefuseCase{FieldType::Integer, QStringLiteral("4.2"), "decimal text into integer"},
        RefuseCase{FieldType::Integer, QStringLiteral("12a"), "garbage into integer"},
        RefuseCase{FieldType::Integer, QStringLiteral("99999999999999999999"), "too big for integer"},
        RefuseCase{FieldType::Integer, QVariant(1e30), "double too big for integer"},
        RefuseCase{FieldType::Integer, QVariant(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        RefuseCase{FieldType::Integer, QVariant(std::numeric_limits<qulonglong>::max()), "huge unsigned"},
        RefuseCase{FieldType::Float, QStringLiteral("1,5"), "comma decimal into float"},
        RefuseCase{FieldType::Float, QStringLiteral("inf"), "infinity text"},
        RefuseCase{FieldType::Currency, QStringLiteral("abc"), "garbage into money"},
        RefuseCase{FieldType::Currency, QStringLiteral("1,5"), "comma decimal into money"},
        RefuseCase{FieldType::Currency, QVariant(1e20), "double too big for money"},
        RefuseCase{FieldType::Currency, integer(std::numeric_limits<qint64>::max()), "integer too big"},
        RefuseCase{FieldType::Boolean, QStringLiteral("yes"), "unknown boolean text"},
        RefuseCase{FieldType::Blob, integer(1), "integer into blob"},
        RefuseCase{FieldType::Integer, QByteArray("1"), "bytes into integer"},
        RefuseCase{FieldType::Integer, QVariant(QDate(2024, 1, 1)), "unsupported type"}));

// Each block takes one stored type and reads it through several of the conversion functions. The
// rounding and parsing rules have to match those used when storing.
TEST(DataFieldRead, ReadsEachTypeAsTheOthers)
{
    const FieldDef f = def(FieldType::Float);
    EXPECT_EQ(conv::toString(f, QVariant(0.1)).toStdString(), "0.1");
    EXPECT_EQ(conv::toString(f, QVariant(1e20)).toStdString(), "1e+20");
    EXPECT_EQ(conv::toInteger(f, QVariant(2.5)), 3);
    // Out of range must throw here too, not wrap or saturate.
    EXPECT_THROW(conv::toInteger(f, QVariant(1e30)), zd::DataSetError);
    // 2.675 has no exact binary form, but the result still has to be exactly 26750
    // ten-thousandths.
    EXPECT_EQ(conv::toCurrency(f, QVariant(2.675)).raw(), 26750);

    const FieldDef m = def(FieldType::Currency);
    // Raw -1 is the smallest negative amount, so the sign and all four decimals must show.
    EXPECT_EQ(conv::toString(m, rawMoney(-1)).toStdString(), "-0.0001");
    EXPECT_EQ(conv::toInteger(m, rawMoney(-25000)), -3);
    EXPECT_DOUBLE_EQ(conv::toFloat(m, rawMoney(26750)), 2.675);
    // Raw 1 is 0.0001, which would round to the integer 0. Truth must therefore be taken from the
    // raw amount, not from the rounded one.
    EXPECT_TRUE(conv::toBoolean(m, rawMoney(1)));

    const FieldDef s = def(FieldType::String);
    EXPECT_EQ(conv::toInteger(s, QStringLiteral(" 12 ")), 12);
    EXPECT_THROW(conv::toInteger(s, QStringLiteral("12x")), zd::DataSetError);
    EXPECT_EQ(conv::toCurrency(s, QStringLiteral("2.675")).raw(), 26750);
    EXPECT_THROW(conv::toCurrency(s, QStringLiteral("2,675")), zd::DataSetError);
    EXPECT_TRUE(conv::toBoolean(s, QStringLiteral("True")));

    const FieldDef b = def(FieldType::Boolean);
    EXPECT_EQ(conv::toString(b, QVariant(true)).toStdString(), "True");
    EXPECT_EQ(conv::toInteger(b, QVariant(true)), 1);

    const FieldDef blob = def(FieldType::Blob);
    // The explicit length keeps the leading zero byte; without it the array would end before the
    // first character.
    EXPECT_EQ(conv::toBytes(blob, QVariant(QByteArray("\0x", 2))), QByteArray("\0x", 2));
    // Blob content is not parsed as a number, even when its bytes are a digit.
    EXPECT_THROW(conv::toInteger(blob, QVariant(QByteArray("1"))), zd::DataSetError);
}

// Null has to be handled before the type is looked at: reading a non-null Blob as an integer
// throws, but a null one must give 0.
TEST(DataFieldRead, NullReadsAsEmptyOrZeroForEveryType)
{
    // The types are listed by hand, so a new field type is covered only once it is added here.
    for (FieldType t : {FieldType::String, FieldType::Memo, FieldType::Integer, FieldType::Float,
                        FieldType::Currency, FieldType::Boolean, FieldType::Blob}) {
        const FieldDef f = def(t);
        // QString compares null and empty as equal, so this accepts either.
        EXPECT_EQ(conv::toString(f, QVariant()), QString()) << zd::fieldTypeName(t).toStdString();
        EXPECT_EQ(conv::toInteger(f, QVariant()), 0) << zd::fieldTypeName(t).toStdString();
        EXPECT_EQ(conv::toFloat(f, QVariant()), 0.0) << zd::fieldTypeName(t).toStdString();
        EXPECT_TRUE(conv::toCurrency(f, QVariant()).isZero()) << zd::fieldTypeName(t).toStdString();
        EXPECT_FALSE(conv::toBoolean(f, QVariant())) << zd::fieldTypeName(t).toStdString();
        EXPECT_TRUE(conv::toBytes(f, QVariant()).isEmpty()) << zd::fieldTypeName(t).toStdString();
    }
}

} // namespace
