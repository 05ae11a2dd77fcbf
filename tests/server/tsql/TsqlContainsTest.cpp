#include "server/tsql/Emitter.h"
#include "tests/server/tsql/TsqlTestSupport.h"

namespace zd::tsql::test {
namespace {

// Names in mixed case, with the wildcards and the escape in the data, Chinese, and a nullable
// short column that is NULL on every other row.
const char* const kSearchNames[] = {
    "Kate", "kATE",        "ka", "王芳", "王芳芳", "50%_[A]", "50x_A",  "x_y",  "xzy",   "a\\b", "ABC",
    "abc",  "13800000001", "芳", "",     "Zjm",    "zjmx",    "李静雪", "陈娜", "陈 娜", "%",    "_",
};
const char* const kShortValues[] = {"aB", "王", "%_", "x", "芳", "", "jm", "1"};

// Contains patterns as the client writes them (with the escape), and two without the escape.
const char* const kFragments[] = {"%a%",   "%AB%",  "%王芳%", "%x\\_y%", "%50\\%\\_\\[A]%", "%\\\\%",
                                  "%%",    "%zjm%", "%ZJM%",  "%0001%",  "%陈娜%",          "%\\%%",
                                  "%\\_%", "% %",   "%芳%",   "%b%"};

// The desk's search over three columns in the two forms it had: SQLite's own LIKE side by side,
// and the column value each row holds.
QString nativeSearch(const QString& pattern, bool negated)
{
    const QString like = QStringLiteral(" LIKE ") + pattern + QStringLiteral(" ESCAPE '\\')");
    const QString any = QStringLiteral("(\"Member\".\"Member_ID\"") + like +
                        QStringLiteral(" OR (\"Member\".\"Member_Name\"") + like +
                        QStringLiteral(" OR (\"Member\".\"SrSMS_ZT\"") + like;
    return QStringLiteral("SELECT \"Member\".\"Member_ID\" FROM \"Member\" WHERE ") +
           (negated ? QStringLiteral("NOT (") + any + u')' : any);
}

} // namespace

// One call over the three columns finds the rows SQLite's LIKE finds on each, in the same order,
// and leaves out the same rows under NOT, where a NULL column counts as unknown, not as false.
TEST(tsql_Contains, FindsWhatTheLikesFind)
{
    ShopDb db;
    QString error;
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM Member"), &error)) << error.toStdString();
    int n = 100;
    for (const char* name : kSearchNames) {
        const QString shortValue =
            n % 2 ? QStringLiteral("NULL")
                  : quoteText(QString::fromUtf8(kShortValues[(n / 2) % std::size(kShortValues)]));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Member (Member_ID, Member_Name, SrSMS_ZT) VALUES (") +
                                quoteText(QString::number(++n)) + u',' + quoteText(QString::fromUtf8(name)) +
                                u',' + shortValue + u')',
                            &error))
            << error.toStdString();
    }
    TsqlTranslator translator(db.catalogue());
    for (const char* fragment : kFragments) {
        const QString pattern = quoteText(QString::fromUtf8(fragment));
        SCOPED_TRACE(pattern.toStdString());
        for (const bool negated : {false, true}) {
            const QString any = QStringLiteral("Member_ID like ") + pattern +
                                QStringLiteral(" escape '\\' or Member_Name like ") + pattern +
                                QStringLiteral(" escape '\\' or SrSMS_ZT like ") + pattern +
                                QStringLiteral(" escape '\\'");
            const TranslatedStatement st =
                translator.translateQuery(QStringLiteral("select Member_ID from Member where ") +
                                          (negated ? QStringLiteral("not (") + any + u')' : any));
            EXPECT_TRUE(st.sql.contains(QStringLiteral("tsql_contains("))) << st.sql.toStdString();
            EXPECT_EQ(st.sql.count(QStringLiteral("tsql_contains(")), 1) << st.sql.toStdString();
            Rows rows;
            Rows expected;
            ASSERT_TRUE(db.query(st.sql, &rows, &error)) << error.toStdString();
            ASSERT_TRUE(db.query(nativeSearch(pattern, negated), &expected, &error)) << error.toStdString();
            EXPECT_EQ(rows, expected) << st.sql.toStdString() << "\n"
                                      << show(rows) << "expected\n"
                                      << show(expected);
        }
    }
}

// Only neighbouring searches for the same text share a call; other operands keep their places,
// and patterns that are not a plain "contains" keep their LIKE.
TEST(tsql_Contains, MergesOnlyNeighbouringSearchesForOneText)
{
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    const struct
    {
        const char* where;
        int calls;
        bool like;
    } cases[] = {
        {"Member_ID like '%a%' or Member_Name like '%a%'", 1, false},
        {"Member_ID like '%a%' or Member_Name like '%b%'", 2, false},
        {"Member_ID like '%a%' or Member_zt=1 or Member_Name like '%a%'", 2, false},
        {"Member_Name like '%a%'", 1, false},
        {"Member_Name not like '%a%' or Member_ID like '%a%'", 2, false},
        {"Member_ID like '%a' or Member_Name like '%a'", 0, true},
        {"Member_ID like '%a_b%' or Member_Name like '%a_b%'", 0, true},
        {"Member_ID like '%k%' or Member_Name like '%k%'", 0, true},
        {"Member_Pass like '%a%' or Member_Name like '%a%'", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const TranslatedStatement st = translator.translateQuery(
            QStringLiteral("select Member_ID from Member where ") + QString::fromUtf8(c.where));
        EXPECT_EQ(st.sql.count(QStringLiteral("tsql_contains(")), c.calls) << st.sql.toStdString();
        EXPECT_EQ(st.sql.contains(QStringLiteral("LIKE")) || st.sql.contains(QStringLiteral("tsql_like")),
                  c.like)
            << st.sql.toStdString();
    }
}

// The text searched for is part of the translation, so a cached one serves only its own text;
// nor does a pattern SQLite's LIKE runs serve one of the same length that it cannot run.
TEST(tsql_Contains, CachedTranslationsKeepTheirOwnText)
{
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    TranslationCache cache(translator);
    for (const char* fragment :
         {"%ab%", "%cd%", "%ks%", "%ab%", "%s%", "%a_%", "%ab", "%ks", "%a_b", "%k_s"}) {
        const QString text = QStringLiteral("select Member_ID from Member where Member_ID like ") +
                             quoteText(QString::fromUtf8(fragment)) +
                             QStringLiteral(" or Member_Name like ") + quoteText(QString::fromUtf8(fragment));
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(cache.translateQuery(text), translator.translateQuery(text));
        const BoundStatement bound = cache.translateQueryBound(text);
        Rows viaBound;
        Rows viaFresh;
        QString error;
        ASSERT_TRUE(db.query(bound.statement.sql, bound.values, &viaBound, &error)) << error.toStdString();
        ASSERT_TRUE(db.query(translator.translateQuery(text).sql, &viaFresh, &error)) << error.toStdString();
        EXPECT_EQ(viaBound, viaFresh);
    }
}

} // namespace zd::tsql::test
