#pragma once

#include "client/payments/CardMoneyDialog.h"

class QCheckBox;
namespace zd {
class DataGrid;
}

// "会员还款": the member's debts, the ticked ones repaid through the combined-payment dialog.
class TF_Member_Money_HK : public CardMoneyDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Money_HK(QWidget* parent = nullptr);
    ~TF_Member_Money_HK() override;

    // The opener's values: card number, name, phone and the debt text ("0.00元").
    void setDebtMember(const QString& memberId, const QString& name, const QString& phone,
                       const QString& debtText);
    // The member's debts, as loadMemberDebts gives them.
    void setDebts(const zd::ClientDataSet& debts);

    // A tick or untick of one row, and "全部选中": each recomputes hjje, keeping the current row.
    void tickDebt(int row, bool ticked);
    void tickAll(bool ticked);
    // "收款(F5)": the tender and the call; OK after a save.
    void save();

    zd::Currency knje; // the balance the stored-value tender is checked against
    zd::Currency hjje; // the ticked total

    zd::DataGrid* DBGridEh1;
    QCheckBox* CheckBox2; // "全部选中"
    QLabel* Label_Hjje;   // the ticked total, "0.00元"
    std::unique_ptr<zd::ClientDataSet> CDS_Hyhk_jl;

private:
    void recalculate();

    bool m_busy = false;
};
