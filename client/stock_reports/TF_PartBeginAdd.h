#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;
namespace zd {
class NumberEdit;
}

// "期初库存录入": the quantity, cost price and stock value a branch starts a product with.
// Quantity × cost is the value; a value typed in gives the cost back.
class TF_PartBeginAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PartBeginAdd(QWidget* parent = nullptr);

    zd::NumberEdit* Edit1; // 期初数量
    zd::NumberEdit* Edit2; // 成本价格
    zd::NumberEdit* Edit3; // 库存总值
    QComboBox* ComboBox1;  // 所属分店
    QStringList C_List;    // branch ids beside ComboBox1
    QPushButton* BitBtn1;  // 保存
    QPushButton* BitBtn2;  // 退出(Esc)

    // Chooses the branch of that name; none when the list lacks it.
    void chooseBranch(const QString& name);
    QString branchId() const;
    void save();
    // Leaving the stock value: the cost is value ÷ quantity; with no quantity the cost stays.
    void costFromValue();

private:
    void valueFromCost();
};
