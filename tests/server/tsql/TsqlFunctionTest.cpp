/*
 * Checks the T-SQL functions against tables of expected answers. The LIKE table calls tsqlLike
 * directly, while the two expression tables go through evaluate(), which wraps an expression in a
 * select, translates it and runs the result on the fixture's database, so that a row tests the
 * translation and the function together. The same expression tables then run through
 * TranslationCache, which makes a new row in either of them a cache test as well. The tests at the
 * end hand SQL straight to the database, without the translator, to check what the registered
 * functions and the connection allow.
 */
#include "server/tsql/TsqlFunctions.h"
#include "tests/server/tsql/TsqlTestSupport.h"

#include <QDateTime>
#include <QRegularExpression>

#include <span>

namespace zd::tsql::test {
namespace {

// One direct call of tsqlLike with its expected result. Value and pattern are UTF-8 and are
// decoded before the call, so '_' counts characters and not bytes: '__' matches 王芳, which takes
// six bytes.
struct LikeCase
{
    const char* value;
    const char* pattern;
    // Zero means that the pattern has no escape character; the test then passes a null QChar.
    char escape;
    bool caseSensitive;
    bool matches;
};

// Hits stand next to near misses, so that a rule which is too loose fails as surely as one too
// strict. '%a%a%a%' takes 'aaa' but not 'aa', because each letter of the pattern needs its own
// character. A '-' last in a set and a '[' that is never closed stand for themselves, and a
// trailing blank in the value counts: 'abc ' is not like 'abc'.
const LikeCase kLike[] = {
    {"abc", "abc", 0, false, true},
    {"ABC", "abc", 0, false, true},
    {"ABC", "abc", 0, true, false},
    {"abc", "a%", 0, false, true},
    {"abc", "%c", 0, false, true},
    {"abc", "%b%", 0, false, true},
    {"abc", "%d%", 0, false, false},
    {"abc", "a_c", 0, false, true},
    {"abc", "a__c", 0, false, false},
    {"abc", "_", 0, false, false},
    {"", "%", 0, false, true},
    {"", "_", 0, false, false},
    {"a", "[ab]", 0, false, true},
    {"c", "[ab]", 0, false, false},
    {"c", "[^ab]", 0, false, true},
    {"a", "[^ab]", 0, false, false},
    {"B", "[a-c]", 0, false, true},
    {"d", "[a-c]", 0, false, false},
    {"-", "[a-]", 0, false, true},
    {"%", "[%]", 0, false, true},
    {"x%", "x[%]", 0, false, true},
    {"x1", "x[%]", 0, false, false},
    {"_", "[_]", 0, false, true},
    {"a", "[_]", 0, false, false},
    {"5%", "5!%", '!', false, true},
    {"51", "5!%", '!', false, false},
    {"[", "[[]", 0, false, true},
    {"a[b", "a[b", 0, false, true},
    {"王芳", "王%", 0, false, true},
    {"王芳", "_芳", 0, false, true},
    {"王芳", "__", 0, false, true},
    {"aaa", "%a%a%a%", 0, false, true},
    {"aa", "%a%a%a%", 0, false, false},
    {"abcabd", "%ab_", 0, false, true},
    {"Àb", "àB", 0, false, true},
    {"abc", "a[B]c", 0, false, true},
    {"abc", "a[B]c", 0, true, false},
    {"abc ", "abc", 0, false, false},
    {"13800000001", "%0001", 0, false, true},
};

TEST(tsql_Like, MatchesAsTsqlDoes)
{
    for (const LikeCase& c : kLike) {
        EXPECT_EQ(tsqlLike(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern),
                           c.escape ? QChar(QLatin1Char(c.escape)) : QChar(), c.caseSensitive),
                  c.matches)
            << "'" << c.value << "' like '" << c.pattern << "' escape '" << (c.escape ? c.escape : ' ') << "'"
            << (c.caseSensitive ? " case-sensitive" : "");
    }
}

struct ExpressionCase
{
    const char* expression;
    // NULL is written <null>, which keeps it apart from the empty text that substring('abc', 5, 1)
    // gives.
    const char* answer; // the value, or the error that stops the statement
};

// Values, with T-SQL's NULLs.
const ExpressionCase kValues[] = {
    {"left(NULL, 2)", "<null>"},
    {"left('abc', NULL)", "<null>"},
    {"right('abc', 5)", "abc"},
    {"left('会员信息', 2)", "会员"},
    {"right('会员信息', 3)", "员信息"},
    {"len(NULL)", "<null>"},
    {"len('')", "0"},
    {"len(12345)", "5"},
    {"substring(NULL, 1, 1)", "<null>"},
    {"substring('abc', -1, 3)", "a"},
    {"substring('abc', 2, 100)", "bc"},
    {"substring('abc', 5, 1)", ""},
    {"substring('abc', 0, 9223372036854775807)", "abc"},
    {"substring('abc', 2, 9223372036854775807)", "bc"},
    {"substring('abc', -2, 9223372036854775807)", "abc"},
    {"substring('abc', -9223372036854775807, 9223372036854775807)", ""},
    {"charindex(NULL, 'a')", "<null>"},
    {"charindex('', 'abc')", "0"},
    {"charindex('b', 'abcb', 3)", "4"},
    {"charindex('信', '会员信息')", "3"},
    {"upper(NULL)", "<null>"},
    {"replace('a', NULL, 'b')", "<null>"},
    {"replace('abc', '', 'x')", "abc"},
    {"str(NULL)", "<null>"},
    {"str(2.5)", "         3"},
    {"str(-1.25, 6, 1)", "  -1.3"},
    {"str(123.456, 5, 3)", "123.5"},
    {"space(-1)", "<null>"},
    {"replicate('a', -1)", "<null>"},
    {"replicate('会', 2)", "会会"},
    {"isnull(NULL, 'x')", "x"},
    {"round(NULL, 2)", "<null>"},
    {"round(-2.675, 2)", "-2.68"},
    {"NULL + 'a'", "<null>"},
    {"'a' + NULL", "<null>"},
    {"cast('' as int)", "0"},
    {"cast(' 12 ' as int)", "12"},
    {"cast(2.7 as int)", "2"},
    {"cast(-2.7 as int)", "-2"},
    {"cast(cast(2.5 as money) as int)", "3"},
    {"cast('true' as bit)", "1"},
    {"cast('0' as bit)", "0"},
    {"cast(-5 as bit)", "1"},
    {"cast('12.5' as money)", "12.5"},
    {"cast('1,234.5' as money)", "1234.5"},
    {"cast(1.23456 as money)", "1.2346"},
    {"cast('1e3' as float)", "1000"},
    {"cast('12.345' as decimal(10,2))", "12.35"},
    {"cast(12345 as varchar(3))", "*"},
    {"cast('abcdef' as varchar(3))", "abc"},
    {"cast('ab' as char(4)) + '|'", "ab  |"},
    {"cast(cast(1234.5 as money) as varchar)", "1234.50"},
    {"convert(varchar(20), cast(1234.5 as money), 1)", "1,234.50"},
    {"convert(varchar(20), cast(1234.5 as money), 2)", "1234.5000"},
    {"cast(0.00001 as float)", "1e-05"},
    {"cast(cast(0.00001 as float) as varchar)", "1e-005"},
    {"cast(1 as datetime)", "1900-01-02 00:00:00.000"},
    {"cast(cast('1900-01-03 12:00' as datetime) as float)", "2.5"},
    {"cast(cast('1900-01-03 12:00' as datetime) as int)", "3"},
    {"cast(NULL as datetime)", "<null>"},
    {"convert(varchar(10), NULL, 120)", "<null>"},
    {"convert(varchar(30), cast('2024-03-05T14:07:09.5' as datetime), 126)", "2024-03-05T14:07:09.500"},
    {"convert(varchar(30), cast('2024-03-05T14:07:09' as datetime), 126)", "2024-03-05T14:07:09"},
    {"convert(varchar(10), cast('2024-03-05' as datetime), 101)", "03/05/2024"},
    {"convert(varchar(10), cast('2024-03-05' as datetime), 103)", "05/03/2024"},
    {"convert(datetime, '2024-03-05 14:07:09', 120)", "2024-03-05 14:07:09.000"},
    {"cast('03/05/2024' as datetime)", "2024-03-05 00:00:00.000"},
    {"cast('Mar 5 2024 2:07PM' as datetime)", "2024-03-05 14:07:00.000"},
    {"cast('5 Mar 2024' as datetime)", "2024-03-05 00:00:00.000"},
    {"cast('14:30' as datetime)", "1900-01-01 14:30:00.000"},
    {"cast('2024-3-5' as datetime)", "2024-03-05 00:00:00.000"},
    {"cast('20240305 08:00' as datetime)", "2024-03-05 08:00:00.000"},
    {"cast('2024-02-29 12:00 am' as datetime)", "2024-02-29 00:00:00.000"},
    {"dateadd(day, 1, NULL)", "<null>"},
    {"dateadd(hour, 25, '2024-03-05 00:00')", "2024-03-06 01:00:00.000"},
    {"dateadd(minute, -1, '2024-03-01')", "2024-02-29 23:59:00.000"},
    {"dateadd(year, 1, '2024-02-29')", "2025-02-28 00:00:00.000"},
    {"dateadd(dd, 1.9, '2024-03-05')", "2024-03-06 00:00:00.000"},
    {"dateadd(ms, 1500, '2024-03-05')", "2024-03-05 00:00:01.500"},
    {"cast('2024-03-05' as datetime) - 0.5", "2024-03-04 12:00:00.000"},
    {"datediff(day, NULL, '2024-01-01')", "<null>"},
    {"datediff(week, '2024-03-02', '2024-03-03')", "1"},
    {"datediff(week, '2024-03-03', '2024-03-09')", "0"},
    {"datediff(year, '2023-12-31', '2024-01-01')", "1"},
    {"datediff(quarter, '2024-03-31', '2024-04-01')", "1"},
    {"datediff(hour, '2024-03-05 10:59', '2024-03-05 11:00')", "1"},
    {"datediff(minute, '2024-03-05 11:00', '2024-03-05 10:59:59')", "-1"},
    {"datediff(second, '2024-03-05 10:00:00', '2024-03-05 10:01:30')", "90"},
    {"datediff(day, '2024-03-05', '2024-03-01')", "-4"},
    {"year(NULL)", "<null>"},
    {"datepart(week, '2024-01-06')", "1"},
    {"datepart(week, '2024-01-07')", "2"},
    {"datepart(dayofyear, '2024-03-01')", "61"},
    {"datepart(quarter, '2024-05-01')", "2"},
    {"datepart(hour, '2024-03-05 14:07')", "14"},
    {"datepart(mi, '2024-03-05 14:07')", "7"},
};

// Conversions and lengths that stop the statement with T-SQL's message.
const ExpressionCase kFailures[] = {
    {"cast('abc' as int)", "Conversion failed when converting the varchar value 'abc' to data type int"},
    {"cast('1.5' as int)", "Conversion failed when converting the varchar value '1.5' to data type int"},
    {"cast('2024-13-01' as datetime)",
     "Conversion failed when converting date and/or time from character string '2024-13-01'"},
    {"cast('2024-02-30' as datetime)",
     "Conversion failed when converting date and/or time from character string '2024-02-30'"},
    {"cast('25:00' as datetime)",
     "Conversion failed when converting date and/or time from character string '25:00'"},
    {"cast('1700-01-01' as datetime)",
     "Conversion failed when converting date and/or time from character string '1700-01-01'"},
    {"left('abc', -1)", "Invalid length parameter passed to the left function"},
    {"right('abc', -1)", "Invalid length parameter passed to the right function"},
    {"substring('abc', 1, -1)", "Invalid length parameter passed to the substring function"},
    {"cast('x' as money)", "Cannot convert the value 'x' to money"},
    {"cast('x' as float)", "Error converting data type varchar to float ('x')"},
    {"cast('' as decimal(5,2))", "Error converting data type varchar to numeric ('')"},
    {"cast('maybe' as bit)", "Conversion failed when converting the varchar value 'maybe' to data type bit"},
    {"cast(cast(123.45 as money) as varchar(3))",
     "Arithmetic overflow error converting '123.45' to data type varchar(3)"},
    {"dateadd(year, 9000, '2024-01-01')", "Adding a value to a 'datetime' column caused an overflow"},
    {"datediff(ms, '1900-01-01', '2024-01-01')", "The datediff function resulted in an overflow"},
};

// Evaluates one T-SQL expression through the translator on the fixture.
class tsql_Value : public ::testing::Test
{
protected:
    // Must stay above the translator: members are built in the order of their declaration, and the
    // translator is made from this database's catalogue.
    ShopDb db;
    TsqlTranslator translator{db.catalogue()};

