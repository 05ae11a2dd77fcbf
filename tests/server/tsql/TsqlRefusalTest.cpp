/*
 * Checks that the translator turns down T-SQL it cannot carry over faithfully, and does so with an
 * exact message and position. One table of refused texts drives two tests: a parameterised one
 * that calls the translator directly, and one that sends the same rows through the translation
 * cache. A separate test works on generated texts, showing that extreme nesting is refused while
 * long but ordinary statements still translate to SQL the database can prepare. Nothing here
 * executes a statement; a refusal is a thrown TsqlError, and reaching the line after the call
 * counts as a failure.
 */
#include "tests/server/tsql/TsqlTestSupport.h"

namespace zd::tsql::test {
namespace {

// Picks which of the translator's two entry points gets the text. The choice changes the outcome:
// "delete from Sys_Log" is refused as a query because only a SELECT may go there, while a SELECT
// inside a batch is refused with advice to send it as a query.
enum class As
{
    Query,
    Batch
};

struct Refusal
{
    As as;
    // UTF-8 source text, converted to a QString before the call. Positions in the message count
    // from its first character, so adding or removing even a blank here can shift the expected
    // column.
    const char* text;
    const char* message;
};

// Each row should hold one mistake, since the first one found decides the message. Positions point
// at the offending word, not at the start of the statement: "commit" follows the 20 characters of
// "delete from Sys_Log " and is reported at column 21. The names [t%2] and [%1%] look like
// QString::arg place markers on purpose, and must come out in the message unchanged. A new row is
// picked up by both the direct test and the cache test.
const Refusal kRefusals[] = {
    // Constructs no client text needs: refused by name, never run with another meaning.
    {As::Batch, "declare @x int", "Declaring variables (DECLARE) is not supported (line 1, column 1)"},
    {As::Batch, "DECLARE c CURSOR FOR select 1",
     "A cursor (DECLARE ... CURSOR) is not supported (line 1, column 1)"},
    {As::Batch, "set @x = 1", "Setting a variable (SET @x) is not supported (line 1, column 1)"},
    {As::Batch, "set nocount on", "A SET option is not supported (line 1, column 1)"},
    {As::Batch, "if 1=1 delete from Sys_Log", "Control of flow (IF) is not supported (line 1, column 1)"},
    {As::Batch, "while 1=1 delete from Sys_Log",
     "Control of flow (WHILE) is not supported (line 1, column 1)"},
    {As::Batch, "begin delete from Sys_Log end",
     "Control of flow (BEGIN) is not supported (line 1, column 1)"},
    {As::Batch, "begin tran",
     "Transaction statements (BEGIN TRANSACTION) are not supported: each call runs as one transaction (line "
     "1, "
     "column 1)"},
    {As::Batch, "delete from Sys_Log commit",
     "Transaction statements (COMMIT) are not supported: each call runs as one transaction (line 1, column "
     "21)"},
    {As::Batch, "exec sp_who", "Running a procedure (EXEC) is not supported (line 1, column 1)"},
    {As::Batch, "create table t (a int)", "Changing the schema (CREATE) is not supported (line 1, column 1)"},
    {As::Batch, "drop table Member", "Changing the schema (DROP) is not supported (line 1, column 1)"},
    {As::Batch, "alter table Member add x int",
     "Changing the schema (ALTER) is not supported (line 1, column 1)"},
    {As::Batch, "truncate table Sys_Log", "TRUNCATE TABLE is not supported (line 1, column 1)"},
    {As::Batch, "fetch next from c", "A cursor (FETCH) is not supported (line 1, column 1)"},
    {As::Query, "with t as (select 1 as a) select * from t",
     "A common table expression (WITH) is not supported (line 1, column 1)"},
    {As::Batch, "merge Member using Member_Temp on 1=1",
     "The statement MERGE is not supported (line 1, column 1)"},
    {As::Batch, "grant select on Member to x", "The statement GRANT is not supported (line 1, column 1)"},
    {As::Query, "select * into #t from Member", "SELECT ... INTO is not supported (line 1, column 10)"},
    {As::Query, "select Member_ID into Member_Copy from Member",
     "SELECT ... INTO is not supported (line 1, column 18)"},
    {As::Query, "select * from #t", "A temporary table (#t) is not supported (line 1, column 15)"},
    {As::Batch, "insert into #t values (1)", "A temporary table (#t) is not supported (line 1, column 13)"},
    {As::Query, "select @x", "A variable (@x) is not supported (line 1, column 8)"},
    {As::Query, "select @@rowcount", "The system variable @@rowcount is not supported (line 1, column 8)"},
    {As::Query, "select row_number() over (order by Member_ID) from Member",
     "A window function (OVER) is not supported (line 1, column 21)"},
    {As::Query, "select top 10 percent * from Member", "TOP ... PERCENT is not supported (line 1, column 8)"},
    {As::Query, "select Member_ID from Member intersect select S_ID from Services",
     "INTERSECT is not supported (line 1, column 30)"},
    {As::Query, "select Member_ID collate Chinese_PRC_CS_AS from Member",
     "COLLATE is not supported (line 1, column 18)"},
    {As::Query, "select * from Member with (index(ix))",
     "The table hint 'index' is not supported (line 1, column 28)"},
    {As::Query, "select * from Member m cross apply Member_Package p",
     "CROSS APPLY is not supported (line 1, column 24)"},
    {As::Query, "select cast(Member_ID as date) from Member",
     "Converting to the type 'date' is not supported (line 1, column 26)"},
    {As::Query, "select convert(varchar(10), getdate(), 999)",
     "The style 999 of CONVERT from datetime to varchar is not supported (line 1, column 40)"},
    {As::Query, "select getdate() - getdate()",
     "Subtracting datetime values is not supported: use datediff (line 1, column 18)"},

    // Names the catalogue does not know, so that typos fail clearly.
    {As::Query, "select * from Membr", "Invalid object name 'Membr' (line 1, column 15)"},
    {As::Query, "select Member_ID\nfrom Membr", "Invalid object name 'Membr' (line 2, column 6)"},
    {As::Query, "select Membr_ID from Member", "Invalid column name 'Membr_ID' (line 1, column 8)"},
    {As::Query, "select * from srv_session", "Invalid object name 'srv_session' (line 1, column 15)"},
    {As::Query, "select Chain_ID from Member, Staff", "Ambiguous column name 'Chain_ID' (line 1, column 8)"},
    {As::Query, "select x.Member_ID from Member",
     "The multi-part identifier \"x.Member_ID\" could not be bound (line 1, column 8)"},
    {As::Query, "select Member.Member_ID from Member m",
     "The multi-part identifier \"Member.Member_ID\" could not be bound (line 1, column 8)"},
    {As::Query, "select * from Member, Member",
     "The objects \"Member\" and \"Member\" in the FROM clause have the same exposed names; use an alias to "
     "tell them "
     "apart (line 1, column 23)"},
    {As::Query, "select foo(1)", "'foo' is not a recognized built-in function name (line 1, column 8)"},
    {As::Query, "select left('a')", "The left function requires 2 argument(s) (line 1, column 8)"},
    {As::Query, "select ident_current('Nothing')", "Invalid object name 'Nothing' (line 1, column 22)"},

    // Rules T-SQL itself enforces.
    {As::Query, "select Member_ID from Member union select S_ID, S_Name from Services",
     "All queries combined using a UNION or EXCEPT operator must have an equal number of expressions in "
     "their "
     "select lists (line 1, column 36)"},
    {As::Query, "select * from (select Member_ID from Member order by Member_ID) t",
     "ORDER BY is not allowed in a sub-query or derived table unless TOP is also given (line 1, column 16)"},
    {As::Query, "select Member_ID from Member union select S_ID from Services order by S_Name",
     "ORDER BY items must appear in the select list if the statement contains a UNION or EXCEPT operator "
     "(line 1, "
     "column 71)"},
    {As::Query, "select distinct Member_Card_Type from Member order by Member_ID",
     "ORDER BY items must appear in the select list if SELECT DISTINCT is given (line 1, column 55)"},
    {As::Query, "select * from (select Member_ID, Member_ID from Member) t",
     "The column 'Member_ID' was given more than once for 't' (line 1, column 15)"},
    {As::Query, "select * from (select count(*) from Member) t",
     "No column name was given for column 1 of 't' (line 1, column 15)"},
    {As::Query, "select * from (select 1 as a) as [t%2] (a, b)",
     "'t%2' has 1 columns but 2 column names were given (line 1, column 15)"},
    {As::Query, "select * from (select 1 as a, 2) [%1%]",
     "No column name was given for column 2 of '%1%' (line 1, column 15)"},
    {As::Query, "select sum(Member_Name) from Member",
     "Operand data type varchar is invalid for the sum operator (line 1, column 8)"},
    {As::Query, "select Member_Name * Member_Tel from Member",
     "Operand data type varchar is invalid for the '*' operator (line 1, column 20)"},
    {As::Query, "select case when 1=1 then null end",
     "At least one of the result expressions in a CASE must not be NULL (line 1, column 8)"},
    {As::Batch, "update Member set Member_ID = 'x', member_id = 'y'",
     "The column name 'Member_ID' is given more than once in the SET clause (line 1, column 36)"},
    {As::Batch, "update Services_Lb set id = 5",
     "Cannot update the identity column 'id' (line 1, column 24)"},
    {As::Batch, "insert into Services_Lb (id) values (5)",
     "Cannot insert an explicit value for the identity column 'id' of the table 'Services_Lb' (line 1, "
     "column 26)"},
    {As::Batch, "insert into P_Unit values ('a', 'b')",
     "There are more values in the VALUES clause than columns in the INSERT statement (2 for 1) (line 1, "
     "column "
     "28)"},
    {As::Batch, "insert into P_Unit (P_Unit, P_Unit) values ('a', 'b')",
     "The column name 'P_Unit' is given more than once in the column list of an INSERT (line 1, column 29)"},
    {As::Batch, "insert into Member_Account (Member_ID, YS) values ('00001', getdate())",
     "Implicit conversion from datetime to money is not allowed: use CONVERT (line 1, column 61)"},

    // A secret column is neither read nor written through statements.
    {As::Batch, "update Users set U_Pass = 'x' where U_Name = 'admin'",
     "The column 'U_Pass' of 'Users' cannot be written by a statement (line 1, column 18)"},
    {As::Batch, "insert into Users values ('2', 'u', 'p', '01')",
     "The column 'U_Pass' of 'Users' cannot be written by a statement (line 1, column 13)"},

    // Text that is not a statement at all.
    {As::Query, "select 'abc", "Unclosed quotation mark after the character string 'abc' (line 1, column 8)"},
    {As::Query, "select * from Member /* x", "Missing end comment mark '*/' (line 1, column 22)"},
    {As::Query, "select [Member_ID from Member",
     "Unclosed quoted name [Member_ID from Member (line 1, column 8)"},
    {As::Query, "select * from", "Incomplete statement: a table name expected (line 1, column 14)"},
    {As::Query, "select Member_ID from Member where",
     "Incomplete statement: the text ends too early (line 1, column 35)"},
    {As::Query, "select Member_ID from Member order by Member_Name union select S_ID from Services",
     "Incorrect syntax near 'union' (line 1, column 51)"},
    {As::Query, "select Member_ID from Member where Member_zt = = 1",
     "Incorrect syntax near '=' (line 1, column 48)"},
    {As::Query, "select Member_ID from Member where Member_ID = `x`",
     "Incorrect syntax near '`' (line 1, column 48)"},
    {As::Query, "", "The query text is empty"},
    {As::Batch, " ; ", "The statement text is empty"},

    // The right statement for the right call.
    {As::Query, "select 1 select 2",
     "Only one query may be sent here, found 2 statements (the second at line 1, column 10)"},
    {As::Query, "delete from Sys_Log", "Only a SELECT may be sent here (line 1, column 1)"},
    {As::Batch, "delete from Sys_Log select 1",
     "A SELECT cannot run as a statement: send it as a query (line 1, column 21)"},
};

// GoogleTest finds this overload through the namespace of Refusal and uses it to show the
// parameter. Without it, a failing row would be shown as the raw bytes of the struct, which says
// nothing about the text.
void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.text;
}

// Holds no set-up of its own. It only carries the parameter type, so that every table row becomes
// a separate test that can fail or be run alone.
class TsqlRefusal : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(TsqlRefusal, RefusesWithAClearMessage)
{
    const Refusal& r = GetParam();
    // Declared before the translator built from it, so it is also destroyed after it.
    const Catalogue catalogue = shopCatalogue();
    TsqlTranslator translator(catalogue);
    try {
        // The entry point also decides the wording for input with nothing in it: an empty query
        // gives "The query text is empty", while a batch of " ; " holds a separator but no
        // statement and gives "The statement text is empty".
        if (r.as == As::Query)
            translator.translateQuery(QString::fromUtf8(r.text));
        else
            translator.translateBatch(QString::fromUtf8(r.text));
        // Reached only if the call returned normally, so acceptance is the failure. An exception
        // of another type is not caught below and fails the test too, which means a refusal has to
        // arrive as a TsqlError.
        FAIL() << "accepted: " << r.text;
    } catch (const TsqlError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(r.message));
        // The same words must be available both as a QString and as the UTF-8 bytes of what(), so
        // callers that only know the standard exception interface see the full message.
        EXPECT_STREQ(e.what(), r.message);
    }
}

