#pragma once

#include "client/masterdata/SchemeConfig.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
namespace zd {
class NumberEdit;
}

// The rule of one card type ("优惠设置") or one staff category ("提成设置"): its type and the
// value a discount factor, a percentage or an amount. Ends with OK on "保存(F5)" once the value
// passes the scheme's checks.
class SchemeRowDialog : public QDialog
{
    Q_OBJECT
public:
    SchemeRowDialog(const SchemeConfig& config, zd::Currency itemPrice, QWidget* parent = nullptr);

    QLabel* Label1;        // 优惠方式： / 提成方式：
    QComboBox* ComboBox1;  // the type list
    zd::NumberEdit* Edit1; // the value, three decimals
    QLabel* Label2;        // the unit
    QPushButton* BitBtn1;  // 保存(F5)
    QPushButton* BitBtn2;  // 退出(Esc)

    // The row's stored type and value (the factor or percentage for type 1, the amount for 2).
    void setRule(int type, zd::Currency factor, zd::Currency money);
    int type() const;
    // The value as typed, after the checks of the save.
    QString valueText() const;

    void save();

private:
    void typeChanged(int type);

    const SchemeConfig& m_config;
    zd::Currency m_price;
};
