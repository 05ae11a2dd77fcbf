#include "server/tsql/Emitter.h"
#include "tests/server/tsql/TsqlTestSupport.h"

using namespace Qt::StringLiterals;

namespace zd::tsql::test {
namespace {

// Time stamps and texts that sit on every edge of a day: its first and last second, the day
// alone, shorter texts, a ':' (the successor of '9') in the tenth place, letters of either case
// and characters beyond ASCII after the day, the empty text and NULL.
const char* const kStamps[] = {
    "2024-03-01 00:00:00",
    "2024-03-01 23:59:59",
    "2024-03-01",
    "2024-03-0",
    "2024-03",
    "2024-02-29 23:59:59",
    "2024-03-02 00:00:00",
    "2024-03-09 00:00:00",
    "2024-03-09 23:59:59",
    "2024-03-0:",
    "2024-03-0: 10:00:00",
    "2024-03-10 00:00:00",
    "2024-03-31 23:59:59",
    "2024-04-01 00:00:00",
    "2024-03-01A",
    "2024-03-01a",
    "2024-03-01\u00e9",
    "2024-03-01会员",
    "2024-03-1",
    "",
    "2024-03-01:",
    "9999-12-31 23:59:59",
    "0000-00-00",
    "2024-03-01\U0001F600 12:00",
};

// Each condition as a client writes it; `computed` makes the day a computed value, which keeps
// the comparison of the first ten characters as written.
struct DayCase
{
    const char* condition;
    bool rewritten;
};

const DayCase kConditions[] = {
    {"left(rq,10) = '2024-03-01'", true},
    {"left(rq,10) = '2024-03-09'", true},
    {"left(rq,10) < '2024-03-09'", true},
    {"left(rq,10) <= '2024-03-09'", true},
    {"left(rq,10) > '2024-03-09'", true},
    {"left(rq,10) >= '2024-03-09'", true},
    {"left(rq,10) >= '2024-03-01' and left(rq,10) <= '2024-03-31'", true},
    {"'2024-03-09' < left(rq,10)", true},
    {"'2024-03-09' >= left(rq,10)", true},
    {"left(rq,10) between '2024-03-01' and '2024-03-09'", true},
    {"left(rq,10) between '2024-03-01' and '2024-03-01'", true},
    {"left(rq,10) not between '2024-03-01' and '2024-03-09'", true},
    {"not (left(rq,10) <= '2024-03-09')", true},
    {"left(rq,10) between '2024-03-10' and '2024-03-01'", true},
    // Not a day: kept as written.
    {"left(rq,10) >= '2024-3-1'", false},
    {"left(rq,10) <= '2024/03/09'", false},
    {"left(rq,10) <= '2024-03-0A'", false},
    {"left(rq,10) <= '2024-03-01 '", false},
    {"left(rq,7) <= '2024-03'", false},
    {"left(rq,10) <> '2024-03-01'", false},
    {"left(rq,10) between '2024-03-01' and 'zzzz'", false},
};

QString computed(QString condition)
{
    // Every day literal becomes ''+'day', which no rewrite reads.
    QString out;
    bool inQuote = false;
    for (const QChar ch : condition) {
        if (ch == u'\'' && !inQuote)
            out += QStringLiteral("''+");
        if (ch == u'\'')
            inQuote = !inQuote;
        out += ch;
    }
    return out;
}

} // namespace

// The range a rewritten day comparison emits selects exactly the rows the comparison of the
// first ten characters selects, for every text, NULL and the empty text included.
TEST(tsql_DayRange, SelectsTheSameRowsAsTheFirstTenCharacters)
{
    ShopDb db;
    QString error;
    // A nullable text column holds the stamps.
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM Member"), &error)) << error.toStdString();
    int n = 0;
    for (const char* stamp : kStamps)
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Member (Member_ID, SrSMS_ZT) VALUES (") +
                                quoteText(QString::number(++n)) + u',' + quoteText(QString::fromUtf8(stamp)) +
                                u')',
                            &error))
            << error.toStdString();
    ASSERT_TRUE(
        db.exec(QStringLiteral("INSERT INTO Member (Member_ID, SrSMS_ZT) VALUES ('null', NULL)"), &error))
        << error.toStdString();

    TsqlTranslator translator(db.catalogue());
    for (const DayCase& c : kConditions) {
        const QString condition = QString::fromUtf8(c.condition).replace(u"rq"_s, u"SrSMS_ZT"_s);
        SCOPED_TRACE(c.condition);
        const QString select = QStringLiteral("select Member_ID, SrSMS_ZT from Member where ");
        const TranslatedStatement st = translator.translateQuery(select + condition);
        const TranslatedStatement original = translator.translateQuery(select + computed(condition));
        ASSERT_TRUE(original.sql.contains(QStringLiteral("tsql_left"))) << original.sql.toStdString();
        EXPECT_EQ(!st.sql.contains(QStringLiteral("tsql_left")), c.rewritten) << st.sql.toStdString();
        Rows rows;
        Rows expected;
        ASSERT_TRUE(db.query(st.sql, &rows, &error)) << error.toStdString();
        ASSERT_TRUE(db.query(original.sql, &expected, &error)) << error.toStdString();
        EXPECT_EQ(rows, expected) << show(rows) << "expected\n" << show(expected);
    }
}

// The range's upper end is computed from the day, so a cached translation of one day range
// must not serve another.
TEST(tsql_DayRange, CachedTranslationsKeepTheirOwnDays)
{
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    TranslationCache cache(translator);
    const QString shape =
        QStringLiteral("select Member_ID from Member where left(Member_JoinDate,10) between '%1' and '%2'");
    const QStringList days = {QStringLiteral("2024-03-01"), QStringLiteral("2024-03-09"),
                              QStringLiteral("2024-12-31"), QStringLiteral("2024-03-01")};
    for (const QString& day : days) {
        const QString text = shape.arg(day, day);
        SCOPED_TRACE(text.toStdString());
        const TranslatedStatement fresh = translator.translateQuery(text);
        EXPECT_EQ(cache.translateQuery(text), fresh);
        const BoundStatement bound = cache.translateQueryBound(text);
        Rows viaBound;
        Rows viaFresh;
        QString error;
        ASSERT_TRUE(db.query(bound.statement.sql, bound.values, &viaBound, &error)) << error.toStdString();
        ASSERT_TRUE(db.query(fresh.sql, &viaFresh, &error)) << error.toStdString();
        EXPECT_EQ(viaBound, viaFresh);
    }
    EXPECT_GT(cache.hits(), 0);
}

} // namespace zd::tsql::test
