/*
 * Sets up the shared ManualPoints dialog for adding; its behaviour comes from that base.
 */
#include "client/members/TF_Integral_Add.h"

TF_Integral_Add::TF_Integral_Add(QWidget* parent)
    : ManualPoints(false, QStringLiteral("会员积分增加"), QStringLiteral("积分增加："),
                   QStringLiteral("jfbz_add"), parent)
{
    setObjectName(QStringLiteral("F_Integral_Add"));
}
