#include "tests/server/methods/ShopPlanTest.h"

namespace {

class server_ReportPlan : public ShopPlanTest
{
};

struct PlanCase
{
    const char* label;
    const char* query;
    const char* step; // a line the plan must hold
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
     "SEARCH Member_Consumption USING INDEX ix_Member_Consumption_Member_ID_Date_Time (Member_ID=? AND "
     "Date_Time>? AND Date_Time<?)"},
    {"one staff member's commission",
     "select StaffTC.Date_Time,Staff_name,T_ID,T_Name,StaffTC.Member_ID,Member_Name,dj*sl as zje,tcje,"
     "U_Name,tcbz from StaffTC left join Member on StaffTC.Member_ID=Member.Member_ID where "
     "left(StaffTC.Date_Time,10)>='2024-05-01' and left(StaffTC.Date_Time,10)<='2024-05-31' and "
     "Staff_name='张三' order by StaffTC.Date_Time desc",
     "SEARCH StaffTC USING INDEX ix_StaffTC_Staff_name_Date_Time (Staff_name=? AND Date_Time>? AND "
     "Date_Time<?)"},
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
};

// Each report query reads its rows through an index of its kind, branch, member or staff name
// and its day range, instead of every row of the table.
TEST_F(server_ReportPlan, ReportQueriesSearchTheirIndexes)
{
    for (const PlanCase& c : kReportQueries) {
        SCOPED_TRACE(c.label);
        const QString p = plan(QString::fromUtf8(c.query));
        EXPECT_TRUE(p.contains(QString::fromUtf8(c.step))) << p.toStdString();
        EXPECT_FALSE(p.contains(QStringLiteral("tsql_left"))) << p.toStdString();
    }
}

} // namespace
