#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class StaffCommission;
namespace zd {
class NumberEdit;
}

// The package-service dialog "添加套餐消费": uses of one package item and the staff who served.
class TF_Consumption_xftc : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Consumption_xftc(QWidget* parent = nullptr);

    QLineEdit* AdvEdit1;      // 项目编号：
    QLineEdit* AdvEdit2;      // 项目名称：
    QLineEdit* AdvEdit3;      // 优惠价格：
    QLineEdit* AdvEdit4;      // 可用次数：
    zd::NumberEdit* AdvEdit5; // 消费次数：
    zd::NumberEdit* AdvEdit6; // 剩余次数：
    StaffCommission* Staff;
    QPushButton* Button1; // 保存(F5)
    QPushButton* Button2; // 取消(Esc)

    // The remaining uses of the item.
    int cs = 0;

    // Code, name, package price and remaining uses; the count proposed.
    void setItem(const QString& code, const QString& name, const QString& priceText, int remaining,
                 int count);
    int count() const;
    // "保存(F5)": a count from 1 to the remaining uses closes with OK.
    void save();

private:
    void updateLeft();
};
