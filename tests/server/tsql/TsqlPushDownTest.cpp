/*
 * Tests that a filter on a joined derived table's key gives the same rows whether or not the
 * translator repeats it inside the derived table. Each case translates a query and a reference
 * with the same meaning, runs both on a fixture with added rows and compares them; how often the
 * compared text stands in the translated SQL tells whether the filter went in. The same queries
 * then go through TranslationCache, and a last test checks the member list against fixed sums,
 * which a fault shared by query and reference could not hide.
 */
#include "tests/server/tsql/TsqlTestSupport.h"

#include <algorithm>

namespace zd::tsql::test {
namespace {

// The member list as the client sends it, before its filter.
#define MEMBER_LIST_WITH_PACKAGES                                                                            \
    "select Member.Member_ID, Member_Name, isnull(zcs,0) as zcs from Member left join (select "              \
    "member_id,sum(Package_SYCS) as zcs from Member_Package group by member_id) as t on "                    \
    "Member.Member_id=t.Member_id"

// A filter the outer query puts on a joined derived table's key goes into the derived table only
// where it cannot change the rows. `reference` means the same but is never pushed (IN instead of
// =); `compared` is printed once in the translation for the outer WHERE, and once more when the
// filter went in.
struct PushCase
{
    // Becomes the test's name through printable(), so two cases must not end up with the same one.
    const char* label;
    const char* tsql;
    const char* reference;
    // Must be a text that occurs only where the filter is printed. The integer case uses the whole
    // comparison with its bracket, since a bare 1 could stand elsewhere in the SQL.
    const char* compared;
    int times;
};

// The cases with 1 show what a pushed filter would spoil. With TOP, the inner select would take
// the first row of member 00002 instead of the first row of the table. With max(Member_ID) over
// the whole table, the count would cover one member's packages instead of all. Where one column
// compares by exact case and the other does not, 'ABC123' could match different rows inside and
// outside.
const PushCase kPushCases[] = {
    {"member list by number", MEMBER_LIST_WITH_PACKAGES " where Member.Member_ID='ab7'",
     MEMBER_LIST_WITH_PACKAGES " where Member.Member_ID in ('ab7')", "'ab7'", 2},
    {"number in other case, packages in both cases",
     MEMBER_LIST_WITH_PACKAGES " where Member.Member_ID='AB7'",
     MEMBER_LIST_WITH_PACKAGES " where Member.Member_ID in ('AB7')", "'AB7'", 2},
    {"literal first, member without packages", MEMBER_LIST_WITH_PACKAGES " where '00010'=Member.Member_ID",
     MEMBER_LIST_WITH_PACKAGES " where Member.Member_ID in ('00010')", "'00010'", 2},
    {"beside other terms",
     MEMBER_LIST_WITH_PACKAGES " where Member_zt=0 and Member.Member_ID='00001' and zcs>0",
     MEMBER_LIST_WITH_PACKAGES " where Member_zt=0 and Member.Member_ID in ('00001') and zcs>0", "'00001'",
     2},
    {"derived table on the left of an inner join",
     "select t.k, t.n, Member_Name from (select Member_ID as k, count(*) as n from Member_Package group by "
     "Member_ID) t join Member on t.k = Member.Member_ID where Member.Member_ID = '00001'",
     "select t.k, t.n, Member_Name from (select Member_ID as k, count(*) as n from Member_Package group by "
     "Member_ID) t join Member on t.k = Member.Member_ID where Member.Member_ID in ('00001')",
     "'00001'", 2},
    {"derived table with column names and its own filter",
     "select Member.Member_ID, t.z from Member left join (select Member_ID, sum(Package_SYCS) from "
     "Member_Package where Package_lx=0 group by Member_ID) as t (k, z) on Member.Member_ID = t.k where "
     "Member.Member_ID = '00001'",
     "select Member.Member_ID, t.z from Member left join (select Member_ID, sum(Package_SYCS) from "
     "Member_Package where Package_lx=0 group by Member_ID) as t (k, z) on Member.Member_ID = t.k where "
     "Member.Member_ID in ('00001')",
     "'00001'", 2},
    {"derived table without grouping",
     "select p.S_id, Member_Name from Member join (select Member_ID, S_id from Member_Package) p on "
     "p.Member_ID = Member.Member_ID where Member.Member_ID = '00001'",
     "select p.S_id, Member_Name from Member join (select Member_ID, S_id from Member_Package) p on "
     "p.Member_ID = Member.Member_ID where Member.Member_ID in ('00001')",
     "'00001'", 2},
    {"integer key",
     "select p.S_id, s.n from Member_Package p join (select Package_lx, count(*) as n from Member_Package "
     "group by Package_lx) s on p.Package_lx = s.Package_lx where p.Package_lx = 1",
     "select p.S_id, s.n from Member_Package p join (select Package_lx, count(*) as n from Member_Package "
     "group by Package_lx) s on p.Package_lx = s.Package_lx where p.Package_lx in (1)",
     "\"Package_lx\" = 1)", 2},
    // Where the filter would change the rows, or the comparisons differ, it stays outside.
    {"derived table with TOP",
     "select Member.Member_ID, t.Package_SYCS from Member left join (select top 1 Member_ID, Package_SYCS "
     "from Member_Package) t on Member.Member_ID = t.Member_ID where "
     "Member.Member_ID = '00002'",
     "select Member.Member_ID, t.Package_SYCS from Member left join (select top 1 Member_ID, Package_SYCS "
     "from Member_Package) t on Member.Member_ID = t.Member_ID where "
     "Member.Member_ID in ('00002')",
     "'00002'", 1},
    {"aggregate over the whole table",
     "select Member.Member_ID, t.n from Member join (select max(Member_ID) as Member_ID, count(*) as n from "
     "Member_Package) t on Member.Member_ID = t.Member_ID where Member.Member_ID = 'ab7'",
     "select Member.Member_ID, t.n from Member join (select max(Member_ID) as Member_ID, count(*) as n from "
     "Member_Package) t on Member.Member_ID = t.Member_ID where Member.Member_ID in ('ab7')",
     "'ab7'", 1},
    {"key not grouped",
     "select Member.Member_ID, t.n from Member join (select min(Member_ID) as Member_ID, count(*) as n from "
     "Member_Package group by S_id) t on Member.Member_ID = t.Member_ID where Member.Member_ID = '00001'",
     "select Member.Member_ID, t.n from Member join (select min(Member_ID) as Member_ID, count(*) as n from "
     "Member_Package group by S_id) t on Member.Member_ID = t.Member_ID where Member.Member_ID in ('00001')",
     "'00001'", 1},
    {"either of two numbers",
     MEMBER_LIST_WITH_PACKAGES " where Member.Member_ID='00001' or Member.Member_ID='00002'",
     MEMBER_LIST_WITH_PACKAGES " where Member.Member_ID in ('00001', '00002')", "'00001'", 1},
    {"right join",
     "select Member.Member_ID, t.zcs from (select Member_ID, sum(Package_SYCS) as zcs from Member_Package "
     "group by Member_ID) t right join Member on Member.Member_ID = t.Member_ID where Member.Member_ID = "
     "'00003'",
     "select Member.Member_ID, t.zcs from (select Member_ID, sum(Package_SYCS) as zcs from Member_Package "
     "group by Member_ID) t right join Member on Member.Member_ID = t.Member_ID where Member.Member_ID in "
     "('00003')",
     "'00003'", 1},
    {"exact and case-insensitive text",
     "select Member.Member_ID, x.n from Member join (select Member_Pass, count(*) as n from Member group by "
     "Member_Pass) x on Member.Member_U_ID = x.Member_Pass where Member.Member_U_ID = 'ABC123'",
     "select Member.Member_ID, x.n from Member join (select Member_Pass, count(*) as n from Member group by "
     "Member_Pass) x on Member.Member_U_ID = x.Member_Pass where Member.Member_U_ID in ('ABC123')",
     "'ABC123'", 1},
};

// Found by GoogleTest through the parameter's namespace; a failing case then shows its query
// instead of the bytes of the struct.
void PrintTo(const PushCase& c, std::ostream* os)
{
    *os << c.tsql;
}

class TsqlPushDownCase : public ::testing::TestWithParam<PushCase>
{
};

// Keys that differ in case only, a member whose login name is another's password in other case.
void addRows(ShopDb& db)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with the rows it has.
    QString error;
    // Three spellings of one number hold 4, 3 and 1, so a sum that ignores case gives 8, while one
    // that compares exactly would give 3 for 'ab7'.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Member (Member_ID, Member_Name, Member_U_ID) VALUES "
                                       "('ab7', '卡七', 'ABC123');"
                                       "INSERT INTO Member_Package (Member_ID, S_id, Package_SYCS) VALUES "
                                       "('AB7', 'S01', 4), ('ab7', 'S02', 3), ('Ab7', 'S03', 1)"),
                        &error))
        << error.toStdString();
}

