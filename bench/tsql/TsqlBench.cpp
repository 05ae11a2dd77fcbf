/*
 * Times the T-SQL front end on fixed statements: full translation, tokenizing alone and the
 * literal scan alone, so that their shares can be compared on the same text. A batch of two
 * statements and a LIKE scan over a filled table are timed beside them. Texts, catalogue and
 * translator are set up before each loop, so the loops hold only the work being measured. The
 * benchmark argument picks the statement from kStatements.
 */
#include "server/tsql/Lexer.h"
#include "server/tsql/TsqlTranslator.h"
#include "tests/server/tsql/ShopFixture.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zd::tsql;

namespace {

// The position is the benchmark argument, so a new entry also needs wider DenseRange calls and a
// label in BM_TranslateQuery. Neighbouring literals join into one string, and only the comma after
// the last piece ends a statement; without it two statements would run together.
const char* const kStatements[] = {
    // lookup: a member by number
    "select count(Member_ID) from Member where Member_ID='00001'",
    // list: the member list with its grouped sub-query and computed columns
    " select Member.Member_ID,Member_Name,Member_Name_Code,Member_XB,Member_Birthday,isnull(zcs,0) as zcs, "
    "Member_Birthday_zt,Member_Integral,Member_zt,Member_Tel,Member_EndDate,jsr_id,jsr_name, "
    "Member_Money,Member_Card_Type,Member_Staff,Member_Skin,Member_Nursing,OpenID,NickName, "
    "Member_bz,Member_xfje,Chain_ID,Chain_Name,Member_U_ID,Member_Pass,Member_JoinDate, case "
    "Member_Birthday_zt "
    "when 0 then '公历'+Member_Birthday when 1 then '农历'+Member_Birthday else '' end as Member_csrq, case "
    "Member_zt when 0 then '可用' when 1 then '禁用' when 2 then '到期' end as Member_zt_bz from Member left "
    "join  "
    "(select member_id,sum(Package_SYCS) as zcs from Member_Package group by member_id) as t  on "
    "Member.Member_id=t.Member_id where Member_zt=0 and Member.Chain_ID='01' and (Member.Member_ID like "
    "'%13%' or "
    "Member_Name like '%13%' or Member_Name_Code like '%13%')",
    // dates: return visits due
    "select Member_Consumption.Member_ID, Member_Name, Member_Tel, '会员回访提醒' as lx, Date_Time as "
    "Remind_bz, "
    "S_Name+'消费后'+cast(S_HF as varchar)+'天回访;' as Remind_Content from Member_Consumption join Member "
    "on "
    "Member_Consumption.Member_ID=Member.Member_ID join Services on T_ID=S_ID where zt in (1,3) and "
    "convert(varchar(10),cast(left(Date_Time,10) as datetime)+S_HF,120) between '2024-03-05' and "
    "'2024-03-12'",
    // union: remaining package uses
    "select Member_Package.Member_ID, Member_Name, Member_Package.S_id, S_Name, Package_DJ*Package_SYCS as "
    "zje from "
    "Member_Package join Member on Member_Package.Member_ID=Member.Member_ID join Services on "
    "Member_Package.S_id=Services.S_ID where Package_lx=0 union all select Member_Package.Member_ID, "
    "Member_Name, "
    "Member_Package.S_id, p_Name, Package_DJ*Package_SYCS from Member_Package join Member on "
    "Member_Package.Member_ID=Member.Member_ID join Product on Member_Package.S_id=Product.P_ID where "
    "Package_lx=1",
};

// An update and an insert with nothing but a space between them, so the translator has to find
// where the first one ends.
const char* const kBatch = "update Member set Member_zt=1,Member_bz=Member_bz+'挂失' where Member_ID='00001' "
                           "insert into Sys_Log (U_Name, rq, nr, Chain_ID) values ('admin', '2024-03-05 "
                           "10:00:00', '会员挂失', '01')";

void BM_TranslateQuery(benchmark::State& state)
{
    // Declared before the translator and therefore destroyed after it.
    const Catalogue catalogue = test::shopCatalogue();
    const TsqlTranslator translator(catalogue);
    const QString text = QString::fromUtf8(kStatements[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(translator.translateQuery(text));
    // Same order as kStatements. The index is not checked, so an argument of 4 would read past the
    // end.
    state.SetLabel(std::vector<const char*>{"lookup", "list", "dates", "union"}[state.range(0)]);
}
// DenseRange includes both ends: 0, 1, 2 and 3.
BENCHMARK(BM_TranslateQuery)->DenseRange(0, 3)->Repetitions(5)->ReportAggregatesOnly(true);

// What every statement costs before any cache can answer: cutting it into tokens.
void BM_Tokenize(benchmark::State& state)
{
    const QString text = QString::fromUtf8(kStatements[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(tokenize(text));
}
// These runs carry no label; the argument in the name tells which statement was cut.
BENCHMARK(BM_Tokenize)->DenseRange(0, 3)->Repetitions(5)->ReportAggregatesOnly(true);

// The same cutting when only the literals are wanted, as the translation cache does.
void BM_LiteralSpans(benchmark::State& state)
{
    const QString text = QString::fromUtf8(kStatements[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(literalSpans(text));
}
BENCHMARK(BM_LiteralSpans)->DenseRange(0, 3)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TranslateBatch(benchmark::State& state)
{
    const Catalogue catalogue = test::shopCatalogue();
    const TsqlTranslator translator(catalogue);
    const QString text = QString::fromUtf8(kBatch);
    for (auto _ : state)
        benchmark::DoNotOptimize(translator.translateBatch(text));
}
BENCHMARK(BM_TranslateBatch)->Repetitions(5)->ReportAggregatesOnly(true);

// A '%text%' search over many names: the T-SQL matcher against SQLite's own LIKE.
void BM_LikeScan(benchmark::State& state)
{
    // The library may call this function several times while it looks for an iteration count, and
    // each call fills a new database outside the timing.
    test::ShopDb db;
    // One transaction around all the inserts; otherwise SQLite would commit each of the 20000 rows
    // by itself.
    db.exec(QStringLiteral("BEGIN"));
    // Numbers 100000 to 119999, put into both the ID and the name. The pattern '%123%' finds 140
    // of these names: 100 from 112300 to 112399, 20 with 123 in digits three to five, such as
    // 101230, and 20 ending in 123, such as 100123.
    for (int i = 0; i < 20000; ++i)
        db.exec(QStringLiteral("INSERT INTO Member (Member_ID, Member_Name) VALUES ('%1', '会员%1号')")
                    .arg(i + 100000));
    db.exec(QStringLiteral("COMMIT"));
    // Argument 0 runs SQLite's LIKE and 1 the T-SQL matcher. The pattern starts with a wildcard,
    // so no index can narrow the search and every name is tested.
    const QString sql = state.range(0)
                            ? QStringLiteral("SELECT count(*) FROM Member WHERE tsql_like(Member_Name, "
                                             "'%123%', NULL, 0)")
                            : QStringLiteral("SELECT count(*) FROM Member WHERE Member_Name LIKE '%123%'");
    test::Rows rows;
    for (auto _ : state)
        db.query(sql, &rows);
    state.SetLabel(state.range(0) ? "tsql_like" : "sqlite LIKE");
    // The 20000 must follow the insert loop's count, or the reported rows per second are wrong.
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_LikeScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
