/*
 * Sets up the shared ManualPoints dialog for taking points; its behaviour comes from that base.
 */
#include "client/members/TF_Integral_Dec.h"

TF_Integral_Dec::TF_Integral_Dec(QWidget* parent)
    : ManualPoints(true, QStringLiteral("会员积分减少"), QStringLiteral("积分减少："),
                   QStringLiteral("jfbz_dec"), parent)
{
    setObjectName(QStringLiteral("F_Integral_Dec"));
}
