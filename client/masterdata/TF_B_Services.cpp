/*
 * Describes the service list to MasterList as one configuration value: the query and its columns,
 * the filter and search settings, the checks and statement of a deletion, and the factory for the
 * editor. The value is complete before the base class is constructed. Its lambdas capture nothing
 * and work only on the row or list handed to them, so they hold no reference to a particular
 * window.
 */
#include "client/masterdata/TF_B_Services.h"

#include "client/core/U_Public.h"
#include "client/masterdata/CategoryRoutines.h"
#include "client/masterdata/TF_B_Services_Add.h"
#include "platform/data/ClientDataSet.h"

namespace {

// The checks, the delete statement and the log line all identify a service through this one value.
QString code(const zd::ClientDataSet& row)
{
    return row.fieldByName(u"S_ID").asString();
}

} // namespace

// Static, because the constructor passes the result to the base class before the window itself
// exists.
MasterListConfig TF_B_Services::configuration()
{
    MasterListConfig c;
    c.name = QStringLiteral("F_B_Services");
    c.caption = QStringLiteral("服务项目设置");
    // Only services whose category exists are listed.
    c.baseQuery = QStringLiteral(
        "select "
        "S_ID,S_Name,S_Name_Code,Services.Services_Lb,S_ZT,S_Price,S_Time,S_Bz,S_HF,S_Hlzq,S_Jfzt,S_Jf,"
        "NoteName from Services inner join Services_Lb on Services.Services_Lb=Services_Lb.Child_Num");
    // True in S_ZT means disabled, the sense in which TF_B_Services_Add loads and saves it.
    c.disabledColumn = QStringLiteral("S_ZT");
    c.disabledBoxCaption = QStringLiteral("显示禁用项目");
    c.searchColumns = {QStringLiteral("S_ID"), QStringLiteral("S_Name"), QStringLiteral("S_Name_Code")};
    c.searchLabel = QStringLiteral("项目编号或名称：");
    c.searchHint = QStringLiteral("可以输入项目编号、名称、名称简码查询");
    c.columns = countedColumns({listColumn("S_ID", "项目编号", 90), listColumn("S_Name", "项目名称", 180),
                                listColumn("NoteName", "项目类别", 120),
                                listColumn("S_Price", "售价", 80, "0.00"), listColumn("S_ZT", "是否禁用", 70),
                                listColumn("S_Time", "所需时间", 70), listColumn("S_HF", "回访时间(天)", 90),
                                listColumn("S_Hlzq", "护理周期(天)", 90), listColumn("S_Bz", "备注", 200)});
    c.statusText = QStringLiteral("F2-增加项目 F3-修改项目 F4-删除项目 F5-打印 F6-导出 Esc-退出");
    c.printTitle = QStringLiteral("服务项目表");
    c.keyField = QStringLiteral("S_ID");
    c.deletion.question = QStringLiteral("是否要删除该服务项目？");
    // Each entry pairs a count of rows that still refer to the service with the message for that
    // case.
    c.deletion.useChecks = {
        {[](const zd::ClientDataSet& row) {
             return QStringLiteral("select count(*) from Member_Consumption where T_ID=") +
                    QuotedStr(code(row)) + QStringLiteral(" and zt in (1,3)");
         },
         QStringLiteral("该服务已经在使用，不能删除！")},
        // Uses a member has paid for must stay redeemable.
        {[](const zd::ClientDataSet& row) {
             return QStringLiteral("select count(*) from Member_Package where S_id=") + QuotedStr(code(row)) +
                    QStringLiteral(" and Package_lx=0 and Package_SYCS>0");
         },
         QStringLiteral("该服务在会员套餐中还有剩余次数，不能删除！")}};
    c.deletion.statements = [](const zd::ClientDataSet& row) {
        return QStringLiteral("delete from Services where s_id=") + QuotedStr(code(row));
    };
    // Code 12 with name A gives "删除服务项目：12;A".
    c.deletion.logLine = [](const zd::ClientDataSet& row) {
        return QStringLiteral("删除服务项目：") + code(row) + u';' + row.fieldByName(u"S_Name").asString();
    };
    // Services_Lb names both a column and the joined table, so the column is qualified here as in
    // the query.
    c.category = {kServicesLb, QStringLiteral("Services.Services_Lb")};
    c.editor = [](MasterList& list) {
        auto* editor = new TF_B_Services_Add(&list);
        editor->setCategoryTree(list.categoryTree());
        return editor;
    };
    return c;
}

TF_B_Services::TF_B_Services(QWidget* parent) : MasterList(configuration(), parent) {}
