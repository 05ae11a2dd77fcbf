#pragma once

#include "client/payments/CardMoneyDialog.h"

class QLineEdit;
namespace zd {
class MoneyEdit;
}

// "会员储值退费": money off the member's stored-value card, paid back to him.
class TF_Member_Card_Money_TF : public CardMoneyDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Card_Money_TF(QWidget* parent = nullptr);

    // The balance the opener read; also preset as "卡内余额：".
    void setBalance(zd::Currency balance);
    // "退款(F5)": the balance check, the tender paying out, the call and the receipt.
    void save();

    zd::Currency Knje;
    zd::MoneyEdit* AdvEdit1; // deducted
    zd::MoneyEdit* AdvEdit2; // balance after, read-only
    zd::MoneyEdit* AdvEdit4; // returned
    QLineEdit* AdvEdit3;     // remark

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

inline constexpr char kRefundTooLarge[] = "会员储值退费金额大于卡内金额，请重新输入！";
