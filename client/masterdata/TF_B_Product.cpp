/*
 * Sets up the shared MasterList for products and adds deletion and import to it. The configuration
 * carries the query, the category filter and a factory that creates the editor and gives it the
 * list's category tree. Deletion takes the row out of the grid after the server has agreed, while
 * import runs in a modal window of its own and leaves the grid as it was.
 */
#include "client/masterdata/TF_B_Product.h"

#include "client/core/U_Public.h"
#include "client/masterdata/CategoryRoutines.h"
#include "client/masterdata/TF_B_Product_Add.h"
#include "client/masterdata/TF_M_Input_new.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QAction>

// Product_Lb is both a table and a column of Product, which is why the query and the category
// filter write Product.Product_Lb. TF_B_Product_Add::loadRecord reads its values by the column
// names listed here, NoteName among them, so a column dropped from the query would be missed by
// the editor.
MasterListConfig TF_B_Product::configuration()
{
    MasterListConfig c;
    c.name = QStringLiteral("F_B_Product");
    c.caption = QStringLiteral("产品信息设置");
    // Products whose category row is missing are listed too.
    c.baseQuery = QStringLiteral(
        "select P_ID,P_Name,P_Name_Code,P_Tm,Product.Product_Lb,P_Unit,P_Specification,P_P_Price,P_S_Price,"
        "P_ZT,P_Set,P_BZ,P_Jfzt,P_Jf,ZJ_Price,NoteName from Product left join Product_Lb on "
        "Product.Product_Lb=Product_Lb.Child_Num");
    c.disabledColumn = QStringLiteral("p_zt");
    c.disabledBoxCaption = QStringLiteral("显示禁用产品");
    c.searchColumns = {QStringLiteral("p_id"), QStringLiteral("p_name"), QStringLiteral("p_Name_Code"),
                       QStringLiteral("p_tm")};
    c.searchLabel = QStringLiteral("产品编号或名称：");
    c.searchHint = QStringLiteral("可以输入产品编号、名称、名称简码查询");
    c.queryOnOpen = true;
    c.columns =
        countedColumns({listColumn("P_ID", "产品编号", 90), listColumn("P_Name", "产品名称", 180),
                        listColumn("NoteName", "产品类别", 110), listColumn("P_Tm", "产品条码", 110),
                        listColumn("P_Unit", "单位", 60), listColumn("P_Specification", "规格", 80),
                        listColumn("P_P_Price", "进价", 80, "0.0000"),
                        listColumn("P_S_Price", "售价", 80, "0.00"), listColumn("P_ZT", "是否禁用", 70),
                        listColumn("P_Set", "是否套装", 70), listColumn("P_BZ", "备注", 200)});
    c.statusText = QStringLiteral("F2-增加项目 F3-修改项目 F4-删除项目 F5-打印 F6-导出 F7-导入 Esc-退出");
    c.printTitle = QStringLiteral("产品信息表");
    c.keyField = QStringLiteral("P_ID");
    c.deletion.question = QStringLiteral("是否要删除该产品？");
    c.category = {kProductLb, QStringLiteral("Product.Product_Lb")};
    c.import = true;
    c.editor = [](MasterList& list) {
        // The editor needs the tree before it is used: the category field works on it, and
        // addComponent passes it on to the component picker.
        auto* editor = new TF_B_Product_Add(&list);
        editor->setCategoryTree(list.categoryTree());
        return editor;
    };
    return c;
}

TF_B_Product::TF_B_Product(QWidget* parent) : MasterList(configuration(), parent) {}

// The list is not queried again afterwards.
void TF_B_Product::importRecords()
{
    TF_M_Input_new window(this);
    zd::execModal(window);
}

void TF_B_Product::remove()
{
    if (!CDS->active() || CDS->isEmpty())
        return;
    if (!zd::MessageBox::confirm(QStringLiteral("系统提示"), config().deletion.question))
        return;
    if (callServer(&TServerMethods1Client::Delete_Product, CDS->fieldByName(u"P_ID").asString(), U_Name,
                   Chain_ID))
        CDS->del();
}