    // Returns false with the database's message when the SQL fails to run, and leaves value
    // untouched then. A refusal by the translator is not turned into false: TsqlError passes
    // through to the caller.
    bool evaluate(const char* expression, QString* value, QString* error)
    {
        const TranslatedStatement st =
            translator.translateQuery(QStringLiteral("select %1 as v").arg(QString::fromUtf8(expression)));
        Rows rows;
        if (!db.query(st.sql, &rows, error))
            return false;
        // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
        // function returning bool. The next line therefore copes with an empty result itself.
        EXPECT_EQ(rows.size(), 1u);
        *value = rows.empty() ? QString() : rows[0].value(0);
        return true;
    }
};

// The expected values hold rules that are easy to break. A substring may start before the text:
// from -1 for 3 covers positions -1, 0 and 1, which leaves 'a'. The week difference counts Sundays
// reached, so Saturday 2024-03-02 to the next day is 1, and Sunday to Saturday of the same week is
// 0. A datetime cast to int rounds, 2.5 days after 1900-01-01 giving 3, while the number 2.7 cast
// to int is cut to 2.
TEST_F(tsql_Value, FunctionsFollowTsqlIncludingNulls)
{
    // The rows with 9223372036854775807 guard the sum of start and length: 2 + 9223372036854775807
    // does not fit a signed 64-bit integer, yet the answer must still be 'bc'.
    for (const ExpressionCase& c : kValues) {
        QString value;
        QString error;
        // A refusal is caught here so that the failure names the expression; uncaught, it would
        // end the test without telling which row was at fault.
        try {
            ASSERT_TRUE(evaluate(c.expression, &value, &error))
                << c.expression << ": " << error.toStdString();
        } catch (const TsqlError& e) {
            FAIL() << c.expression << " refused: " << e.message().toStdString();
        }
        EXPECT_EQ(value, QString::fromUtf8(c.answer)) << c.expression;
    }
}

// These errors must come from running the SQL: evaluate() reports only those as false, and a
// TsqlError from the translator would escape and fail the test. The datediff in milliseconds
// overflows because 124 years are about 3.9 million million milliseconds, while a 32-bit int ends
// at 2147483647.
TEST_F(tsql_Value, ConversionFailuresStopTheStatement)
{
    for (const ExpressionCase& c : kFailures) {
        QString value;
        QString error;
        EXPECT_FALSE(evaluate(c.expression, &value, &error))
            << c.expression << " gave " << value.toStdString();
        // The whole message has to match, so nothing may be put before or after T-SQL's wording on
        // its way through the database.
        EXPECT_EQ(error, QString::fromUtf8(c.answer)) << c.expression;
    }
}

// Both tables through the translation cache, with other literals: exactly the translator's
// answers, though lengths, counts and date parts written as literals shape these translations.
TEST(tsql_TranslationCache, ExpressionCasesGiveTheTranslatorsAnswers)
{
    // Works without a ShopDb, because translations are compared and not run. The rows of the
    // failure table fit in for that reason: they translate well and fail only when run.
    const Catalogue catalogue = shopCatalogue();
    const TsqlTranslator translator(catalogue);
    TranslationCache cache(translator);
    qint64 cases = 0;
    for (const std::span<const ExpressionCase> table :
         {std::span<const ExpressionCase>(kValues), std::span<const ExpressionCase>(kFailures)})
        for (const ExpressionCase& c : table) {
            const QString text =
                QStringLiteral("select ") + QString::fromUtf8(c.expression) + QStringLiteral(" as v");
            expectCacheAgreesWithChangedLiterals(translator, cache, text, true);
            ++cases;
        }
    // The bound asks for one hit per row on average; a row with several hits can make up for one
    // with none.
    EXPECT_GE(cache.hits(), cases);
}

TEST_F(tsql_Value, ClockAndIdentifiersHaveTheirShapes)
{
    QString now;
    QString error;
    ASSERT_TRUE(evaluate("getdate()", &now, &error)) << error.toStdString();
    // The shape is checked first because secsTo gives 0 for a date that could not be parsed, which
    // would pass the check of the distance.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                    .match(now)
                    .hasMatch())
        << now.toStdString();
    const QDateTime when = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Both times are local. The minute leaves room for a slow run, and the absolute value takes a
    // difference of either sign.
    EXPECT_LE(std::llabs(when.secsTo(QDateTime::currentDateTime())), 60);

