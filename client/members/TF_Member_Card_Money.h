#pragma once

#include "client/members/CommissionPanel.h"
#include "client/payments/CardMoneyDialog.h"

class QLineEdit;
class QWidget;
namespace zd {
class DataGrid;
class MoneyEdit;
} // namespace zd

// "会员储值交费": money onto the member's stored-value card, with the staff's commission.
class TF_Member_Card_Money : public CardMoneyDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Card_Money(QWidget* parent = nullptr);
    ~TF_Member_Card_Money() override;

    // "收款(F5)": the tender, the call, the receipt and the payment SMS; OK after a save.
    void save();
    // "员工提成设置" and the filter of its panel.
    void showCommission();
    void filterCommission(const QString& text);

    zd::MoneyEdit* AdvEdit1; // credited
    zd::MoneyEdit* AdvEdit2; // charged
    QLineEdit* AdvEdit3;     // remark
    QPushButton* BitBtn3;    // "员工提成设置"
    CommissionPanel* Panel1; // the commission panel
    QLineEdit* AdvEdit4;     // commission filter
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* ClientDataSet1; // commission rows
};
