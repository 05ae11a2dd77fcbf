/*
 * Fixes the Alipay channel, texts and colour that ScanPayDialog is built with; the class adds no
 * behaviour of its own.
 */
#include "client/payments/TF_ZfbFk.h"

TF_ZfbFk::TF_ZfbFk(QWidget* parent)
    : ScanPayDialog(PayChannel::Alipay,
                    {QStringLiteral("支付宝付款"), QStringLiteral("ZFK"),
                     QStringLiteral("未启动支付宝扫码功能，请直接保存。"), QStringLiteral(""), "Zfbzf",
                     QStringLiteral("支付宝"), QColor(QStringLiteral("#1677ff"))},
                    parent)
{
    setObjectName(QStringLiteral("TF_ZfbFk"));
}
