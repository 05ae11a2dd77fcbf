/*
 * Runs translated INSERT, UPDATE and DELETE batches against a test database and reads the rows
 * back to see that they changed as T-SQL would change them. Each table case translates its whole
 * batch, runs it in one transaction, then translates and runs a check query whose rows are
 * compared as text. Further tests cover undoing a batch that fails half-way, refusing a batch
 * before anything runs, the kind and table reported for each statement, repeated use of one
 * translator, and agreement between cache and translator.
 */
#include "tests/server/tsql/TsqlTestSupport.h"

namespace zd::tsql::test {
namespace {

// Runs a translated batch the way the store does: one transaction, all or nothing.
bool runBatch(ShopDb& db, const QList<TranslatedStatement>& statements, QString* error)
{
    db.exec(QStringLiteral("BEGIN"));
    for (const TranslatedStatement& st : statements) {
        // Stops at the first failure, so later statements never run on a half-changed database.
        // The rollback below is called without the error argument, which keeps the failing
        // statement's message for the caller.
        if (!db.exec(st.sql, error)) {
            db.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    // A failing COMMIT makes the whole batch count as failed, with its own error text.
    return db.exec(QStringLiteral("COMMIT"), error);
}

// Reads rows back through the translator, so checks can be written in T-SQL too. A database error
// is recorded as a test failure but does not stop the caller, which then compares whatever rows
// there are. A refused text leaves as an exception.
Rows select(ShopDb& db, const QString& tsql)
{
    TsqlTranslator translator(db.catalogue());
    Rows rows;
    QString error;
    const TranslatedStatement st = translator.translateQuery(tsql);
    EXPECT_TRUE(db.query(st.sql, &rows, &error)) << error.toStdString();
    return rows;
}

// One batch together with the query that shows its effect. The check should select only what the
// batch touches, or rows it must leave alone, and needs an ORDER BY when it returns several rows.
struct StatementCase
{
    const char* label;
    const char* batch;
    const char* check; // a T-SQL query over the changed rows
    // Values are written as text, with a database null as <null>, so that it stays distinct from
    // an empty string.
    TextRows rows;     // in the check's order
};

// Every case starts from a new database, so the expected values depend on its starting rows and
// not on earlier cases. Member 00001 starts with 120 points, for example, and the update through a
// join brings them to 126. Conversions on the way in are part of the expectation: 12.34567 is
// rounded to 12.3457 as money, 12.7 becomes 12 in a whole-number column, and a Boolean given as -1
// is stored as 1.
const StatementCase kStatements[] = {
    {"insert without a column list skips the identity",
     "insert into Services_Lb values ('00000001','00000004','新类型',0,0,'00000004')",
     "select id, Child_Num, NoteName, ident_current('Services_Lb') as n from Services_Lb where "
     "Child_Num='00000004'",
     {{"4", "00000004", "新类型", "4"}}},
    {"ident_current keeps the last value after deletes",
     "delete from Services_Lb where id=3",
     "select ident_current('Services_Lb') as n, count(*) as c from Services_Lb",
     {{"3", "2"}}},
    {"Boolean written as -1 is stored as 1",
     "update Card_Type set Card_zt=-1 where id='01'",
     "select id, Card_zt from Card_Type order by id",
     {{"01", "1"}, {"02", "1"}}},
    {"Boolean and defaults in an insert with columns",
     "insert into Card_Type (id, Card_Name, Card_zt) values ('03', '铜卡', -1)",
     "select Card_zt, Card_Money, Card_BZ from Card_Type where id='03'",
     {{"1", "0", ""}}},
    {"Boolean from text",
     "update Card_Type set Card_zt='TRUE' where id='01' update Card_Type set Card_zt='0' where "
     "id='02'",
     "select id, Card_zt from Card_Type order by id",
     {{"01", "1"}, {"02", "0"}}},
    {"money is rounded to four places on the way in",
     "update Member set Member_Money = 12.34567, Member_YS = 0.1+0.2 where Member_ID='00002'",
     "select Member_Money, Member_YS from Member where Member_ID='00002' and Member_YS = 0.3",
     {{"12.3457", "0.3"}}},
    {"whole numbers from decimals and text",
     "update Member set Member_Integral = 12.7, Member_zt = '2' where "
     "Member_ID='00002'",
     "select Member_Integral, Member_zt from Member where Member_ID='00002'",
     {{"12", "2"}}},
    {"numbers written to text columns",
     "update Member set Member_Tel = Member_Money, Member_U_ID = 42 where "
     "Member_ID='00001'",
     "select Member_Tel, Member_U_ID from Member where Member_ID='00001'",
     {{"500.00", "42"}}},
    {"loss report appends a remark with raw line breaks",
     "update Member set Member_zt=1,Member_bz=Member_bz+'\n\r2024-03-05 挂失' where Member_ID='00001'",
     "select Member_zt, Member_bz from Member where Member_ID='00001'",
     {{"1", "老会员\n\r2024-03-05 挂失"}}},
    {"package and its items, two statements without a separator",
     "delete from Package where Package_ID='P01' delete from Package_MX where Package_id='P01'",
     "select (select count(*) from Package) as a, (select count(*) from Package_MX) as b",
     {{"0", "0"}}},
    {"delete without from",
     "delete Member_Temp where id=1",
     "select count(*) as n from Member_Temp",
     {{"0"}}},
    {"update from a join through an alias",
     "update m set Member_Integral = m.Member_Integral + p.Package_SYCS from Member m join Member_Package p "
     "on "
     "p.Member_ID = m.Member_ID where p.id = 1",
     "select Member_ID, Member_Integral from Member order by Member_ID",
     {{"00001", "126"}, {"00002", "0"}, {"00003", "50"}, {"00010", "10"}}},
    {"update from with the target joined implicitly",
     "update Member set Member_xfje = a.YS from Member_Account a where a.Member_ID = Member.Member_ID and "
     "a.Consumption_ZT = 1",
     "select Member_ID, Member_xfje from Member order by Member_ID",
     {{"00001", "500"}, {"00002", "0"}, {"00003", "0.3"}, {"00010", "0"}}},
    {"delete from a join",
     "delete Member_Package from Member_Package join Member on Member.Member_ID = Member_Package.Member_ID "
     "where "
     "Member.Member_zt = 1",
     "select id from Member_Package order by id",
     {{"1"}, {"2"}, {"4"}}},
    {"compound assignment",
     "update Member set Member_Integral += 5, Member_Money -= 0.5 where Member_ID = '00003'",
     "select Member_Integral, Member_Money from Member where Member_ID='00003'",
     {{"55", "100"}}},
    {"handover row from sums, empty sums stored as null",
     "insert into U_Jbtj (Rq_Begin, Rq_End, XJ, CZK, U_Name, Chain_ID) select '2024-03-01 08:00', "
     "'2024-03-01 "
     "18:00', sum(xj), sum(czk), 'admin', '01' from Member_Account where Date_Time >= '2024-03-01 08:00' and "
     "Date_Time <= '2024-03-01 18:00' and U_Name='admin' "
     "insert into U_Jbtj (Rq_Begin, Rq_End, XJ, CZK, U_Name, Chain_ID) select '2025-01-01 08:00', "
     "'2025-01-01 "
     "18:00', sum(xj), sum(czk), 'admin', '01' from Member_Account where Date_Time >= '2025-01-01 08:00'",
     "select Rq_Begin, XJ, CZK from U_Jbtj order by id",
     {{"2024-03-01 08:00", "150", "0"}, {"2025-01-01 08:00", "<null>", "<null>"}}},
    {"several rows in one VALUES list",
     "insert into P_Unit values ('瓶'), ('套')",
     "select count(*) as n from P_Unit",
     {{"4"}}},
    {"one-row tables updated without a filter",
     "update Sys_Parameter set IC=-1, IC_LX=1, IC_DK=2, IC_MM='Xy' update Jfsz set Member_Birthday=-1, "
     "Double_zt=1, Double_Begin='2024-03-01'",
     "select IC, IC_LX, IC_DK, IC_MM, Member_Birthday, Double_zt, Double_Begin from Sys_Parameter, Jfsz",
     {{"1", "1", "2", "Xy", "1", "1", "2024-03-01"}}},
    {"semicolons, comments and text compared without regard to case",
     "insert into Sys_Log (U_Name, rq, nr, Chain_ID) values ('admin', '2024-03-05 10:00:00', 'a;b', '01'); "
     "-- "
     "first\n delete from Sys_Log where nr = 'A;B';",
     "select count(*) as n from Sys_Log",
     {{"2"}}},
    {"identity of the last insert",
     "insert into Member_Temp (Member_Name, Chain_ID) values ('新客', '01')",
     "select @@identity as a, scope_identity() as b",
     {{"2", "2"}}},
    {"stock cost by product and branch",
     "update Stock set p_cbj=21.5 where p_id='C01' and Chain_id='01'",
     "select P_ID, P_CBJ from Stock order by id",
     {{"C01", "21.5"}, {"C02", "35.1234"}}},
};

class TsqlStatementCase : public ::testing::TestWithParam<StatementCase>
{
};

// Shows the batch text for a failing case instead of the raw bytes of the struct.
void PrintTo(const StatementCase& c, std::ostream* os)
{
    *os << c.batch;
}

TEST_P(TsqlStatementCase, ChangesRowsAsTsqlWould)
{
    const StatementCase& c = GetParam();
    // Created inside the test, so changes made by one case cannot reach another.
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    QList<TranslatedStatement> batch;
    // Only the translation is guarded, so a refusal is reported with the translator's message and
    // kept apart from an error while running.
    try {
        batch = translator.translateBatch(QString::fromUtf8(c.batch));
    } catch (const TsqlError& e) {
        FAIL() << "refused: " << e.message().toStdString();
    }
    QString error;
    QString sql;
    // Collected only for the failure messages, where the generated SQL shows which statement went
    // wrong.
    for (const auto& st : batch)
        sql += st.sql + QLatin1Char('\n');
    // Stops here on failure, since checking rows after a rolled-back batch would only add a
    // misleading second error.
    ASSERT_TRUE(runBatch(db, batch, &error)) << error.toStdString() << "\n" << sql.toStdString();
    const Rows rows = select(db, QString::fromUtf8(c.check));
    EXPECT_EQ(rows, toRows(c.rows)) << show(rows) << sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(tsql_shop, TsqlStatementCase, ::testing::ValuesIn(kStatements),
                         [](const ::testing::TestParamInfo<StatementCase>& test) {
                             // The label alone forms the name, so two cases must not share one.
                             return printable(test.param.label);
                         });

// The text 'many' gets through translation because its conversion to a number is only tried when
// the statement runs. The first update has already succeeded by then, which is what puts the
// rollback to the test.
TEST(tsql_Batch, SecondStatementFailingAtRunTimeUndoesTheFirst)
{
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    const auto batch =
        translator.translateBatch(QStringLiteral("update Member set Member_zt=1 where Member_ID='00001' "
                                                 "update Member set Member_Integral='many' where "
                                                 "Member_ID='00001'"));
    // Two statements must come out although no separator stands between them; with fewer, the
    // rollback would not be tested.
    ASSERT_EQ(batch.size(), 2);
    QString error;
    EXPECT_FALSE(runBatch(db, batch, &error));
    // The run-time error has to reach the caller in T-SQL's wording.
    EXPECT_EQ(error,
              QStringLiteral("Conversion failed when converting the varchar value 'many' to data type int"));
    // The 0 is the telling value: the first update had set Member_zt to 1, so 0 means it was
    // undone. The 120 shows that the failed update left the points alone.
    EXPECT_EQ(
        select(db, QStringLiteral("select Member_zt, Member_Integral from Member where Member_ID='00001'")),
        toRows({{"0", "120"}}));
}

// The whole batch is translated before its first statement is handed back. An error in the second
// one therefore leaves the caller with no list at all, and the valid first delete cannot be run by
// mistake.
TEST(tsql_Batch, SecondStatementRefusedRunsNothing)
{
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    try {
        translator.translateBatch(QStringLiteral("delete from Sys_Log delete from Sys_Logs"));
        FAIL() << "a batch naming an unknown table was accepted";
    } catch (const TsqlError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid object name 'Sys_Logs' (line 1, column 33)"));
        // The position counts from 0 while the column in the message counts from 1. "delete from
        // Sys_Log " takes 20 characters and "delete from " another 12, so the name starts at
        // position 32, column 33.
        EXPECT_EQ(e.position(), 32);
    }
    // Both starting rows are still in the log.
    EXPECT_EQ(select(db, QStringLiteral("select count(*) from Sys_Log")), toRows({{"2"}}));
}

// The batch spells its tables in lower or upper case, and the result must use the catalogue's
// spelling, so that callers can compare table names exactly. Nothing is run here; only the
// translation is examined.
TEST(tsql_Batch, ReportsKindsAndTablesAsTheCatalogueNamesThem)
{
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    const auto batch = translator.translateBatch(QStringLiteral(
        "insert into p_unit values ('瓶');update MEMBER set Member_zt=0 where 1=0;delete sys_log"));
    ASSERT_EQ(batch.size(), 3);
    EXPECT_EQ(batch[0].kind, TranslatedStatement::Kind::Insert);
    EXPECT_EQ(batch[0].table, QStringLiteral("P_Unit"));
    EXPECT_EQ(batch[1].kind, TranslatedStatement::Kind::Update);
    EXPECT_EQ(batch[1].table, QStringLiteral("Member"));
    EXPECT_EQ(batch[2].kind, TranslatedStatement::Kind::Delete);
    EXPECT_EQ(batch[2].table, QStringLiteral("Sys_Log"));
    // An INSERT returns no rows, so it describes no result columns.
    EXPECT_TRUE(batch[0].columns.isEmpty());
}

// One translator serves every worker: it keeps no state between calls.
TEST(tsql_TranslatorUse, SameTextGivesTheSameTranslation)
{
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    const QString text =
        QStringLiteral("select Member_ID, Member_Money*2 as m from Member where Member_zt=0");
    const TranslatedStatement a = translator.translateQuery(text);
    // A different kind of call placed between the two equal ones, so that anything it left behind
    // in the translator would show in the second answer.
    translator.translateBatch(QStringLiteral("delete from Sys_Log where id = 1"));
    const TranslatedStatement b = translator.translateQuery(text);
    EXPECT_EQ(a.sql, b.sql);
    EXPECT_EQ(a.columns, b.columns);
}

TEST(tsql_TranslationCache, StatementCasesGiveTheTranslatorsAnswers)
{
    const Catalogue catalogue = shopCatalogue();
    const TsqlTranslator translator(catalogue);
    // Shared by all cases, so batches and check queries fill the same cache and must not be
    // mistaken for each other.
    TranslationCache cache(translator);
    for (const StatementCase& c : kStatements) {
        // The last argument tells the helper how to send the text: false for a batch, true for the
        // check query.
        expectCacheAgreesWithChangedLiterals(translator, cache, QString::fromUtf8(c.batch), false);
        expectCacheAgreesWithChangedLiterals(translator, cache, QString::fromUtf8(c.check), true);
    }
    // Asks for at least as many hits as there are cases. A cache that passed each text straight to
    // the translator would agree with it every time, and only this line would notice. The cast
    // gives a signed count to compare with.
    EXPECT_GE(cache.hits(), qint64(std::size(kStatements)));
}

} // namespace
} // namespace zd::tsql::test
