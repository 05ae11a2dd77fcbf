#include "client/stock_reports/MemberReportQueries.h"

#include "client/core/U_Public.h"

using namespace Qt::StringLiterals;

namespace {

// A package product line is a package use as much as a package service line.
const QString kHyxfLineKind =
    u"case a.zt when 1 then '单项护理' when 2 then '产品消费' when 3 then '套餐消费' "
    "when 4 then '套餐消费' end as lx"_s;

QString hyxfDay(const QDate& day)
{
    return QuotedStr(day.toString(u"yyyy-MM-dd"_s));
}

QString hyxfDayRange(const QString& column, const QDate& from, const QDate& to)
{
    return u" and left("_s + column + u",10)>="_s + hyxfDay(from) + u" and left("_s + column + u",10)<="_s +
           hyxfDay(to);
}

// "(c1 like '%t%' escape '\' or c2 ...)", or nothing for an empty text.
QString hyxfAnyContains(std::initializer_list<const char*> columns, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QString out;
    for (const char* c : columns)
        out += (out.isEmpty() ? u" and ("_s : u" or "_s) + containsSql(QString::fromLatin1(c), t);
    return out + u')';
}

QString hyxfBranch(const QString& column, const QString& branchId)
{
    return branchId.isEmpty() ? QString() : u" and "_s + column + u'=' + QuotedStr(branchId);
}

// Branch, branch operator's name, member type: the same on the three bill pages.
QString hyxfBillScope(const BillReportFilter& f)
{
    QString sql = hyxfBranch(u"a.Chain_ID"_s, f.branchId);
    if (!f.branchName.isEmpty())
        sql += u" and a.Chain_Name="_s + QuotedStr(f.branchName);
    if (f.walkIns)
        sql += u" and a.Member_ID='无'"_s;
    else if (!f.cardType.isEmpty())
        sql += u" and b.Member_Card_Type="_s + QuotedStr(f.cardType);
    return sql;
}

// Bills only, without the rows a data clearing carries over.
QString hyxfBillRows(const BillReportFilter& f)
{
    return u" from Member_Account a left join Member b on a.Member_ID=b.Member_ID "
           "where a.Consumption_ZT=2 and a.BZ<>'期初结转;'"_s +
           hyxfDayRange(u"a.Date_Time"_s, f.from, f.to) + hyxfBillScope(f);
}

} // namespace

QString billSummarySql(const BillReportFilter& f)
{
    return u"select a.id,a.DJ_ID,a.Member_ID,case a.Member_ID when '无' then a.Temp_M_Name else "
           u"b.Member_Name "
           "end as M_Name,b.Member_Card_Type,a.Date_Time,a.YS,a.SS,a.YH,a.XJ,a.CZK,a.XYK,a.DJQ,a.wx,a.zfb,"
           "a.Consumption_Integral,a.YS-a.SS-a.YH as qk,a.YS-a.YH as xfje,case a.Member_ID when '无' then "
           "a.Temp_M_Tel else b.Member_Tel end as tel,a.U_Name,a.Chain_ID,a.Chain_Name,a.NR"_s +
           hyxfBillRows(f) +
           hyxfAnyContains({"a.Member_ID", "b.Member_Name", "b.Member_Name_Code", "a.Temp_M_Name"},
                           f.member) +
           u" order by a.Date_Time desc,a.id desc"_s;
}

QString billDebtsSql(const BillReportFilter& f)
{
    return u"select a.id,a.DJ_ID,a.Member_ID,b.Member_Name,b.Member_Card_Type,a.Date_Time,a.YS,a.SS,a.YH,"
           "a.Consumption_Integral,a.YS-a.SS-a.YH as qk,b.Member_Tel,a.U_Name,a.Chain_ID,a.Chain_Name,a.NR"_s +
           hyxfBillRows(f) + u" and a.YS-a.SS-a.YH>0"_s +
           hyxfAnyContains({"a.Member_ID", "b.Member_Name", "b.Member_Name_Code"}, f.member) +
           u" order by a.Date_Time desc,a.id desc"_s;
}

QString billLinesSql(const BillReportFilter& f)
{
    return u"select a.id,a.Consumption_id,a.Member_ID,b.Member_Name,b.Member_Card_Type,a.Date_Time,a.T_ID,"
           "a.T_Name,"_s +
           kHyxfLineKind +
           u",a.dj,a.sl,a.dj*a.sl as zje,a.Chain_Name,a.tcyg from Member_Consumption a left join Member b "
           "on a.Member_ID=b.Member_ID where 1=1"_s +
           hyxfDayRange(u"a.Date_Time"_s, f.from, f.to) + hyxfBillScope(f) +
           hyxfAnyContains({"a.Member_ID", "b.Member_Name", "b.Member_Name_Code"}, f.member) +
           u" order by a.Date_Time desc,a.id desc"_s;
}

QString billDetailSql(const QString& billNumber)
{
    return u"select a.T_ID,a.T_Name,"_s + kHyxfLineKind +
           u",a.dj,a.sl,a.dj*a.sl as zje,a.tcyg from Member_Consumption a where a.Consumption_id="_s +
           QuotedStr(billNumber) + u" order by a.id"_s;
}

QString inactiveMembersSql(const QDate& today, int days, const QString& member)
{
    return u"select b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Money,b.Member_xfje,"
           "b.Member_Integral,b.Member_Tel,c.date_time,b.Chain_Name,b.Member_bz from Member b inner join "
           "(select Member_ID,max(Date_Time) as date_time from Member_Consumption where Member_ID<>'无' "
           "group by Member_ID) c on b.Member_ID=c.Member_ID where left(c.date_time,10)<="_s +
           hyxfDay(today.addDays(-qMax(0, days))) +
           hyxfAnyContains({"b.Member_ID", "b.Member_Name", "b.Member_Name_Code"}, member) +
           u" order by c.date_time"_s;
}

