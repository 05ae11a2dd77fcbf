#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
namespace zd {
class NumberEdit;
}

// "修改套装所需产品数量": a component's code and name and its quantity in one set. "保存" (also
// Enter in the quantity) ends with OK, an empty quantity taken as 1; 0 is accepted.
class TFsl : public QDialog
{
    Q_OBJECT
public:
    TFsl(const QString& code, const QString& name, int quantity, QWidget* parent = nullptr);

    QLabel* Label3;        // the code
    QLabel* Label4;        // the name
    zd::NumberEdit* Edit1; // 套装所需产品数量
    QPushButton* BitBtn1;  // 保存
    QPushButton* BitBtn2;  // 退出

    int quantity() const;
    void save();
};
