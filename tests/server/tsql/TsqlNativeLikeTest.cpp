#include "server/tsql/Emitter.h"
#include "tests/server/tsql/TsqlTestSupport.h"

namespace zd::tsql::test {
namespace {

// Names that fold differently in SQLite's ASCII-only LIKE and in T-SQL's collation: the Kelvin
// sign and the long s fold to k and s, Greek and full-width letters have cases of their own.
const char* const kNames[] = {
    "\u212Aate",    "Kate",   "ka",       "\u017Fun", "Sun",  "Stra\u00DFe", "\u00C0b",  "\u00E0B",
    "\u03A3\u03C2", "\u03C3", "\uFF21bc", "\uFF41bc", "abc",  "ABC",         "50%_[A]",  "50x_A",
    "王芳",         "王芳芳", "x_y",      "xzy",      "a\\b", "13800000001", "İstanbul", "istanbul",
};

struct PatternCase
{
    const char* pattern;
    bool native;
};

const PatternCase kPatterns[] = {
    {"%a%", true},       {"%AB%", true},      {"%王芳%", true},
    {"%0001", true},     {"%x_y%", true},     {"%50\\%\\_\\[A]%", true},
    {"%\\\\%", true},    {"%%", true},        {"%bc%", true},
    {"%芳_", true},      {"%k%", false},      {"%S%", false},
    {"%\u03C3%", false}, {"%\uFF41%", false}, {"%\u00E0b%", false},
    {"ab%", false},      {"%[a]%", false},    {"%a\\", false},
    {"%i%", true},       {"%İ%", true},
};

} // namespace

// SQLite's own LIKE is used only where it finds exactly the rows tsql_like finds, in the same
// order: each pattern over number, name and initials, against the same test forced through
// tsql_like (a computed pattern).
TEST(tsql_NativeLike, FindsTheSameRowsAsTsqlLike)
{
    ShopDb db;
    QString error;
    int n = 100;
    for (const char* name : kNames) {
        const QString id = QString::number(++n);
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO Member (Member_ID,Member_Name,Member_Name_Code) VALUES (") +
                        quoteText(id) + QStringLiteral(",") + quoteText(QString::fromUtf8(name)) +
                        QStringLiteral(",") + quoteText(QString::fromUtf8(name).toLower()) + u')',
                    &error))
            << error.toStdString();
    }
    TsqlTranslator translator(db.catalogue());
    for (const PatternCase& c : kPatterns) {
        const QString pattern = quoteText(QString::fromUtf8(c.pattern));
        SCOPED_TRACE(pattern.toStdString());
        EXPECT_EQ(likeRunsNatively(QString::fromUtf8(c.pattern), QLatin1Char('\\')), c.native);
        const auto where = [&](const QString& p) {
            return QStringLiteral("select Member_ID from Member where Member_ID like ") + p +
                   QStringLiteral(" escape '\\' or Member_Name like ") + p +
                   QStringLiteral(" escape '\\' or Member_Name_Code like ") + p +
                   QStringLiteral(" escape '\\'");
        };
        const TranslatedStatement fresh = translator.translateQuery(where(pattern));
        const TranslatedStatement computed =
            translator.translateQuery(where(QStringLiteral("''+") + pattern));
        EXPECT_EQ(fresh.sql.contains(QStringLiteral("tsql_like")), !c.native) << fresh.sql.toStdString();
        ASSERT_TRUE(computed.sql.contains(QStringLiteral("tsql_like")));
        Rows expected;
        Rows rows;
        ASSERT_TRUE(db.query(computed.sql, &expected, &error)) << error.toStdString();
        ASSERT_TRUE(db.query(fresh.sql, &rows, &error)) << error.toStdString();
        EXPECT_EQ(rows, expected) << show(rows) << "expected\n" << show(expected);
        // NOT LIKE is the exact complement either way.
        const QString negated = QStringLiteral("select Member_ID from Member where Member_Name not like ");
        Rows notRows;
        Rows notExpected;
        ASSERT_TRUE(
            db.query(translator.translateQuery(negated + pattern + QStringLiteral(" escape '\\'")).sql,
                     &notRows, &error));
        ASSERT_TRUE(db.query(
            translator
                .translateQuery(negated + QStringLiteral("''+") + pattern + QStringLiteral(" escape '\\'"))
                .sql,
            &notExpected, &error));
        EXPECT_EQ(notRows, notExpected) << show(notRows);
    }
}

// Without an escape, or on a case-sensitive column, the rule holds as well.
TEST(tsql_NativeLike, LeavesCaseSensitiveColumnsAndOddEscapesToTsqlLike)
{
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    const struct
    {
        const char* tsql;
        bool native;
    } cases[] = {
        {"select Member_ID from Member where Member_Name like '%a%'", true},
        {"select Member_ID from Member where Member_Name like '%a!%%' escape '!'", true},
        {"select Member_ID from Member where Member_Name like '%a%' escape '%'", false},
        {"select Member_ID from Member where Member_Name like '%a%' escape 'k'", false},
        {"select Member_ID from Member where Member_Name like Member_ID", false},
        {"select Member_ID from Member where Member_Pass like '%a%'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tsql);
        const TranslatedStatement st = translator.translateQuery(QString::fromUtf8(c.tsql));
        EXPECT_EQ(st.sql.contains(QStringLiteral("tsql_like")), !c.native) << st.sql.toStdString();
    }
}

} // namespace zd::tsql::test
