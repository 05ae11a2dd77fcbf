#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
namespace zd {
class NumberEdit;
}

// "调整均价": the new average cost of one stock row.
class TF_ChangeCB : public QDialog
{
    Q_OBJECT
public:
    explicit TF_ChangeCB(QWidget* parent = nullptr);

    QLabel* Label5; // 产品编码
    QLabel* Label6; // 产品名称
    QLabel* Label7; // 产品类别
    QLabel* Label8; // 成本均价, followed by "元"
    zd::NumberEdit* Edit1;
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消
};
