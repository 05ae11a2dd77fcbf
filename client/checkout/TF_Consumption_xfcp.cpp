/*
 * Runs the shared priced-line dialog with product labels and adds a stock check before it closes.
 * The check queries the branch's stock at that moment.
 */
#include "client/checkout/TF_Consumption_xfcp.h"

#include "client/core/SysParameters.h"
#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"

#include <QLineEdit>

namespace {

const PricedLineKind kProduct{2,           6, false, "产品信息", "产品编号：", "产品名称：", "产品价格及折扣",
                              "消费数量："};

QString stockSql(const QString& productId)
{
    return QStringLiteral("select P_SL from Stock where P_ID=") + QuotedStr(productId) +
           QStringLiteral(" and Chain_ID=") + QuotedStr(Chain_ID);
}

} // namespace

TF_Consumption_xfcp::TF_Consumption_xfcp(QWidget* parent) : PricedLineDialog(kProduct, parent)
{
    setObjectName(QStringLiteral("F_Consumption_xfcp"));
    setWindowTitle(QStringLiteral("添加消费产品"));
}

bool TF_Consumption_xfcp::mayClose()
{
    if (Fkcxs)
        return true;
    zd::ClientDataSet stock;
    // A failed query refuses as well, since the stock is then unknown.
    if (!Select_SQL(stockSql(AdvEdit1->text()), stock))
        return false;
    const zd::Currency held = stock.isEmpty() ? zd::Currency() : stock.field(0).asCurrency();
    // A missing stock row counts as zero. With 5 in stock and 2 on other lines, 3 passes and 4 is
    // refused.
    if (quantity() + otherLines > held) {
        zd::MessageBox::information(QStringLiteral("系统提示"),
                                    QStringLiteral("销售数量大于库存数量，请重新输入！"));
        AdvEdit7->setFocus();
        return false;
    }
    return true;
}
