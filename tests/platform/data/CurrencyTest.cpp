/*
 * Exercises a fixed-point money type whose raw value counts ten-thousandths in a signed 64-bit
 * integer. Tables drive parsing, text output, rounding, conversion from double and scaling, while
 * plain tests cover sums, overflow, comparison and transport in a QVariant. Many expectations are
 * built through money(), which itself calls parse(), so a parsing fault shows up far beyond the
 * parse table; checks on raw() and fromRaw() give an independent footing. The last fixture changes
 * process-wide locale state and must put it back for the tests that follow.
 */
#include "platform/data/Currency.h"

#include <QLocale>
#include <QVariant>
#include <clocale>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

using zd::Currency;

namespace {

// The raw limits, equal to 922337203685477.5807 and -922337203685477.5808. The negative side
// reaches one raw unit further, which is why negating kMin has no result.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Throws on text that parse() refuses, so a mistyped test value fails with its own text in the
// message instead of dereferencing an empty optional.
Currency money(const char* text)
{
    const auto c = Currency::parse(QString::fromUtf8(text));
    if (!c)
        throw std::invalid_argument(std::string("test value does not parse: ") + text);
    return *c;
}

struct ParseCase
{
    const char* text;
    // An empty optional means the text must be refused, which is different from 0, an accepted
    // zero.
    std::optional<qint64> raw;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as ParseCase. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '\'' << c.text << '\'';
}

class DataCurrencyParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(DataCurrencyParse, ReadsDotDecimalsAndRefusesTheRest)
{
    const ParseCase& c = GetParam();
    const auto got = Currency::parse(QString::fromUtf8(c.text));
    // Has to be an ASSERT: the raw comparison below dereferences got, which would be undefined if
    // parse() refused a text the table accepts.
    ASSERT_EQ(got.has_value(), c.raw.has_value()) << "text: '" << c.text << "'";
    if (c.raw) {
        EXPECT_EQ(got->raw(), *c.raw) << "text: '" << c.text << "'";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Data, DataCurrencyParse,
    ::testing::Values(
        ParseCase{"0", 0}, ParseCase{"12", 120000}, ParseCase{"12.5", 125000}, ParseCase{"-0.0001", -1},
        ParseCase{"+3", 30000}, ParseCase{".5", 5000}, ParseCase{"5.", 50000}, ParseCase{"  7.25 ", 72500},
        ParseCase{"007.10", 71000}, ParseCase{"1.23455", 12346}, ParseCase{"-1.23455", -12346},
        ParseCase{"1.2345499", 12345}, ParseCase{"0.99995", 10000}, ParseCase{"-0.00005", -1},
        ParseCase{"0.00004999", 0}, ParseCase{"922337203685477.5807", kMax},
        ParseCase{"-922337203685477.5808", kMin}, ParseCase{"-922337203685477.58084", kMin},
        ParseCase{"922337203685477.5808", std::nullopt}, ParseCase{"922337203685477.58075", std::nullopt},
        ParseCase{"99999999999999999999", std::nullopt}, ParseCase{"", std::nullopt},
        ParseCase{"   ", std::nullopt}, ParseCase{"-", std::nullopt}, ParseCase{"+", std::nullopt},
        ParseCase{".", std::nullopt}, ParseCase{"-.", std::nullopt}, ParseCase{"1,5", std::nullopt},
        ParseCase{"1,000.00", std::nullopt}, ParseCase{"1e5", std::nullopt}, ParseCase{"1E5", std::nullopt},
        ParseCase{"1.5e-3", std::nullopt}, ParseCase{"1.2.3", std::nullopt}, ParseCase{"12a", std::nullopt},
        ParseCase{"a12", std::nullopt}, ParseCase{"--1", std::nullopt}, ParseCase{"+-1", std::nullopt},
        ParseCase{"1 2", std::nullopt}, ParseCase{"0x10", std::nullopt},
        ParseCase{"\xef\xbc\x91\xef\xbc\x92", std::nullopt}, ParseCase{"NaN", std::nullopt},
        ParseCase{"inf", std::nullopt}));

struct TextCase
{
    qint64 raw;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.raw;
}

class DataCurrencyToString : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(DataCurrencyToString, IsShortestExactText)
{
    const TextCase& c = GetParam();
    // Starts from the raw number rather than from text, so the first check does not depend on the
    // parser.
    const Currency value = Currency::fromRaw(c.raw);
    EXPECT_EQ(value.toString().toStdString(), c.text);
    // The text reads back to the same value.
    EXPECT_EQ(Currency::parse(value.toString()), value);
}

// Trailing zeros go, and the point goes with them when no decimals remain: 10100 is "1.01" and
// 30000 is "3". kMin is here because its magnitude does not fit in a qint64, so code that negates
// before printing digits would overflow.
INSTANTIATE_TEST_SUITE_P(Data, DataCurrencyToString,
                         ::testing::Values(TextCase{0, "0"}, TextCase{30000, "3"}, TextCase{125000, "12.5"},
                                           TextCase{-125000, "-12.5"}, TextCase{-1, "-0.0001"},
                                           TextCase{10001, "1.0001"}, TextCase{10100, "1.01"},
                                           TextCase{kMax, "922337203685477.5807"},
                                           TextCase{kMin, "-922337203685477.5808"}));

struct FormatCase
{
    const char* value;
    int decimals;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.value << " to " << c.decimals;
}

class DataCurrencyFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(DataCurrencyFormat, RoundsHalfAwayFromZeroFromTheExactValue)
{
    const FormatCase& c = GetParam();
    const Currency value = money(c.value);
    EXPECT_EQ(value.format(c.decimals).toStdString(), c.text) << c.value << " to " << c.decimals;
    // Ties format2() to format(2) for each two-decimal row, so the two cannot drift apart.
    if (c.decimals == 2) {
        EXPECT_EQ(value.format2(), value.format(2));
    }
}

// Rounding looks at all four stored places at once: 2.6749 to two places is 2.67, not 2.68 by way
// of 2.675. A result that rounds to zero carries no minus sign, so -0.0049 gives "0.00" while
// -0.005 gives "-0.01". With no decimals the largest value becomes 922337203685478, which as a raw
// number would exceed kMax, so the rounded amount cannot be held as a Currency on the way to text.
INSTANTIATE_TEST_SUITE_P(
    Data, DataCurrencyFormat,
    ::testing::Values(
        FormatCase{"2.675", 2, "2.68"}, FormatCase{"-2.675", 2, "-2.68"}, FormatCase{"0.005", 2, "0.01"},
        FormatCase{"-0.005", 2, "-0.01"}, FormatCase{"-0.0049", 2, "0.00"}, FormatCase{"0.0049", 2, "0.00"},
        FormatCase{"2.6749", 2, "2.67"}, FormatCase{"9.995", 2, "10.00"}, FormatCase{"0", 2, "0.00"},
        FormatCase{"1234567.8", 2, "1234567.80"}, FormatCase{"922337203685477.5807", 2, "922337203685477.58"},
        FormatCase{"-922337203685477.5808", 2, "-922337203685477.58"},
        FormatCase{"922337203685477.5807", 0, "922337203685478"},
        FormatCase{"-922337203685477.5808", 0, "-922337203685478"}, FormatCase{"2.5", 0, "3"},
        FormatCase{"-2.5", 0, "-3"}, FormatCase{"2.4999", 0, "2"}, FormatCase{"1.2345", 3, "1.235"},
        FormatCase{"-0.0005", 3, "-0.001"}, FormatCase{"-0.0004", 3, "0.000"},
        FormatCase{"1.2345", 4, "1.2345"}, FormatCase{"-7", 4, "-7.0000"}, FormatCase{"0.05", 1, "0.1"}));

TEST(DataCurrencyFormatRange, RefusesDecimalCountsOutsideZeroToFour)
{
    // The nearest counts on either side of the accepted range, plus one far outside it. The
    // accepted counts 0 to 4 each appear in the table above.
    for (int decimals : {-1, 5, 100})
        EXPECT_THROW(money("1").format(decimals), std::out_of_range) << decimals;
}

struct DoubleCase
{
    double value;
    qint64 raw;
};

void PrintTo(const DoubleCase& c, std::ostream* os)
{
    *os << c.value;
}

class DataCurrencyFromDouble : public ::testing::TestWithParam<DoubleCase>
{
};

TEST_P(DataCurrencyFromDouble, RoundsTheDecimalTheDoubleStandsFor)
{
    EXPECT_EQ(Currency::fromDouble(GetParam().value).raw(), GetParam().raw) << GetParam().value;
}

// 1.00005 is half a raw unit past 10000 as written, so it must give 10001 whichever side of the
// half its binary form lies on. The last row expects 9223372036854770000, which no double can hold
// because doubles of that size are 1024 apart; multiplying by 10000 in floating point would miss
// it.
INSTANTIATE_TEST_SUITE_P(Data, DataCurrencyFromDouble,
                         ::testing::Values(DoubleCase{2.675, 26750}, DoubleCase{-2.675, -26750},
                                           DoubleCase{0.1, 1000}, DoubleCase{1.00005, 10001},
                                           DoubleCase{-1.00005, -10001}, DoubleCase{0.00004999, 0},
                                           DoubleCase{1e-10, 0}, DoubleCase{-0.0, 0},
                                           DoubleCase{123456789.12345, 1234567891235},
                                           DoubleCase{922337203685477.0, 9223372036854770000}));

TEST(DataCurrencyFromDoubleErrors, RefusesNanInfinityAndOutOfRange)
{
    // NaN has no value to convert and is a domain error. Infinities and finite numbers that are
    // too large share the overflow error.
    EXPECT_THROW(Currency::fromDouble(std::numeric_limits<double>::quiet_NaN()), std::domain_error);
    EXPECT_THROW(Currency::fromDouble(std::numeric_limits<double>::infinity()), std::overflow_error);
    EXPECT_THROW(Currency::fromDouble(-std::numeric_limits<double>::infinity()), std::overflow_error);
    // 1e15 units would need a raw value of 1e19, above kMax at about 9.22e18.
    EXPECT_THROW(Currency::fromDouble(1e15), std::overflow_error);
    EXPECT_THROW(Currency::fromDouble(-1e300), std::overflow_error);
}

TEST(DataCurrencyArithmetic, SumsAndDifferencesAreExact)
{
    EXPECT_EQ(money("0.1") + money("0.2"), money("0.3"));
    EXPECT_EQ(money("1000000.0001") - money("0.0002"), money("999999.9999"));
    EXPECT_EQ(-money("2.5"), money("-2.5"));
    // Relies on a default-constructed value being zero. Ten additions of 0.1 must then reach 1
    // exactly, where the same loop in doubles ends just below 1.
    Currency total;
    for (int i = 0; i < 10; ++i)
        total += money("0.1");
    EXPECT_EQ(total, Currency(1));
    total -= money("0.25");
    EXPECT_EQ(total.raw(), 7500);
    EXPECT_DOUBLE_EQ(money("2.675").toDouble(), 2.675);
    // The integer constructor takes whole units and scales them by 10000, whereas fromRaw() takes
    // the ten-thousandths as they are.
    EXPECT_EQ(Currency(12).raw(), 120000);
    EXPECT_EQ(Currency(-3).raw(), -30000);
}

struct ScaleCase
{
    qint64 raw;
    char op;
    // Integer factors are stored here as doubles too; those in the table are small enough to
    // convert back without loss.
    double factor; // an integer when isInteger
    bool isInteger;
    qint64 expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.raw << ' ' << c.op << ' ' << c.factor;
}

class DataCurrencyScale : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(DataCurrencyScale, RoundsHalfAwayFromZeroToFourPlaces)
{
    const ScaleCase& c = GetParam();
    const Currency a = Currency::fromRaw(c.raw);
    Currency got;
    // The casts select the integer operators. Without them the integer rows would run through the
    // double overloads and leave the integer ones untested.
    if (c.isInteger)
        got = c.op == '*' ? a * qint64(c.factor) : a / qint64(c.factor);
    else
        got = c.op == '*' ? a * c.factor : a / c.factor;
    EXPECT_EQ(got.raw(), c.expected) << c.raw << ' ' << c.op << ' ' << c.factor;
}

INSTANTIATE_TEST_SUITE_P(Data, DataCurrencyScale,
                         ::testing::Values(
                             // By integers.
                             ScaleCase{10001, '/', 2, true, 5001}, ScaleCase{-10001, '/', 2, true, -5001},
                             ScaleCase{10000, '/', 3, true, 3333}, ScaleCase{20000, '/', 3, true, 6667},
                             ScaleCase{-20000, '/', 3, true, -6667}, ScaleCase{5, '/', -2, true, -3},
                             ScaleCase{12345, '*', 3, true, 37035}, ScaleCase{-12345, '*', -3, true, 37035},
                             ScaleCase{kMin, '/', 1, true, kMin},
                             // By doubles, taken as the decimals they are written as: 5 * 0.7 is 3.5 and
                             // rounds up, although the binary product is just below 3.5.
                             ScaleCase{5, '*', 0.7, false, 4}, ScaleCase{-5, '*', 0.7, false, -4},
                             ScaleCase{10000, '*', 0.15, false, 1500}, ScaleCase{3, '*', 0.5, false, 2},
                             ScaleCase{-3, '*', 0.5, false, -2}, ScaleCase{35, '*', 0.3, false, 11},
                             ScaleCase{10000, '*', 1e-5, false, 0}, ScaleCase{10000, '*', 5e-5, false, 1},
                             ScaleCase{10000, '*', 1e14, false, 1000000000000000000},
                             ScaleCase{1, '*', 1e-30, false, 0}, ScaleCase{100, '/', 0.3, false, 333},
                             ScaleCase{200, '/', 0.3, false, 667}, ScaleCase{1, '/', 1e-5, false, 100000},
                             ScaleCase{10000, '/', 2.5, false, 4000},
                             ScaleCase{-10000, '/', 2.5, false, -4000},
                             ScaleCase{10000, '/', 1.6, false, 6250}, ScaleCase{1, '/', 1e30, false, 0},
                             ScaleCase{5, '/', -2.0, false, -3},
                             ScaleCase{1, '/', 1.2345678901234567e-5, false, 81000}));

TEST(DataCurrencyOverflow, ThrowsInsteadOfWrapping)
{
    const Currency max = Currency::fromRaw(kMax);
    const Currency min = Currency::fromRaw(kMin);
    const Currency tick = Currency::fromRaw(1);
    EXPECT_THROW(max + tick, std::overflow_error);
    EXPECT_THROW(min - tick, std::overflow_error);
    // The result would be one above kMax. Dividing the minimum by -1 below runs into the same
    // limit.
    EXPECT_THROW(-min, std::overflow_error);
    EXPECT_THROW(max * 2, std::overflow_error);
    EXPECT_THROW(min / -1, std::overflow_error);
    EXPECT_THROW(max * 1.5, std::overflow_error);
    EXPECT_THROW(Currency(1) * 1e15, std::overflow_error);
    EXPECT_THROW(tick / 1e-30, std::overflow_error);
    EXPECT_THROW(max * std::numeric_limits<double>::infinity(), std::overflow_error);
    // kMax / 10000 is 922337203685477 whole units, the largest count that still fits, so one more
    // must throw.
    EXPECT_THROW(Currency(kMax / 10000 + 1), std::overflow_error);
    // Converted to a signed integer first, this value would turn into -1 and be accepted, so the
    // constructor has to check unsigned input as unsigned.
    EXPECT_THROW(Currency(std::numeric_limits<quint64>::max()), std::overflow_error);
    Currency sum = max;
    EXPECT_THROW(sum += tick, std::overflow_error);
    EXPECT_EQ(sum, max) << "a failed += must leave the value as it was";
    // Evaluated from left to right, this steps down before stepping up and never leaves the range.
    EXPECT_EQ(max - tick + tick, max);
}

TEST(DataCurrencyOverflow, DivisionByZeroOrNonNumberIsADomainError)
{
    const Currency a = money("5");
    // Integer and floating-point zero are both tried, as the scaling operators take either kind of
    // divisor.
    EXPECT_THROW(a / 0, std::domain_error);
    EXPECT_THROW(a / 0.0, std::domain_error);
    EXPECT_THROW(a / std::numeric_limits<double>::quiet_NaN(), std::domain_error);
    EXPECT_THROW(a * std::numeric_limits<double>::quiet_NaN(), std::domain_error);
    // Zero times infinity has no defined value, so it is a domain error, unlike a nonzero amount
    // times infinity, which overflows.
    EXPECT_THROW(Currency() * std::numeric_limits<double>::infinity(), std::domain_error);
}

TEST(DataCurrencyCompare, OrdersAsMoney)
{
    // Must stay strictly ascending without repeats: the positions in this list serve as the
    // expected order, and only equal positions may compare equal.
    const char* ascending[] = {"-922337203685477.5808", "-1", "-0.0001", "0", "0.0001", "0.1", "1", "10",
                               "922337203685477.5807"};
    for (size_t i = 0; i < std::size(ascending); ++i)
        for (size_t j = 0; j < std::size(ascending); ++j) {
            const Currency a = money(ascending[i]);
            const Currency b = money(ascending[j]);
            EXPECT_EQ(a < b, i < j) << ascending[i] << " < " << ascending[j];
            EXPECT_EQ(a == b, i == j) << ascending[i] << " == " << ascending[j];
            EXPECT_EQ(a >= b, i >= j) << ascending[i] << " >= " << ascending[j];
        }
}

TEST(DataCurrencyVariant, TravelsInAQVariantAndPrints)
{
    const Currency c = money("12.5");
    const QVariant v = QVariant::fromValue(c);
    EXPECT_EQ(v.metaType(), QMetaType::fromType<Currency>());
    EXPECT_EQ(v.value<Currency>(), c);
    // 12.5 and 12.50 have the same raw value, so the variants must compare by value; one raw unit
    // of difference must already make them unequal.
    EXPECT_EQ(v, QVariant::fromValue(money("12.50")));
    EXPECT_NE(v, QVariant::fromValue(money("12.5001")));
    QString text;
    // The temporary QDebug writes to the string and is destroyed at the end of the statement, so
    // the text is complete on the next line. trimmed() removes the space QDebug appends.
    QDebug(&text) << c;
    EXPECT_EQ(text.trimmed().toStdString(), "Currency(12.5)");
}

// A machine set up for a comma-decimal language must not change how money is read or written.
class DataCurrencyCommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousQt = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // A null locale name only queries the current setting. The returned text may be
        // overwritten by the next setlocale() call, so it is copied into a std::string before the
        // loop changes anything.
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_previousC = old ? old : "C";
        // Which names exist depends on the machine, and the first one accepted ends the loop. If
        // none is installed, the C locale stays as it was and only the Qt default is switched to
        // comma decimals.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name))
                break;
    }
    // Both settings belong to the whole process. GoogleTest also runs this after a failed ASSERT
    // in the test body, so later tests do not inherit the comma.
    void TearDown() override
    {
        QLocale::setDefault(m_previousQt);
        std::setlocale(LC_ALL, m_previousC.c_str());
    }

private:
    QLocale m_previousQt;
    std::string m_previousC;
};

TEST_F(DataCurrencyCommaLocale, ParsingAndFormattingStayWithTheDot)
{
    // Confirms the setup took effect; with a dot locale still active, the checks below would prove
    // nothing.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(Currency::parse(u"1234.5"), money("1234.5"));
    EXPECT_EQ(Currency::parse(u"1234.5")->raw(), 12345000);
    EXPECT_FALSE(Currency::parse(u"1234,5").has_value());
    EXPECT_FALSE(Currency::parse(u"1.234,5").has_value());
    EXPECT_EQ(money("1234.5").format2().toStdString(), "1234.50");
    EXPECT_EQ(money("-0.0001").toString().toStdString(), "-0.0001");
    EXPECT_EQ(Currency::fromDouble(2.675).raw(), 26750);
    EXPECT_EQ((Currency::fromRaw(5) * 0.7).raw(), 4);
}

} // namespace
