/*
 * Sets up the generic master list for the member card types, with a search and a box that shows
 * disabled types. The query has no branch condition. Deletion is guarded by a check for members
 * holding the type; the check goes by the type's name, while the delete statement goes by its id.
 * The class adds nothing to MasterList beyond this configuration.
 */
#include "client/masterdata/TF_B_Member_Type.h"

#include "client/core/U_Public.h"
#include "client/masterdata/TF_B_Member_Type_Add.h"
#include "platform/data/ClientDataSet.h"

namespace {

// Members store the name of their card type and not its id, so this value is what the use check
// compares. The log line shows it too.
QString name(const zd::ClientDataSet& row)
{
    return row.fieldByName(u"Card_Name").asString();
}

} // namespace

MasterListConfig TF_B_Member_Type::configuration()
{
    MasterListConfig c;
    c.name = QStringLiteral("F_B_Member_Type");
    c.caption = QStringLiteral("会员卡类型");
    c.baseQuery = QStringLiteral("select * from Card_Type");
    // Leaves out rows with an empty name, and also those with a null name, since a comparison with
    // null is not true in SQL.
    c.fixedConditions = {QStringLiteral("Card_Name<>''")};
    c.disabledColumn = QStringLiteral("Card_zt");
    c.disabledBoxCaption = QStringLiteral("显示禁用类型");
    // Card_name_code is searched but is not a column of the grid, so a row found by it may show no
    // text that matches the input.
    c.searchColumns = {QStringLiteral("id"), QStringLiteral("Card_name"), QStringLiteral("Card_name_code")};
    c.searchLabel = QStringLiteral("输入类型名称：");
    c.searchHint = QStringLiteral("可以输入类型名称、名称简码查询");
    // Amounts show two decimals and discount factors three, in step with the 2 and 3 given to the
    // editor's number inputs.
    c.columns = countedColumns(
        {listColumn("id", "会员卡编号", 90), listColumn("Card_Name", "会员卡名称", 160),
         listColumn("Card_Money", "卡内金额", 90, "0.00"), listColumn("Card_Price", "售价", 90, "0.00"),
         listColumn("Card_zt", "是否禁用", 70), listColumn("Services_DZL", "服务折扣", 80, "0.000"),
         listColumn("Product_DZL", "产品折扣", 80, "0.000"), listColumn("Card_BZ", "备注", 200)});
    c.statusText = QStringLiteral("F2-增加类型 F3-修改类型 F4-删除类型 F5-打印 F6-导出 Esc-退出");
    c.printTitle = QStringLiteral("会员卡类型表");
    c.keyField = QStringLiteral("id");
    c.deletion.question = QStringLiteral("是否要删除该会员卡类型？");
    // Any member counts, also a disabled or expired one.
    c.deletion.useChecks = {{[](const zd::ClientDataSet& row) {
                                 return QStringLiteral(
                                            "select count(*) from Member where Member_Card_Type=") +
                                        QuotedStr(name(row));
                             },
                             QStringLiteral("该会员卡已经在使用，不能删除！")}};
    c.deletion.statements = [](const zd::ClientDataSet& row) {
        return QStringLiteral("delete from Card_Type where id=") +
               QuotedStr(row.fieldByName(u"id").asString());
    };
    c.deletion.logLine = [](const zd::ClientDataSet& row) {
        return QStringLiteral("删除会员卡类型：") + name(row);
    };
    c.editor = [](MasterList& list) { return new TF_B_Member_Type_Add(&list); };
    return c;
}

TF_B_Member_Type::TF_B_Member_Type(QWidget* parent) : MasterList(configuration(), parent) {}
