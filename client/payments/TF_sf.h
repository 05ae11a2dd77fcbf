#pragma once

#include "client/payments/TenderDialog.h"

class QLineEdit;
namespace zd {
class MoneyEdit;
}

// "收费窗口" without stored value, with a remark: a card sale, a recharge or a refund. The
// caller sets the receivable and puts the same amount into cash.
class TF_sf : public TenderDialog
{
    Q_OBJECT
public:
    explicit TF_sf(QWidget* parent = nullptr);

    TenderSplit split() const override;

    zd::MoneyEdit* AdvEdit10;   // cash
    zd::MoneyEdit* AdvEdit1;    // bank card
    zd::MoneyEdit* AdvEdit2;    // voucher
    zd::MoneyEdit* AdvEdit_Wx;  // WeChat
    zd::MoneyEdit* AdvEdit_Zfb; // Alipay
    zd::MoneyEdit* AdvEdit7;    // discount
    zd::MoneyEdit* AdvEdit8;    // change
    QLineEdit* AdvEdit9;        // remark
    zd::MoneyEdit* AdvEdit3;    // receivable
    zd::MoneyEdit* AdvEdit4;    // received
    zd::MoneyEdit* AdvEdit5;    // discount shown
    zd::MoneyEdit* AdvEdit6;    // debt

protected:
    bool handleKey(QWidget* watched, QKeyEvent* event) override;
};
