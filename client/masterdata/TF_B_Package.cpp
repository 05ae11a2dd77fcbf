/*
 * Configures the shared MasterList for the Package table and replaces its deletion.
 * configuration() supplies the query, search settings, columns and the factory for
 * TF_B_Package_Add; the constructor hands it to the base before the object itself exists, so it
 * has to stay static. A deletion runs as question, server call, log entry and removal of the grid
 * row, in that order.
 */
#include "client/masterdata/TF_B_Package.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Public.h"
#include "client/masterdata/TF_B_Package_Add.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/MessageBox.h"

MasterListConfig TF_B_Package::configuration()
{
    MasterListConfig c;
    c.name = QStringLiteral("F_B_Package");
    c.caption = QStringLiteral("套餐信息");
    c.baseQuery = QStringLiteral("select * from Package");
    c.fixedConditions = {QStringLiteral("Package_id<>''")};
    c.disabledColumn = QStringLiteral("Package_zt");
    c.disabledBoxCaption = QStringLiteral("显示禁用套餐");
    c.searchColumns = {QStringLiteral("Package_id"), QStringLiteral("Package_name"),
                       QStringLiteral("Package_Name_Code")};
    c.searchLabel = QStringLiteral("套餐编号或名称：");
    c.searchHint = QStringLiteral("可以输入套餐编号、名称、名称简码查询");
    c.columns = countedColumns(
        {listColumn("Package_id", "套餐编号", 90), listColumn("Package_Name", "套餐名称", 160),
         listColumn("Package_Value", "套餐价值", 90, "0.00"), listColumn("Package_Price", "售价", 90, "0.00"),
         listColumn("Package_zt", "是否禁用", 70), listColumn("Package_mx", "所含服务项目或产品", 300),
         listColumn("Package_bz", "备注", 200)});
    c.statusText = QStringLiteral("F2-增加套餐 F3-修改套餐 F4-删除套餐 F5-打印 F6-导出 Esc-退出");
    c.printTitle = QStringLiteral("套餐信息表");
    c.keyField = QStringLiteral("Package_ID");
    c.deletion.question = QStringLiteral("是否要删除该套餐信息？");
    c.editor = [](MasterList& list) { return new TF_B_Package_Add(&list); };
    return c;
}

TF_B_Package::TF_B_Package(QWidget* parent) : MasterList(configuration(), parent) {}

// No use check: members keep their own rows of a package they bought.
void TF_B_Package::remove()
{
    if (!CDS->active() || CDS->isEmpty())
        return;
    if (!zd::MessageBox::confirm(QStringLiteral("系统提示"), config().deletion.question))
        return;
    // Code and name are copied before del() takes the row away, because the log line needs both:
    // code T01 with name Spa gives "删除套餐：T01;Spa".
    const QString code = CDS->fieldByName(u"Package_ID").asString();
    const QString name = CDS->fieldByName(u"Package_Name").asString();
    // A failed call ends here, so the row stays in the grid and no log line is written.
    if (!callServer(&TServerMethods1Client::Delete_Package, code))
        return;
    InsertRz(QStringLiteral("删除套餐：") + code + u';' + name);
    CDS->del();
}
