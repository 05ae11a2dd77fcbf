#pragma once

#include "platform/data/Currency.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
namespace zd {
class NumberEdit;
}

// "积分设置" of one service or product: whether it earns a fixed number of points per piece, and
// how many. OK only after its statement succeeded.
class TF_jfsz_set : public QDialog
{
    Q_OBJECT
public:
    explicit TF_jfsz_set(QWidget* parent = nullptr);

    // kind 1 a service, 2 a product.
    void setItem(int kind, const QString& id, const QString& name, zd::Currency price, bool enabled,
                 int points);
    // "保存(F5)"; an empty points field counts as 1.
    bool save();

    bool enabled() const;
    int points() const;

    QGroupBox* GroupBox1;
    QLabel* IdCaption;
    QLabel* NameCaption;
    QLabel* Label_Id;
    QLabel* Label_Name;
    QLabel* Label_Price;
    QCheckBox* CheckBox1; // 启用按件积分
    zd::NumberEdit* AdvEdit7;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    int m_kind = 1;
};