// Sorts the rows because the queries compared here carry no order, and SQLite may return them
// differently once the filter moves.
Rows rowsOf(ShopDb& db, const TranslatedStatement& st)
{
    Rows rows;
    QString error;
    // A failed query is reported with its SQL and the rows are still returned, so the caller's
    // comparison runs as well.
    EXPECT_TRUE(db.query(st.sql, &rows, &error)) << error.toStdString() << "\n" << st.sql.toStdString();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The reference has to run on the same database as the query, after addRows; the expected rows are
// thus computed and not written down.
TEST_P(TsqlPushDownCase, GivesTheRowsOfTheUnfilteredJoin)
{
    const PushCase& c = GetParam();
    ShopDb db;
    addRows(db);
    TsqlTranslator translator(db.catalogue());
    const TranslatedStatement st = translator.translateQuery(QString::fromUtf8(c.tsql));
    const TranslatedStatement reference = translator.translateQuery(QString::fromUtf8(c.reference));
    // Checks the decision, which the rows alone cannot show: a filter needlessly kept outside
    // still gives the right rows, only with more work.
    EXPECT_EQ(st.sql.count(QString::fromUtf8(c.compared)), c.times) << st.sql.toStdString();
    // Pushing the filter must not change how the result's columns are described.
    EXPECT_EQ(st.columns, reference.columns);
    const Rows rows = rowsOf(db, st);
    const Rows want = rowsOf(db, reference);
    EXPECT_EQ(rows, want) << "got:\n" << show(rows) << "want:\n" << show(want) << st.sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(tsql_pushDown, TsqlPushDownCase, ::testing::ValuesIn(kPushCases),
                         [](const ::testing::TestParamInfo<PushCase>& test) {
                             return printable(test.param.label);
                         });

// The filter's literal is printed twice: the cache fills both places from the text.
TEST(tsql_pushDown, CacheGivesTheTranslatorsAnswers)
{
    const Catalogue catalogue = shopCatalogue();
    const TsqlTranslator translator(catalogue);
    TranslationCache cache(translator);
    for (const PushCase& c : kPushCases)
        expectCacheAgreesWithChangedLiterals(translator, cache, QString::fromUtf8(c.tsql), true);
    // The bound asks for one hit per case on average.
    EXPECT_GE(cache.hits(), qint64(std::size(kPushCases)));
}

// The member list by number reads rows for more than the member it looks for: the sums are
// those of that member's packages, whatever the case of the stored numbers.
TEST(tsql_pushDown, MemberListSumsOnlyThatMembersPackages)
{
    ShopDb db;
    addRows(db);
    TsqlTranslator translator(db.catalogue());
    // The fixed answers cover a number found in either case, a member whose packages add up to 7,
    // one without packages, whose missing sum isnull turns into 0, and a number that no member
    // has, which gives no row at all. For 'AB7' the answer shows the stored spelling ab7 and the
    // sum 4 + 3 + 1 = 8.
    const struct
    {
        const char* number;
        TextRows rows;
    } lookups[] = {
        {"ab7", {{"ab7", "卡七", "8"}}},
        {"AB7", {{"ab7", "卡七", "8"}}},
        {"00001", {{"00001", "王芳", "7"}}},
        {"00010", {{"00010", "bob", "0"}}},
        {"99999", {}},
    };
    for (const auto& l : lookups) {
        // The macro is a string literal, so the literal after it joins it at compile time; the
        // blank before where keeps the two apart.
        const TranslatedStatement st =
            translator.translateQuery(QStringLiteral(MEMBER_LIST_WITH_PACKAGES " where Member.Member_ID='") +
                                      QString::fromUtf8(l.number) + u'\'');
        EXPECT_EQ(rowsOf(db, st), toRows(l.rows)) << l.number;
    }
}

} // namespace
} // namespace zd::tsql::test
