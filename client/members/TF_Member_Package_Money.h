#pragma once

#include "client/payments/CardMoneyDialog.h"

#include <QStringList>

class CommissionPanel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
namespace zd {
class DataGrid;
class MoneyEdit;
} // namespace zd

// "会员套餐交费": a package from the list, or a custom mix, sold to the member and paid in the
// combined-payment dialog, with the staff's commission.
class TF_Member_Package_Money : public CardMoneyDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Package_Money(QWidget* parent = nullptr);
    ~TF_Member_Package_Money() override;

    // The opener's values: card number, name, card type name and the balance.
    void setPackageMember(const QString& memberId, const QString& name, const QString& cardType,
                          zd::Currency balance);

    // "选择套餐：": the chosen package's price, value and items, or an empty custom mix.
    void packageChosen();
    // "添加", "修改", "删除" on the item list.
    void addItem();
    void modifyItem();
    void deleteItem();
    // "显示本会员已存在的服务项目".
    void showMemberItems(bool on);
    // "收款(F5)": the tender, the call, the receipt and the payment SMS; OK after a save.
    void save();

    int srzt = 0;      // the member's birthday calendar
    QString csrq;      // the member's birthday
    zd::Currency knje; // the balance; read again from the server after a save

    QComboBox* AdvComboBox5;
    QStringList Package_id; // beside the list's entries, "" for "自定义"
    QPushButton* BitBtn_Add;
    QPushButton* BitBtn_Modify;
    QPushButton* BitBtn_Delete;
    QLabel* Label_Tczz; // "套餐总值…元"
    zd::DataGrid* DBGridEh1;
    zd::MoneyEdit* AdvEdit12; // "套餐售价："
    QLineEdit* AdvEdit3;      // "交费备注："
    QPushButton* BitBtn3;     // "员工提成设置"
    CommissionPanel* Panel1;
    QCheckBox* CheckBox2; // "显示本会员已存在的服务项目"
    QGroupBox* GroupBox3; // "该会员已存在的服务项目"
    zd::DataGrid* DBGridEh2;
    std::unique_ptr<zd::ClientDataSet> CDS_Tcxx;   // the items bought
    std::unique_ptr<zd::ClientDataSet> CDS_Member; // the member's current items

private:
    void itemsChanged();
    QString contentText() const;
};
