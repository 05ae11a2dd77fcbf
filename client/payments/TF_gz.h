#pragma once

#include "client/payments/TenderDialog.h"

class QGroupBox;
class QRadioButton;
namespace zd {
class MoneyEdit;
}

// "会员挂账": the whole bill or a part of it put on the member's account; the part paid now is
// paid by one tender. The caller sets the bill with setReceivable (which fills xfje) and czkje.
class TF_gz : public TenderDialog
{
    Q_OBJECT
public:
    explicit TF_gz(QWidget* parent = nullptr);

    // The bill total into xfje and "挂账金额：".
    void setReceivable(zd::Currency amount) override;
    zd::MoneyEdit* editFor(TenderField field) const override;

    // The bill total and the member's stored-value balance.
    zd::Currency xfje;
    zd::Currency czkje;

    QRadioButton* allOnAccount;  // "全部挂账"
    QRadioButton* partOnAccount; // "部分挂账"
    QGroupBox* amountGroup;      // "挂账金额"
    zd::MoneyEdit* AdvEdit10;    // paid now
    zd::MoneyEdit* AdvEdit1;     // put on account
    QRadioButton* payCash;
    QRadioButton* payStoredValue;
    QRadioButton* payBankCard;
    QRadioButton* payVoucher;

protected:
    void amountChanged(TenderField field, zd::MoneyEdit* edit) override;
    void beforeCheck() override;
    bool handleKey(QWidget* watched, QKeyEvent* event) override;

private:
    void choosePartial(bool partial);
};
