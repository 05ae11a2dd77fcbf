#include "client/stock_reports/StaffProductQueries.h"

#include "client/core/U_Public.h"

using namespace Qt::StringLiterals;

namespace {

QString dayRangeSql(const QString& column, const QDate& from, const QDate& to)
{
    const QString format = QString::fromLatin1(kDateFormat);
    return u"left("_s + column + u",10)>="_s + QuotedStr(from.toString(format)) + u" and left("_s + column +
           u",10)<="_s + QuotedStr(to.toString(format));
}

QString commissionConditions(const QDate& from, const QDate& to, const QString& staff)
{
    QString sql = u" where "_s + dayRangeSql(u"a.Date_Time"_s, from, to);
    if (!staff.isEmpty())
        sql += u" and a.Staff_name="_s + QuotedStr(staff);
    return sql;
}

// A void leaves its sale rows and adds their sale returns (kind 7) under the same bill number:
// the sale rows of such a bill count nowhere, whatever day it was voided on.
QString saleRowsCondition(const QString& alias, const QDate& from, const QDate& to)
{
    return alias + u".zt=6 and "_s + dayRangeSql(alias + u".Date_Time"_s, from, to) + u" and ("_s + alias +
           u".Bill_ID is null or "_s + alias +
           u".Bill_ID not in (select r.Bill_ID from StockChange r where r.zt=7 and r.Bill_ID is not null))"_s;
}

// The chosen categories and the search over the product's number, name and initials.
QString productConditions(const QString& search, const QString& categories)
{
    QString sql;
    if (!categories.isEmpty())
        sql += u" and b.Product_Lb in ("_s + categories + u')';
    if (!search.trimmed().isEmpty()) {
        const QString text = search.trimmed();
        sql += u" and ("_s + containsSql(u"a.p_id"_s, text) + u" or "_s + containsSql(u"b.P_Name"_s, text) +
               u" or "_s + containsSql(u"b.P_Name_Code"_s, text) + u')';
    }
    return sql;
}

QString salesConditions(const QDate& from, const QDate& to, const QString& search, const QString& categories)
{
    return u" from StockChange a inner join Product b on a.p_id=b.P_ID left join Product_Lb c on "
           "b.Product_Lb=c.Child_Num where "_s +
           saleRowsCondition(u"a"_s, from, to) + productConditions(search, categories);
}

} // namespace

// Every name is >= '': the bound lets SQLite read the rows in name order from the index by name
// that holds the amounts, instead of sorting the range.
QString staffCommissionSummarySql(const QDate& from, const QDate& to, const QString& staff)
{
    return u"select a.Staff_name,sum(a.tcje) as zje from StaffTC a"_s +
           commissionConditions(from, to, staff) +
           (staff.isEmpty() ? u" and a.Staff_name>=''"_s : QString()) +
           u" group by a.Staff_name order by a.Staff_name"_s;
}

QString staffCommissionDetailSql(const QDate& from, const QDate& to, const QString& staff)
{
    return u"select a.Date_Time,a.Staff_name,a.T_ID,a.T_Name,a.Member_ID,b.Member_Name,a.dj*a.sl as zje,"
           "a.tcje,a.U_Name,a.tcbz from StaffTC a left join Member b on a.Member_ID=b.Member_ID"_s +
           commissionConditions(from, to, staff) + u" order by a.Date_Time desc"_s;
}

QString staffLinesSql(const QDate& from, const QDate& to, const QString& staff, bool services)
{
    QString sql = u"select a.Date_Time,a.T_ID,a.T_Name,a.dj,a.sl,a.dj*a.sl as zje,a.tcyg from "
                  "Member_Consumption a where "_s +
                  (services ? u"a.zt in (1,3)"_s : u"a.zt=2"_s) + u" and "_s +
                  dayRangeSql(u"a.Date_Time"_s, from, to);
    const QString name = staff.trimmed();
    if (name.isEmpty() || name == QString::fromUtf8(kAllStaff))
        sql += u" and isnull(a.tcyg,'')<>''"_s;
    else
        sql += u" and "_s + containsSql(u"a.tcyg"_s, name);
    return sql + u" order by a.Date_Time desc"_s;
}

QString productSalesSummarySql(const QDate& from, const QDate& to, const QString& search,
                               const QString& categories)
{
    // Summed per product number first and named after: a product's name, unit and category are one
    // row each, so the groups are the same, and 500 products are looked up instead of every sale.
    return u"select a.p_id,b.P_Name,b.Product_Lb,c.NoteName,b.P_Unit,a.sl,a.zje from (select s.p_id,"
           "sum(abs(s.sl)) as sl,sum(s.dj*abs(s.sl)*s.dzl) as zje from StockChange s where "_s +
           saleRowsCondition(u"s"_s, from, to) +
           u" group by s.p_id) a inner join Product b on a.p_id=b.P_ID left join Product_Lb c on "
           "b.Product_Lb=c.Child_Num where 1=1"_s +
           productConditions(search, categories) + u" order by a.p_id"_s;
}

QString productSalesDetailSql(const QDate& from, const QDate& to, const QString& search,
                              const QString& categories, const QString& chainId, bool withCost)
{
    QString sql = u"select a.Date_Time,a.p_id,b.P_Name,c.NoteName,b.P_Unit,a.dj,abs(a.sl) as sl,"
                  "a.dj*abs(a.sl)*a.dzl as zje,a.u_name,a.Chain_ID,a.Chain_Name"_s;
    if (withCost)
        sql += u",a.cb*abs(a.sl) as zcb,(a.dj*a.dzl-a.cb)*abs(a.sl) as zlr"_s;
    sql += salesConditions(from, to, search, categories);
    if (chainId != u"01"_s)
        sql += u" and a.Chain_ID="_s + QuotedStr(chainId);
    return sql + u" order by a.Date_Time desc"_s;
}
