/*
 * Fixes the WeChat channel, texts and colour that ScanPayDialog is built with; the class adds no
 * behaviour of its own.
 */
#include "client/payments/TF_WxFk.h"

TF_WxFk::TF_WxFk(QWidget* parent)
    : ScanPayDialog(PayChannel::WeChat,
                    {QStringLiteral("微信付款"), QStringLiteral("WFK"),
                     QStringLiteral("未启动微信扫码功能，请直接保存。"), QStringLiteral("元"), "Wxzf",
                     QStringLiteral("微信支付"), QColor(QStringLiteral("#1aad19"))},
                    parent)
{
    setObjectName(QStringLiteral("TF_WxFk"));
}