    QString a;
    QString b;
    // Two separate statements must give two identifiers; a value kept from the first run would
    // show up as equal.
    ASSERT_TRUE(evaluate("newid()", &a, &error)) << error.toStdString();
    ASSERT_TRUE(evaluate("newid()", &b, &error)) << error.toStdString();
    const QRegularExpression guid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(guid.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

// The fallback for '+' when no type is known decides by the values themselves.
TEST(tsql_Functions, RuntimePlusJoinsTextAndAddsNumbers)
{
    ShopDb db;
    Rows rows;
    QString error;
    // Text joins even if it looks like a number: '1' and '2' give 12, while 1 and 2 without quotes
    // give 3. A NULL operand makes the result NULL.
    ASSERT_TRUE(db.query(QStringLiteral("SELECT tsql_plus('a', 1), tsql_plus(1, 2), tsql_plus(1.5, 1), "
                                        "tsql_plus(NULL, 'a'), tsql_plus('1', '2')"),
                         &rows, &error))
        << error.toStdString();
    EXPECT_EQ(rows, toRows({{"a1", "3", "2.5", "<null>", "12"}}));
}

// Deterministic functions may sit in an index of expressions; the clock may not.
TEST(tsql_Functions, DeterministicFlagsAllowExpressionIndexes)
{
    ShopDb db;
    QString error;
    // SQLite accepts only functions registered as deterministic in an index expression, because it
    // compares stored keys with values computed later.
    EXPECT_TRUE(db.exec(QStringLiteral("CREATE INDEX ix_left ON Member (tsql_left(Member_ID, 2))"), &error))
        << error.toStdString();
    EXPECT_TRUE(db.exec(
        QStringLiteral("CREATE INDEX ix_like ON Member (tsql_like(Member_Name, 'a%', NULL, 0))"), &error))
        << error.toStdString();
    // Without the refusal, the index would hold the time at which a row was written, and lookups
    // would compare it with another time.
    EXPECT_FALSE(db.exec(QStringLiteral("CREATE INDEX ix_now ON Member (tsql_getdate())"), &error));
    EXPECT_FALSE(db.exec(QStringLiteral("CREATE INDEX ix_guid ON Member (tsql_newid())"), &error));
}

// Double-quoted text is always a name: a misspelt one fails instead of reading as a string.
TEST(tsql_Functions, DoubleQuotedTextIsNeverAString)
{
    ShopDb db;
    QString error;
    // Preparing is enough, since names are resolved then. SQLite by default reads an unknown
    // double-quoted name as a string, and the statement would return the text no_such_column for
    // each member.
    EXPECT_FALSE(db.prepares(QStringLiteral("SELECT \"no_such_column\" FROM Member"), &error));
    EXPECT_EQ(error, QStringLiteral("no such column: no_such_column"));
}

} // namespace
} // namespace zd::tsql::test
