/*
 * Builds the SQL for packages, a member's bought items and a member's debts, and fills in-memory
 * tables from the answers. The functions that fill lists run their query into a local dataset
 * first and copy row by row into the caller's dataset afterwards, so a failed query returns false
 * and leaves the caller's rows as they were. The refund and debt loaders rebuild the caller's
 * table themselves, while appendPackageItems only adds rows and needs a table with the columns of
 * definePurchaseItems to be open already. In the item queries kind 0 is a service and kind 1 a
 * product.
 */
#include "client/members/MemberPackages.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

using FT = zd::FieldType;

// Replaces the table's structure and leaves it open and empty. The old definitions have to go
// first, otherwise a second call on the same dataset would add the columns again. Names are read
// as Latin-1, and size carries the length of a string column, 0 for the other types.
void setFieldDefs(zd::ClientDataSet& rows, std::initializer_list<std::tuple<const char*, FT, int>> fields)
{
    rows.close();
    rows.clearFieldDefs();
    for (const auto& [name, type, size] : fields)
        rows.addFieldDef(QString::fromLatin1(name), type, size);
    rows.createDataSet();
}

// QK is what is still owed: YS 100, SS 60 and YH 10 give 30 and the row is kept, while SS 90 gives
// 0 and drops it. A null in one of the three amounts also drops the row, since the comparison is
// then not true. Ordering by id as well settles rows with the same Date_Time.
QString memberDebtsSql(const QString& memberId)
{
    return u"select Date_Time,BZ,YS,SS,YH,YS-SS-YH as QK,id,DJ_ID from Member_Account where Member_ID="_s +
           QuotedStr(memberId) + u" and YS-SS-YH>0 and Consumption_ZT<>0 order by Date_Time,id"_s;
}

} // namespace

QString packageHeadSql(const QString& packageId)
{
    return u"select Package_Value,Package_Price from Package where Package_id="_s + QuotedStr(packageId);
}

// Two joins, because an item's code is looked up in Services or in Product according to
// Package_LX. The result takes its column names from the first select, so a product's p_name and
// p_s_price arrive as s_name and s_price. An item whose code is missing from its table does not
// appear.
QString packageItemsSql(const QString& packageId)
{
    const QString id = QuotedStr(packageId);
    return u"select a.s_id,b.s_name,b.s_price,a.Package_cs,a.Package_dj,a.Package_cs*a.Package_dj "
           "as zje,a.Package_zq,a.bz,a.Package_lx from Package_MX a,Services b where "
           "a.s_id=b.s_id and a.Package_LX=0 and a.Package_id="_s +
           id +
           u" union all select a.s_id,b.p_name,b.p_s_price,a.Package_cs,a.Package_dj,"
           "a.Package_cs*a.Package_dj as zje,a.Package_zq,a.bz,a.Package_lx from Package_MX a,"
           "Product b where a.s_id=b.p_id and a.Package_LX=1 and a.Package_id="_s +
           id;
}

// Column names here must match those appendPackageItems writes. Services_lb is the one column it
// leaves unset.
void definePurchaseItems(zd::ClientDataSet& rows)
{
    setFieldDefs(rows, {{"S_ID", FT::String, 20},
                        {"S_Name", FT::String, 100},
                        {"S_Price", FT::Float, 0},
                        {"Package_CS", FT::Integer, 0},
                        {"Package_DJ", FT::Float, 0},
                        {"ZJE", FT::Float, 0},
                        {"BZ", FT::String, 100},
                        {"Package_LX", FT::Integer, 0},
                        {"Package_ZQ", FT::Integer, 0},
                        {"Lx", FT::String, 20},
                        {"Services_lb", FT::String, 50}});
}

// Leaves the header open without a row. The amounts are Float except wx and zfb, which are
// Currency.
void definePackageHeader(zd::ClientDataSet& header)
{
    setFieldDefs(header, {{"Member_ID", FT::String, 20},  {"ys", FT::Float, 0},
                          {"ss", FT::Float, 0},           {"yh", FT::Float, 0},
                          {"bz", FT::String, 100},        {"U_Name", FT::String, 20},
                          {"Chain_ID", FT::String, 20},   {"Chain_Name", FT::String, 100},
                          {"Package_id", FT::String, 20}, {"Package_Name", FT::String, 100},
                          {"Package_Sj", FT::Float, 0},   {"ssxj", FT::Float, 0},
                          {"CZK", FT::Float, 0},          {"DJQ", FT::Float, 0},
                          {"XYK", FT::Float, 0},          {"wx", FT::Currency, 0},
                          {"zfb", FT::Currency, 0},       {"NR", FT::String, 100},
                          {"srzt", FT::Integer, 0},       {"csrq", FT::String, 20}});
}

