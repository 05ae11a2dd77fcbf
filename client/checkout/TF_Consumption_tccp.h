#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace zd {
class NumberEdit;
}

// The package-product dialog "消费套餐产品": how many of a package product this bill takes.
class TF_Consumption_tccp : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Consumption_tccp(QWidget* parent = nullptr);

    QLineEdit* AdvEdit1;      // 产品编号：
    QLineEdit* AdvEdit2;      // 产品名称：
    QLineEdit* AdvEdit3;      // 优惠金额：
    QLineEdit* AdvEdit4;      // 剩余数量： (group "产品信息")
    zd::NumberEdit* AdvEdit5; // 剩余数量：
    zd::NumberEdit* AdvEdit6; // 消费数量：
    QPushButton* Button1;     // 保存(F5)
    QPushButton* Button2;     // 取消(Esc)

    void setItem(const QString& code, const QString& name, const QString& priceText, int remaining,
                 int count);
    int count() const;
    // "保存(F5)": a count from 1 to the remaining quantity closes with OK.
    void save();
};