INSTANTIATE_TEST_SUITE_P(tsql_shop, TsqlRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& test) {
                             // GoogleTest needs parameter names that are unique and not empty. The
                             // row's index guarantees both, even for the row with empty text and
                             // for texts that look alike once made printable. Inserting a row
                             // therefore renames the tests after it.
                             return printable(test.param.text) + "_" + std::to_string(test.index);
                         });

} // namespace
} // namespace zd::tsql::test

namespace zd::tsql::test {
namespace {

// Hostile nesting is refused before any walk over the tree can exhaust the stack.
TEST(tsql_Depth, DeepTextsAreRefusedAndOrdinaryOnesKept)
{
    const Catalogue catalogue = shopCatalogue();
    TsqlTranslator translator(catalogue);
    // Repeat count for all the generated texts below but the nested EXISTS one, which uses 300
    // levels.
    const int n = 100000;
    // Each text grows deep through a different construct, because a limit on brackets alone would
    // miss the others. Chains such as 1+1+1 or a run of joins have no brackets, yet a
    // left-to-right parse can nest them one level per operator. The blank in "- " matters: two
    // minus signs side by side would start a comment, and the text would no longer be a chain of
    // negations. The EXISTS text opens 300 sub-queries and closes them with 300 brackets.
    const QString tooDeep[] = {
        QStringLiteral("select ") + QString(n, QLatin1Char('(')) + QStringLiteral("1") +
            QString(n, QLatin1Char(')')),
        QStringLiteral("select 1") + QStringLiteral("+1").repeated(n),
        QStringLiteral("select 1 from Member where ") + QStringLiteral("not ").repeated(n) +
            QStringLiteral("1=1"),
        QStringLiteral("select ") + QStringLiteral("- ").repeated(n) + QStringLiteral("1"),
        QStringLiteral("select * from Member") + QStringLiteral(" join Member_Package on 1=1").repeated(n),
        QStringLiteral("select 1 where exists (").repeated(300) + QStringLiteral("select 1") +
            QString(300, QLatin1Char(')')),
    };
    for (const QString& text : tooDeep) {
        try {
            translator.translateQuery(text);
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried. Only the first 60 characters are printed, as the join text alone runs to
            // about 2.7 million.
            ADD_FAILURE() << "accepted " << text.left(60).toStdString();
        } catch (const TsqlError& e) {
            // Only the start is compared, which leaves the rest of the message free to differ from
            // text to text.
            EXPECT_TRUE(e.message().startsWith(QLatin1String("The statement is nested too deeply")))
                << e.message().toStdString();
        }
    }

    QStringList items;
    // Pads each number with zeros to eight digits, so 42 becomes '00000042' and the list holds
    // 10000 different literals.
    for (int i = 0; i < 10000; ++i)
        items << QStringLiteral("'%1'").arg(i, 8, 10, QLatin1Char('0'));
    // The other side of the limit: these must pass. The IN list is long but flat, so its 10000
    // items must not count as depth. The rest nest moderately, with 50 brackets, 150 additions and
    // 100 OR terms. Together with the texts above they leave room for the limit to move, but it
    // must let 150 additions through and stop 100000.
    const QString ordinary[] = {
        QStringLiteral("select S_ID from Services where Services_Lb in (%1)")
            .arg(items.join(QLatin1Char(','))),
        QStringLiteral("select ") + QString(50, QLatin1Char('(')) + QStringLiteral("1") +
            QString(50, QLatin1Char(')')),
        QStringLiteral("select 1") + QStringLiteral("+1").repeated(150),
        QStringLiteral("select Member_ID from Member where ") +
            QStringLiteral("Member_Name like '%a%' or ").repeated(100) + QStringLiteral("1=0"),
    };
    ShopDb db;
    for (const QString& text : ordinary) {
        // There is no try block here, so a refusal escapes as an exception and fails the test.
        const TranslatedStatement st = translator.translateQuery(text);
        QString error;
        // Being accepted by the translator is not enough: the database has limits of its own, and
        // the SQL must also get through its parser.
        EXPECT_TRUE(db.prepares(st.sql, &error)) << error.toStdString();
    }
}

// What the translator refuses the cache refuses too, with the same message, however the
// literals change.
TEST(tsql_TranslationCache, RefusalsStayRefusals)
{
    const Catalogue catalogue = shopCatalogue();
    const TsqlTranslator translator(catalogue);
    // One cache serves all the rows, so whatever it keeps from earlier texts is present when later
    // ones are checked. It is built on the same translator that gives the answers it is compared
    // with.
    TranslationCache cache(translator);
    for (const Refusal& r : kRefusals)
        expectCacheAgreesWithChangedLiterals(translator, cache, QString::fromUtf8(r.text), r.as == As::Query);
}

} // namespace
} // namespace zd::tsql::test