// The columns with a footer are built beforehand, and the returned list sets the display order.
// The footer text under S_ID and the count under S_Name sit side by side, so they read as one
// phrase.
QList<zd::GridColumn> purchaseItemColumns()
{
    zd::GridColumn uses = titledColumn(u"Package_CS"_s, u"可用次数/数量"_s, 90);
    uses.footerKind = zd::FooterKind::Sum;
    zd::GridColumn total = titledColumn(u"ZJE"_s, u"合计"_s, 80);
    total.footerKind = zd::FooterKind::Sum;
    zd::GridColumn first = titledColumn(u"S_ID"_s, u"项目编号"_s, 80);
    first.footerKind = zd::FooterKind::Text;
    first.footerText = u"记录数："_s;
    zd::GridColumn name = titledColumn(u"S_Name"_s, u"项目名称"_s, 120);
    name.footerKind = zd::FooterKind::Count;
    return {first,
            name,
            titledColumn(u"S_Price"_s, u"原价"_s, 70),
            uses,
            titledColumn(u"Package_DJ"_s, u"优惠价"_s, 70),
            total,
            titledColumn(u"Lx"_s, u"类型"_s, 50),
            titledColumn(u"BZ"_s, u"备注"_s, 100)};
}

// Rows already in the list stay, so several packages can be gathered in one list, and calling it
// twice for one package enters its items twice.
bool appendPackageItems(const QString& packageId, zd::ClientDataSet& rows)
{
    zd::ClientDataSet items;
    if (!Select_SQL(packageItemsSql(packageId), items))
        return false;
    for (items.first(); !items.eof(); items.next()) {
        rows.append();
        rows.fieldByName(u"S_ID").setAsString(items.fieldByName(u"s_id").asString());
        rows.fieldByName(u"S_Name").setAsString(items.fieldByName(u"s_name").asString());
        rows.fieldByName(u"S_Price").setAsFloat(items.fieldByName(u"s_price").asFloat());
        rows.fieldByName(u"Package_CS").setAsInteger(items.fieldByName(u"Package_cs").asInteger());
        rows.fieldByName(u"Package_DJ").setAsFloat(items.fieldByName(u"Package_dj").asFloat());
        rows.fieldByName(u"ZJE").setAsFloat(items.fieldByName(u"zje").asFloat());
        rows.fieldByName(u"BZ").setAsString(items.fieldByName(u"bz").asString());
        const qint64 type = items.fieldByName(u"Package_lx").asInteger();
        rows.fieldByName(u"Package_LX").setAsInteger(type);
        rows.fieldByName(u"Package_ZQ").setAsInteger(items.fieldByName(u"Package_zq").asInteger());
        // The text is derived from the kind: 0 gives "服务", another value "产品". The query returns
        // only 0 and 1.
        rows.fieldByName(u"Lx").setAsString(type == 0 ? u"服务"_s : u"产品"_s);
        rows.post();
    }
    // Appending leaves the cursor on the last new row; a reader of the list expects to start at
    // the top.
    rows.first();
    return true;
}

// Both halves get the same column list from the lambda, as a union needs matching columns in the
// same order. Here zje counts the uses left: 10 bought, 3 left at 80 each gives 240.
QString memberItemsSql(const QString& memberId, bool onlyLeft)
{
    const QString m = QuotedStr(memberId);
    // Begins with " and" because it is inserted between two conditions of each half. When empty,
    // used-up items are listed too.
    const QString left = onlyLeft ? u" and a.Package_SYCS>0"_s : QString();
    // Product items show the product's name and list price under the service's column names.
    const auto columns = [](const QString& name, const QString& price, const QString& kind) {
        return u"a.id,a.S_id,"_s + name + u" as s_name,"_s + price +
               u" as s_price,a.Package_cs,a.Package_SYCS,a.Package_dj,a.Package_SYCS*a.Package_dj as zje,"
               "a.Package_zq,a.bz,a.Package_lx,'"_s +
               kind + u"' as lx"_s;
    };
    return u"select "_s + columns(u"b.S_Name"_s, u"b.S_Price"_s, u"服务"_s) +
           u" from Member_Package a,Services b where a.S_id=b.S_ID and a.Package_lx=0"_s + left +
           u" and a.Member_ID="_s + m + u" union all select "_s +
           columns(u"b.P_Name"_s, u"b.P_S_Price"_s, u"产品"_s) +
           u" from Member_Package a,Product b where a.S_id=b.P_ID and a.Package_lx=1"_s + left +
           u" and a.Member_ID="_s + m;
}

