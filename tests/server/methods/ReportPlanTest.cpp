/*
 * Holds the report queries to index searches by comparing the text of their SQLite query plans
 * with expected fragments; result rows play no part. A table of cases pairs each query with a step
 * its plan has to show and, for some, a step it must not show, and one test walks the table
 * through the fixture's plan(). A second test builds its plan text itself, from the staff
 * performance statement that the server code supplies. The fragments name indexes together with
 * their columns, so renaming an index or changing its columns means changing the expected text
 * here too.
 */
#include "server/methods/stock_reports/StockReportsMethods.h"
#include "tests/server/methods/ShopPlanTest.h"

namespace {

// Adds nothing to the shop plan fixture, from which it inherits db() and plan(); its own name
// keeps these tests in a suite apart from others built on the same base.
class server_ReportPlan : public ShopPlanTest
{
};

// An aggregate of pointers to string literals, so nothing is owned or freed, and a row that leaves
// out the last value gets a null absent.
struct PlanCase
{
    // Shown through SCOPED_TRACE when a check fails, since the plan text alone does not tell which
    // query it came from.
    const char* label;
    // The day range is written on left(Date_Time,10). An index on Date_Time can serve it if the
    // range is put on the column itself, which is what Date_Time>? AND Date_Time<? in the expected
    // steps shows.
    const char* query;
    // Matched as a substring, so a case can pin down as much or as little as it needs. The full
    // form gives table, index and seek terms; "members' last consumption" names just the covering
    // index, and "product sales of a branch, newest first" just the two time bounds, which leaves
    // the choice of index open. SQLite prints > and < for inclusive bounds as well, so the text
    // says nothing about whether the last day is included.
    const char* step;             // a line the plan must hold
    // Null means no such check. TEMP B-TREE rules out sorting or grouping in a temporary structure
    // altogether. The two rankings that end in order by zje desc sort by a computed sum, which no
    // index can deliver, so they forbid just TEMP B-TREE FOR GROUP BY.
    const char* absent = nullptr; // a step it must not take
};

// The reports' queries as their windows write them: a day range on the first ten characters of
// the time, kinds, a branch, a member or a staff name.
const PlanCase kReportQueries[] = {
    {"takings of one kind, all branches",
     "select isnull(sum(ss),0) as ss from Member_Account_FKJL where fk_zt=0 and bz like '添加会员时交费;%' "
     "and left(Date_Time,10)>='2024-01-01' and left(Date_Time,10)<='2024-12-31'",
     "SEARCH Member_Account_FKJL USING INDEX ix_Member_Account_FKJL_Fk_zt_Date_Time (Fk_zt=? AND "
     "Date_Time>? AND Date_Time<?)"},
    {"takings of two kinds, all branches",
     "select isnull(sum(SS),0) as ss,isnull(sum(xj),0) as xj from Member_Account_FKJL where "
     "Consumption_ZT=1 and (bz like '储值卡交费;%' or bz like '套餐交费;%') and fk_zt in (0,1) and "
     "left(Date_Time,10) between '2024-05-01' and '2024-05-31'",
     "SEARCH Member_Account_FKJL USING INDEX ix_Member_Account_FKJL_Fk_zt_Date_Time (Fk_zt=? AND "
     "Date_Time>? AND Date_Time<?)"},
    {"takings of one kind, one branch",
     "select isnull(sum(ss),0) as ss from Member_Account_FKJL where fk_zt=4 and left(Date_Time,10)>="
     "'2024-05-01' and left(Date_Time,10)<='2024-05-31' and Chain_ID='02'",
     "SEARCH Member_Account_FKJL USING INDEX ix_Member_Account_FKJL_Chain_ID_Fk_zt_Date_Time (Chain_ID=? "
     "AND Fk_zt=? AND Date_Time>? AND Date_Time<?)"},
    {"bills of a range, newest first",
     "select Member_Account.Member_ID,case Member_Account.Member_ID when '无' then Temp_M_Name else "
     "Member_name end as M_Name,Member_Card_Type,Date_Time,YS,ss,yh,ys-ss-yh as qk,U_Name,"
     "Member_Account.Chain_Name,NR from Member_Account left join Member on "
     "Member_Account.Member_ID=Member.Member_ID where Consumption_ZT=2 and left(Date_Time,10) between "
     "'2024-05-01' and '2024-05-31' order by Date_Time desc",
     "SEARCH Member_Account USING INDEX ix_Member_Account_Consumption_ZT_Date_Time (Consumption_ZT=? AND "
     "Date_Time>? AND Date_Time<?)"},
    {"bills of a range and a branch with a debt",
     "select Member_Account.Member_ID,Member_Name,Date_Time,YS,yh,ys-ss-yh as qk from Member_Account left "
     "join Member on Member_Account.Member_ID=Member.Member_ID where Consumption_ZT=2 and "
     "left(Date_Time,10) between '2024-05-01' and '2024-05-31' and Member_Account.Chain_ID='02' and "
     "ys-ss-yh >0 order by Date_Time desc",
     "SEARCH Member_Account USING INDEX ix_Member_Account_Chain_ID_Consumption_ZT_Date_Time (Chain_ID=? "
     "AND Consumption_ZT=? AND Date_Time>? AND Date_Time<?)"},
    {"service takings of a branch",
     "select isnull(sum(dj*sl),0) as je from Member_Consumption where zt=1 and left(Date_Time,10) between "
     "'2024-05-01' and '2024-05-31' and Chain_ID='02'",
     "SEARCH Member_Consumption USING INDEX ix_Member_Consumption_Chain_ID_Date_Time (Chain_ID=? AND "
     "Date_Time>? AND Date_Time<?)"},
    {"members' last consumption",
     "select a.Member_ID,a.Member_Name,a.Member_Card_Type,a.Member_Money,b.date_time from Member a inner "
     "join (select Member_ID,max(Date_Time) as date_time from Member_Consumption where Member_ID<>'无' "
     "group by Member_ID) b on a.Member_ID=b.Member_ID where left(b.date_time,10)<='2024-06-07'",
     "USING COVERING INDEX ix_Member_Consumption_Member_ID_Date_Time"},
    {"one member's lines of a range",
     "select T_ID,T_Name,dj,sl,Date_Time from Member_Consumption where Member_ID='000123' and "
     "left(Date_Time,10) between '2024-01-01' and '2024-12-31' order by Date_Time desc",
     "SEARCH Member_Consumption USING INDEX ix_Member_Consumption_Member_ID_Date_Time_Chain_ID_dj_sl "
     "(Member_ID=? AND Date_Time>? AND Date_Time<?)"},
    {"one staff member's commission",
     "select StaffTC.Date_Time,Staff_name,T_ID,T_Name,StaffTC.Member_ID,Member_Name,dj*sl as zje,tcje,"
     "U_Name,tcbz from StaffTC left join Member on StaffTC.Member_ID=Member.Member_ID where "
     "left(StaffTC.Date_Time,10)>='2024-05-01' and left(StaffTC.Date_Time,10)<='2024-05-31' and "
     "Staff_name='张三' order by StaffTC.Date_Time desc",
     "SEARCH StaffTC USING INDEX ix_StaffTC_Staff_name_Date_Time_kind_sl_dj_tcje (Staff_name=? AND "
     "Date_Time>? AND Date_Time<?)"},
    {"commission of every staff member",
     "select Staff_name,sum(tcje) as zje from StaffTC where left(Date_Time,10)>='2024-05-01' and "
     "left(Date_Time,10)<='2024-05-31' group by Staff_name",
     "SEARCH StaffTC USING INDEX ix_StaffTC_Date_Time (Date_Time>? AND Date_Time<?)"},
    {"product sales of a range",
     "select StockChange.p_id,p_name,NoteName,p_Unit,sum(abs(sl)) as sl,sum(dj*abs(sl)*dzl) as zje from "
     "StockChange left join Product on StockChange.p_id=Product.P_ID left join Product_Lb on "
     "Product.Product_Lb=Product_Lb.Child_Num where StockChange.zt=6 and left(StockChange.Date_Time,10)>="
     "'2024-05-01' and left(StockChange.Date_Time,10)<='2024-05-31' group by StockChange.p_id,p_name,"
     "NoteName,p_Unit",
     "SEARCH StockChange USING INDEX ix_StockChange_zt_Date_Time (zt=? AND Date_Time>? AND Date_Time<?)"},
    {"product sales of a branch, newest first",
     "select StockChange.Date_Time,StockChange.p_id,p_name,dj,abs(sl) as sl,cb*abs(sl) as zcb from "
     "StockChange left join Product on StockChange.p_id=Product.P_ID where StockChange.zt=6 and "
     "left(StockChange.Date_Time,10) between '2024-05-01' and '2024-05-31' and StockChange.Chain_ID='02' "
     "order by StockChange.Date_Time desc",
     "Date_Time>? AND Date_Time<?)"},
    {"new members of a range",
     "select count(*) as sl from Member where left(Member_JoinDate,10)>='2024-05-01' and "
     "left(Member_JoinDate,10)<='2024-05-31'",
     "SEARCH Member USING COVERING INDEX ix_Member_Member_JoinDate (Member_JoinDate>? AND "
     "Member_JoinDate<?)"},
    // The rankings group in the order of an index that holds every column they read, instead of
    // sorting every line of the range.
    {"members ranked by their lines of a range",
     "select b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff,"
     "sum(a.dj*a.sl) as zje,count(*) as zcs from Member b cross join Member_Consumption a where "
     "b.Member_ID=a.Member_ID and left(a.Date_Time,10)>='2000-01-01' and left(a.Date_Time,10)<='2024-12-31' "
     "group by b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff",
     "SEARCH a USING COVERING INDEX ix_Member_Consumption_Member_ID_Date_Time_Chain_ID_dj_sl (Member_ID=? "
     "AND Date_Time>? AND Date_Time<?)",
     "TEMP B-TREE"},
    {"members of a branch ranked, with a search text",
     "select b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff,"
     "sum(a.dj*a.sl) as zje,count(*) as zcs from Member b cross join Member_Consumption a where "
     "b.Member_ID=a.Member_ID and left(a.Date_Time,10)>='2024-05-01' and left(a.Date_Time,10)<='2024-05-31' "
     "and a.Chain_ID='02' and (b.Member_ID like '%张%' escape '\\' or b.Member_Name like '%张%' escape '\\') "
     "group by b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff",
     "SEARCH a USING COVERING INDEX ix_Member_Consumption_Member_ID_Date_Time_Chain_ID_dj_sl (Member_ID=? "
     "AND Date_Time>? AND Date_Time<?)",
     "TEMP B-TREE"},
    {"members ranked by their recharges of a range",
     "select b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff,"
     "sum(a.SS) as zje from Member b cross join Member_Account_FKJL a where b.Member_ID=a.Member_ID and "
     "a.Consumption_ZT=1 and a.Fk_zt<>6 and a.BZ like '储值卡交费%' escape '\\' and "
     "left(a.Date_Time,10)>='2000-01-01' and left(a.Date_Time,10)<='2024-12-31' and a.Chain_ID='02' "
     "group by b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff",
     "SEARCH a USING COVERING INDEX "
     "ix_Member_Account_FKJL_Member_ID_Date_Time_Fk_zt_Consumption_ZT_Chain_ID_SS_BZ (Member_ID=? AND "
     "Date_Time>? AND Date_Time<?)",
     "TEMP B-TREE"},
    {"services ranked over a range",
     "select a.T_ID,a.T_Name,a.Chain_Name,sum(a.sl) as zsl,sum(a.sl*a.dj) as zje from Member_Consumption a "
     "where a.T_ID>='' and a.zt in (1,3) and left(a.Date_Time,10)>='2000-01-01' and "
     "left(a.Date_Time,10)<='2024-12-31' group by a.T_ID,a.T_Name,a.Chain_Name order by zje desc",
     "SEARCH a USING COVERING INDEX ix_Member_Consumption_T_ID_T_Name_Chain_Name_zt_Date_Time_Chain_ID_dj_sl "
     "(T_ID>?)",
     "TEMP B-TREE FOR GROUP BY"},
    {"products ranked with a search text",
     "select a.T_ID,a.T_Name,a.Chain_Name,sum(a.sl) as zsl,sum(a.sl*a.dj) as zje from Member_Consumption a "
     "where a.T_ID>='' and a.zt=2 and left(a.Date_Time,10)>='2024-05-01' and "
     "left(a.Date_Time,10)<='2024-05-31' "
     "and (a.T_ID like '%洗%' escape '\\' or a.T_Name like '%洗%' escape '\\') group by "
     "a.T_ID,a.T_Name,a.Chain_Name order by zje desc",
     "SEARCH a USING COVERING INDEX ix_Member_Consumption_T_ID_T_Name_Chain_Name_zt_Date_Time_Chain_ID_dj_sl "
     "(T_ID>?)",
     "TEMP B-TREE FOR GROUP BY"},
    // The bill lists read the member's columns from the index by number that holds them, one
    // seek per row instead of one in the key's index and one in the table.
    {"bills of a range with their member",
     "select a.id,a.Member_ID,case a.Member_ID when '无' then a.Temp_M_Name else b.Member_Name end as "
     "M_Name,b.Member_Card_Type,a.Date_Time,a.YS,case a.Member_ID when '无' then a.Temp_M_Tel else "
     "b.Member_Tel end as tel from Member_Account a left join Member b on a.Member_ID=b.Member_ID where "
     "a.Consumption_ZT=2 and a.BZ<>'期初结转;' and left(a.Date_Time,10)>='2000-01-01' and "
     "left(a.Date_Time,10)<='2024-12-31' order by a.Date_Time desc,a.id desc",
     "SEARCH b USING COVERING INDEX "
     "ix_Member_Member_ID_Member_Name_Member_Card_Type_Member_Tel_Member_Name_Code (Member_ID=?)",
     "TEMP B-TREE"},
    {"bill lines of a range with their member and a search text",
     "select a.id,a.Member_ID,b.Member_Name,b.Member_Card_Type,a.Date_Time,a.T_Name,a.dj*a.sl as zje "
     "from Member_Consumption a left join Member b on a.Member_ID=b.Member_ID where "
     "left(a.Date_Time,10)>='2024-06-01' and left(a.Date_Time,10)<='2024-06-30' and (a.Member_ID like "
     "'%张%' escape '\\' or b.Member_Name like '%张%' escape '\\' or b.Member_Name_Code like '%张%' "
     "escape '\\') order by a.Date_Time desc,a.id desc",
     "SEARCH b USING COVERING INDEX "
     "ix_Member_Member_ID_Member_Name_Member_Card_Type_Member_Tel_Member_Name_Code (Member_ID=?)",
     "TEMP B-TREE"},
    {"commission of every staff member in name order",
     "select a.Staff_name,sum(a.tcje) as zje from StaffTC a where left(a.Date_Time,10)>='2000-01-01' and "
     "left(a.Date_Time,10)<='2024-12-31' and a.Staff_name>='' group by a.Staff_name order by a.Staff_name",
     "SEARCH a USING COVERING INDEX ix_StaffTC_Staff_name_Date_Time_kind_sl_dj_tcje (Staff_name>?)",
     "TEMP B-TREE"},
};

// Each report query reads its rows through an index of its kind, branch, member or staff name
// and its day range, instead of every row of the table.
TEST_F(server_ReportPlan, ReportQueriesSearchTheirIndexes)
{
    // The wording of some queries steers the planner. In SQLite a cross join keeps Member as the
    // outer table, so its rows can arrive in an order the grouping uses, and the other table is
    // searched once per member. T_ID>='' and Staff_name>='' hold for every text value, yet they
    // give the index a bound on its first column, seen in the plan as (T_ID>?) and (Staff_name>?).
    for (const PlanCase& c : kReportQueries) {
        // Lasts until the end of this pass, so the label goes with the failures of this case
        // alone.
        SCOPED_TRACE(c.label);
        // Decoded as UTF-8 because the queries hold Chinese literals such as '储值卡交费;%'.
        const QString p = plan(QString::fromUtf8(c.query));
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the whole
        // plan is printed so that the index chosen instead can be read off. This check also backs
        // the ones after it: an empty plan would pass both absence checks but fails here.
        EXPECT_TRUE(p.contains(QString::fromUtf8(c.step))) << p.toStdString();
        // The name tsql_left in a plan would mean that a left() call stayed in it as a function;
        // this is checked for every case, whatever its step says.
        EXPECT_FALSE(p.contains(QStringLiteral("tsql_left"))) << p.toStdString();
        // Cases without the field must skip the check: fromUtf8 of a null pointer gives an empty
        // string, which contains() finds in any text, so the check would fail for them.
        if (c.absent) {
            // A plan can seek the expected covering index and still group through a temporary tree
            // when the index order does not fit the group by. The step check alone would pass
            // then.
            EXPECT_FALSE(p.contains(QString::fromUtf8(c.absent))) << p.toStdString();
        }
    }
}

// The staff performance summary sums every name's commission rows of the range in one pass over
// the index by name and time that holds the summed columns, in its order: no sort of the range.
TEST_F(server_ReportPlan, StaffPerformanceReadsTheCommissionRowsOnce)
{
    // The plan is gathered one step to a line, so that the whole of it can be searched and
    // printed.
    QString p;
    // Asking staffPerformanceSql() for the text means that a change to the server's statement is
    // checked here without a copy to keep in step. EXPLAIN QUERY PLAN returns id, parent, an
    // unused column and then the readable detail, hence last(). The statement is planned and not
    // run, so no commission rows are needed.
    for (const QVariantList& row : zd::store::test::rows(db(), QStringLiteral("EXPLAIN QUERY PLAN ") +
                                                                   zd::server::staffPerformanceSql()))
        p += row.last().toString() + QLatin1Char('\n');
    // The alias t comes from the statement and is part of the match, so renaming it there breaks
    // this check. Staff_name stands alone in the seek: once the first index column has a range,
    // SQLite cannot seek on the next one, so a bound on the days is tested on the index entries as
    // they are read. COVERING means that the columns come from the index too, with no visit to the
    // table.
    EXPECT_TRUE(p.contains(QStringLiteral(
        "SEARCH t USING COVERING INDEX ix_StaffTC_Staff_name_Date_Time_kind_sl_dj_tcje (Staff_name>?)")))
        << p.toStdString();
    // Fails on a temporary tree of whatever purpose, be it group by, order by or distinct. An
    // empty plan would pass here, so this counts only together with the check above.
    EXPECT_FALSE(p.contains(QStringLiteral("TEMP B-TREE"))) << p.toStdString();
}

} // namespace