// The members in number order, each with its lines of the range read from the index by member and
// time that holds the summed columns: no sort of a million lines by member, and a member without
// lines in the range has no row, as before.
QString memberRankingSql(const AnalysisFilter& f)
{
    return u"select b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff,"
           "sum(a.dj*a.sl) as zje,count(*) as zcs from Member b cross join Member_Consumption a where "
           "b.Member_ID=a.Member_ID"_s +
           hyxfDayRange(u"a.Date_Time"_s, f.from, f.to) + hyxfBranch(u"a.Chain_ID"_s, f.branchId) +
           hyxfAnyContains({"b.Member_ID", "b.Member_Name", "b.Member_Name_Code"}, f.search) +
           u" group by b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff"_s;
}

namespace {

// The lower bound on T_ID holds for every line; it lets SQLite read the lines in the grouping's
// order from the index by item that holds every column used, instead of sorting the range.
QString hyxfLineRanking(const AnalysisFilter& f, const QString& kinds)
{
    return u"select a.T_ID,a.T_Name,a.Chain_Name,sum(a.sl) as zsl,sum(a.sl*a.dj) as zje from "
           "Member_Consumption a where a.T_ID>='' and a.zt"_s +
           kinds + hyxfDayRange(u"a.Date_Time"_s, f.from, f.to) + hyxfBranch(u"a.Chain_ID"_s, f.branchId) +
           hyxfAnyContains({"a.T_ID", "a.T_Name"}, f.search) +
           u" group by a.T_ID,a.T_Name,a.Chain_Name order by zje desc"_s;
}

} // namespace

QString serviceRankingSql(const AnalysisFilter& f, ServiceLines lines)
{
    switch (lines) {
    case ServiceLines::Package:
        return hyxfLineRanking(f, u"=3"_s);
    case ServiceLines::Single:
        return hyxfLineRanking(f, u"=1"_s);
    case ServiceLines::All:
        break;
    }
    return hyxfLineRanking(f, u" in (1,3)"_s);
}

QString productRankingSql(const AnalysisFilter& f)
{
    return hyxfLineRanking(f, u"=2"_s);
}

QString packageRemainderSql(const QString& member, const QString& item)
{
    const QString who = hyxfAnyContains({"a.Member_ID", "b.Member_Name", "b.Member_Name_Code"}, member);
    const QString head = u"select a.Member_ID,b.Member_Name,a.S_id,"_s;
    const QString tail =
        u",a.Package_DJ,a.Package_SYCS,a.Package_DJ*a.Package_SYCS as zje from Member_Package "
        "a left join Member b on a.Member_ID=b.Member_ID "_s;
    return head + u"c.S_Name"_s + tail + u"left join Services c on a.S_id=c.S_ID where a.Package_lx=0"_s +
           who + hyxfAnyContains({"a.S_id", "c.S_Name", "c.S_Name_Code"}, item) + u" union all "_s + head +
           u"c.P_Name as S_Name"_s + tail + u"left join Product c on a.S_id=c.P_ID where a.Package_lx=1"_s +
           who + hyxfAnyContains({"a.S_id", "c.P_Name", "c.P_Name_Code"}, item);
}

// As the member ranking: the members in number order, each with its journal rows of the range from
// the index by member that holds the columns read.
QString rechargeRankingSql(const AnalysisFilter& f)
{
    return u"select b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff,"
           "sum(a.SS) as zje from Member b cross join Member_Account_FKJL a where b.Member_ID=a.Member_ID "
           "and a.Consumption_ZT=1 and a.Fk_zt<>6 and "_s +
           startsWithSql(u"a.BZ"_s, u"储值卡交费"_s) + hyxfDayRange(u"a.Date_Time"_s, f.from, f.to) +
           hyxfBranch(u"a.Chain_ID"_s, f.branchId) +
           hyxfAnyContains({"b.Member_ID", "b.Member_Name", "b.Member_Name_Code"}, f.search) +
           u" group by b.Member_ID,b.Member_Name,b.Member_Card_Type,b.Member_Tel,b.Chain_Name,b.Member_Staff"_s;
}

QString productSalesSql(const AnalysisFilter& f)
{
    // A void writes a kind-7 row for each sale row of its bill: such a bill sold nothing. The
    // voided bills are gathered once, not looked for again beside every sale row.
    return u"select a.id,a.Date_Time,a.p_id,c.P_Name as p_name,d.NoteName,c.P_Unit as p_Unit,a.dj,"
           "abs(a.sl) as sl,a.dzl,a.dj*abs(a.sl)*a.dzl as zje,a.cb*abs(a.sl) as cb,"
           "(a.dj*a.dzl-a.cb)*abs(a.sl) as lr,a.Chain_Name from StockChange a left join Product c on "
           "a.p_id=c.P_ID left join Product_Lb d on c.Product_Lb=d.Child_Num where a.zt=6 and (a.Bill_ID "
           "is null or a.Bill_ID='' or a.Bill_ID not in (select r.Bill_ID from StockChange r where r.zt=7 "
           "and r.Bill_ID is not null))"_s +
           hyxfDayRange(u"a.Date_Time"_s, f.from, f.to) + hyxfBranch(u"a.Chain_ID"_s, f.branchId) +
           hyxfAnyContains({"a.p_id", "c.P_Name", "c.P_Name_Code", "c.P_Tm"}, f.search) +
           u" order by a.Date_Time desc,a.id desc"_s;
}