// Works on the current row only: the caller appends before and posts after, and fills the columns
// not set here, such as ZJE and BZ.
void setPackageItem(zd::ClientDataSet& target, const zd::RecordRef& row)
{
    const int lx = int(row.asInteger(u"Package_lx"));
    target.fieldByName(u"xzzt").setAsBoolean(false);
    target.fieldByName(u"ID").setAsInteger(row.asInteger(u"id"));
    target.fieldByName(u"S_ID").setAsString(row.asString(u"S_id"));
    target.fieldByName(u"S_Name").setAsString(row.asString(u"s_name"));
    target.fieldByName(u"S_Price").setAsCurrency(row.asCurrency(u"s_price"));
    target.fieldByName(u"Package_DJ").setAsCurrency(row.asCurrency(u"Package_dj"));
    target.fieldByName(u"Package_SYCS").setAsInteger(row.asInteger(u"Package_SYCS"));
    target.fieldByName(u"Package_LX").setAsInteger(lx);
    target.fieldByName(u"Lx").setAsString(lx == 0 ? u"服务"_s : u"产品"_s);
}

bool loadRefundablePackages(const QString& memberId, zd::ClientDataSet& packages)
{
    zd::ClientDataSet found;
    if (!Select_SQL(memberItemsSql(memberId, true), found))
        return false;
    // Rebuilt only once the query has succeeded, which drops the rows of an earlier load.
    setFieldDefs(packages, {{"xzzt", FT::Boolean, 0},
                            {"ID", FT::Integer, 0},
                            {"S_ID", FT::String, 20},
                            {"S_Name", FT::String, 100},
                            {"S_Price", FT::Float, 0},
                            {"Package_SYCS", FT::Integer, 0},
                            {"Package_TFCS", FT::Integer, 0},
                            {"Package_DJ", FT::Float, 0},
                            {"ZJE", FT::Float, 0},
                            {"BZ", FT::String, 100},
                            {"Package_LX", FT::Integer, 0},
                            {"Package_ZQ", FT::Integer, 0},
                            {"Lx", FT::String, 20},
                            {"Package_CS", FT::Integer, 0}});
    for (int r = 0; r < found.recordCount(); ++r) {
        const zd::RecordRef row = found.record(r);
        packages.append();
        setPackageItem(packages, row);
        // Worked out from Package_cs instead of taking the query's zje, which counts the uses
        // left: with 10 bought and 3 left at 80 the row shows 800, not 240.
        packages.fieldByName(u"ZJE").setAsCurrency(row.asCurrency(u"Package_dj") *
                                                   double(row.asInteger(u"Package_cs")));
        packages.fieldByName(u"Package_ZQ").setAsInteger(row.asInteger(u"Package_zq"));
        packages.fieldByName(u"BZ").setAsString(row.asString(u"bz"));
        packages.fieldByName(u"Package_TFCS").setAsInteger(0);
        packages.post();
    }
    packages.first();
    return true;
}

// The table copies its columns from the query result, so a column added to memberDebtsSql shows up
// here without further change, behind the tick column hkzt.
bool loadMemberDebts(const QString& memberId, zd::ClientDataSet& debts)
{
    zd::ClientDataSet found;
    if (!Select_SQL(memberDebtsSql(memberId), found))
        return false;
    debts.close();
    debts.clearFieldDefs();
    debts.addFieldDef(u"hkzt"_s, FT::Boolean);
    for (const zd::FieldDef& def : found.fieldDefs())
        debts.addFieldDef(def.name, def.type, def.size);
    debts.createDataSet();
    for (int r = 0; r < found.recordCount(); ++r) {
        debts.append();
        debts.fieldByName(u"hkzt").setAsBoolean(false);
        // hkzt is field 0, so each query column moves one place on: Date_Time goes from 0 to 1,
        // DJ_ID from 7 to 8. Another column placed before the copied ones would need a larger
        // offset.
        for (int f = 0; f < found.fieldCount(); ++f)
            debts.field(f + 1).setValue(found.record(r).value(f));
        debts.post();
    }
    debts.first();
    return true;
}
