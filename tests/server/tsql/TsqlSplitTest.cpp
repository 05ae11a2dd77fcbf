/*
 * Checks the split plan that comes with a translated query, which tells a runner whether the query
 * may run in ranges of its first sort key and how. A table of queries drives the main test, which
 * compares the plan and then takes the ORDER BY clause and its reversed twin apart item by item. A
 * second test asks the cache for the same query with two different literals and compares its plan
 * with a fresh translation.
 */
#include "tests/server/tsql/TsqlTestSupport.h"

namespace zd::tsql::test {
namespace {

// Which queries may run in ranges of their first ORDER BY key, and the key, direction and clause
// they give the runner; the clause must be the very end of the SQL.
struct SplitCase
{
    // Becomes the test's name with no index added, so labels must stay different from each other
    // once made printable.
    const char* label;
    const char* tsql;
    const char* key; // empty: no split
    bool descending;
    bool hasWhere;
    // Zero-based place of the key in the select list: Date_Time is the fourth column of the first
    // case, hence 3. Rows without a split carry -1.
    int output;
};

// The first three rows can be split, the others cannot. TOP, DISTINCT, grouping and UNION work on
// the whole result, so running them range by range could change it: TOP 10 would give up to ten
// rows for each range.
const SplitCase kSplitCases[] = {
    {"lines of a range, newest first",
     "select a.id,a.Member_ID,b.Member_Name,a.Date_Time,a.dj from Member_Consumption a left join Member b "
     "on a.Member_ID=b.Member_ID where left(a.Date_Time,10)>='2024-01-01' order by a.Date_Time desc,a.id "
     "desc",
     "\"a\".\"Date_Time\"", true, true, 3},
    {"no WHERE, oldest first", "select Date_Time,T_Name from Member_Consumption order by Date_Time",
     "\"Member_Consumption\".\"Date_Time\"", false, false, 0},
    {"an ordinal after the key",
     "select Date_Time,T_Name from Member_Consumption where dj>0 order by Date_Time, 2 desc",
     "\"Member_Consumption\".\"Date_Time\"", false, true, 0},
    {"grouped",
     "select Date_Time,count(*) as n from Member_Consumption group by Date_Time order by Date_Time", "",
     false, false, -1},
    {"an aggregate alone", "select max(Date_Time) as d from Member_Consumption order by 1", "", false, false,
     -1},
    {"top", "select top 10 Date_Time from Member_Consumption order by Date_Time desc", "", false, false, -1},
    {"distinct", "select distinct Date_Time from Member_Consumption order by Date_Time", "", false, false,
     -1},
    {"union",
     "select Date_Time from Member_Consumption union all select Date_Time from StockChange order by 1", "",
     false, false, -1},
    {"key not among the outputs", "select T_Name from Member_Consumption order by Date_Time desc", "", false,
     false, -1},
    {"key of the joined table",
     "select b.Member_Name,a.Date_Time from Member b left join Member_Consumption a on "
     "a.Member_ID=b.Member_ID order by a.Date_Time",
     "", false, false, -1},
    {"a right join may pair nothing with the key's rows",
     "select a.Date_Time,b.Member_Name from "
     "Member_Consumption a right join Member b on a.Member_ID=b.Member_ID order by a.Date_Time",
     "", false, false, -1},
    {"key computed", "select left(Date_Time,10) as d from Member_Consumption order by left(Date_Time,10)", "",
     false, false, -1},
    {"a literal later in the clause",
     "select Date_Time,dj from Member_Consumption order by Date_Time, dj + 1", "", false, false, -1},
    {"a number as key", "select id,Date_Time from Member_Consumption order by id desc", "", false, false, -1},
};

class TsqlSplitCase : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(TsqlSplitCase, SaysWhetherAndHowTheQueryRunsInRanges)
{
    const SplitCase& c = GetParam();
    const Catalogue catalogue = shopCatalogue();
    const TsqlTranslator translator(catalogue);
    const TranslatedStatement st = translator.translateQuery(QString::fromUtf8(c.tsql));
    EXPECT_EQ(st.split.key, QString::fromUtf8(c.key)) << st.sql.toStdString();
    // Without a key the other parts of the plan have no meaning and are not compared.
    if (st.split.key.isEmpty())
        return;
    EXPECT_EQ(st.split.descending, c.descending);
    EXPECT_EQ(st.split.hasWhere, c.hasWhere);
    EXPECT_EQ(st.split.output, c.output);
    // The plan stores the clause as a length counted from the end of the SQL, so anything appended
    // after it would break this.
    const QString tail = st.sql.right(st.split.tail);
    EXPECT_TRUE(tail.startsWith(QLatin1String(" ORDER BY "))) << tail.toStdString();
    // A single occurrence shows that swapping the tail replaces the whole sort order.
    EXPECT_EQ(st.sql.count(QLatin1String(" ORDER BY ")), 1);
    // Each item the other way round, in the same order.
    const QString head = QStringLiteral(" ORDER BY ");
    ASSERT_TRUE(st.split.reverseTail.startsWith(head));
    // Splitting on a comma and blank works because no sort item in the table contains one itself.
    const QStringList items = tail.mid(head.size()).split(QStringLiteral(", "));
    const QStringList reversed = st.split.reverseTail.mid(head.size()).split(QStringLiteral(", "));
    // Must stop the test on a mismatch, as the loop uses one index for both lists.
    ASSERT_EQ(reversed.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool down = items[i].endsWith(QLatin1String(" DESC"));
        // " DESC" is five characters long, so chopping five turns a descending item into an
        // ascending one. Ascending items carry no keyword.
        EXPECT_EQ(reversed[i], down ? items[i].chopped(5) : items[i] + QLatin1String(" DESC"));
    }
}

INSTANTIATE_TEST_SUITE_P(tsql_split, TsqlSplitCase, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& test) {
                             return printable(test.param.label);
                         });

// The cache's answer for a text with other literals carries the same plan, and its clause is
// still the end of the SQL with its literals bound as parameters.
TEST(tsql_split, CacheKeepsThePlan)
{
    const Catalogue catalogue = shopCatalogue();
    const TsqlTranslator translator(catalogue);
    TranslationCache cache(translator);
    const auto text = [](const char* name) {
        return QStringLiteral(
                   "select a.Date_Time,a.T_Name from Member_Consumption a where a.T_Name<>'%1' and "
                   "left(a.Date_Time,10)>='2024-01-01' order by a.Date_Time desc,a.id")
            .arg(QLatin1String(name));
    };
    cache.translateQueryBound(text("x"));
    const BoundStatement bound = cache.translateQueryBound(text("y"));
    // Shows that the second answer really came from the cache; otherwise the comparisons below
    // would prove nothing.
    EXPECT_EQ(cache.hits(), 1);
    const TranslatedStatement fresh = translator.translateQuery(text("y"));
    // Two empty plans would also be equal, so the key is checked first.
    EXPECT_FALSE(bound.statement.split.key.isEmpty());
    EXPECT_EQ(bound.statement.split, fresh.split);
    // Only the clause is compared, because the SQL before it differs: one has parameters where the
    // other has literals.
    EXPECT_EQ(bound.statement.sql.right(bound.statement.split.tail), fresh.sql.right(fresh.split.tail));
    EXPECT_FALSE(bound.values.isEmpty());
}

} // namespace
} // namespace zd::tsql::test
