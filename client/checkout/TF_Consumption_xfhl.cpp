/*
 * Runs the shared priced-line dialog with service labels, adding only its own object name and
 * title.
 */
#include "client/checkout/TF_Consumption_xfhl.h"

namespace {

const PricedLineKind kService{
    1, 5, true, "护理项目信息", "项目编号：", "项目名称：", "项目价格及折扣", "消费次数："};

} // namespace

TF_Consumption_xfhl::TF_Consumption_xfhl(QWidget* parent) : PricedLineDialog(kService, parent)
{
    setObjectName(QStringLiteral("F_Consumption_xfhl"));
    setWindowTitle(QStringLiteral("添加护理消费"));
}
