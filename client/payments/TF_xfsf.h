#pragma once

#include "client/payments/TenderDialog.h"

class QPushButton;
namespace zd {
class MoneyEdit;
}

// "收费窗口": a payment in any mix of cash, stored value, bank card, voucher, WeChat, Alipay
// and a discount. The caller sets the receivable, presets the tenders and fills czkje and Tag.
class TF_xfsf : public TenderDialog
{
    Q_OBJECT
public:
    explicit TF_xfsf(QWidget* parent = nullptr);

    // The member's stored-value balance, read when the operator confirms.
    zd::Currency czkje;
    // 0: the stored-value amount may not exceed czkje; any other value skips that check.
    int Tag = 0;

    zd::MoneyEdit* AdvEdit10;   // cash
    zd::MoneyEdit* AdvEdit9;    // stored value
    zd::MoneyEdit* AdvEdit1;    // bank card
    zd::MoneyEdit* AdvEdit2;    // voucher
    zd::MoneyEdit* AdvEdit_Wx;  // WeChat
    zd::MoneyEdit* AdvEdit_Zfb; // Alipay
    zd::MoneyEdit* AdvEdit7;    // discount: typed only with the right M_Consume 8
    zd::MoneyEdit* AdvEdit3;    // receivable
    zd::MoneyEdit* AdvEdit4;    // received
    zd::MoneyEdit* AdvEdit5;    // discount shown
    zd::MoneyEdit* AdvEdit6;    // debt
    zd::MoneyEdit* AdvEdit8;    // change

protected:
    void beforeCheck() override;
    bool mayLeaveDebt() const override;
    bool handleKey(QWidget* watched, QKeyEvent* event) override;
};
