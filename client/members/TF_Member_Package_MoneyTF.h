#pragma once

#include "client/payments/CardMoneyDialog.h"

#include <QSet>

class QLineEdit;
namespace zd {
class DataGrid;
class MoneyEdit;
} // namespace zd

// "会员套餐退费": unused uses of the member's package items taken back, the refund paid out in the
// combined-payment dialog (without a balance check or scanning).
class TF_Member_Package_MoneyTF : public CardMoneyDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Package_MoneyTF(QWidget* parent = nullptr);
    ~TF_Member_Package_MoneyTF() override;

    // The opener's values: card number, name, card type name and the balance.
    void setPackageMember(const QString& memberId, const QString& name, const QString& cardType,
                          zd::Currency balance);
    // The member's items with uses left, as loadRefundablePackages gives them.
    void setItems(const zd::ClientDataSet& items);

    // A tick sets the row's uses to return to all its uses left, an untick to 0; a typed count is
    // taken as typed. Each recomputes the refund total, keeping the current row.
    void tickItem(int row, bool ticked);
    void setReturned(int row, int uses);
    zd::Currency refundTotal() const;
    // "退款(F5)": the tender, the call and the receipt; OK after a save.
    void save();

    int srzt = 0;
    QString csrq;
    zd::Currency knje; // the balance; read again from the server after a save

    QLabel* Label_Tfzz; // "退费总值…元"
    zd::DataGrid* DBGridEh1;
    zd::MoneyEdit* AdvEdit12; // "退费金额："
    QLineEdit* AdvEdit3;      // "退费备注："
    std::unique_ptr<zd::ClientDataSet> CDS_Tcxx;

private:
    void recalculate();
    void gridEdited(int row, int column);
    QString contentText(zd::Currency amount) const;

    bool m_busy = false;
    QSet<qint64> m_ticked;
};
