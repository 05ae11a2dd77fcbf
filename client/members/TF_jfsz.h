#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
namespace zd {
class NumberEdit;
}

// "积分设置": the shop's points rules, the one row of Jfsz. A save that lands updates the
// process-wide rates and today's double-points flag at once; the window stays open.
class TF_jfsz : public QDialog
{
    Q_OBJECT
public:
    explicit TF_jfsz(QWidget* parent = nullptr);

    // The window filled from Jfsz; null when the query failed (its message has been shown).
    static TF_jfsz* create(QWidget* parent);
    bool load();
    // "保存": the statement, then the process-wide values only when it succeeded.
    bool save();
    // "设置": the points per piece.
    void perPiece();

    zd::NumberEdit* AdvEdit7; // services, yuan per point
    zd::NumberEdit* AdvEdit1; // products
    zd::NumberEdit* AdvEdit2; // package payments
    QCheckBox* CheckBox1;     // double points on the birthday
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QList<QCheckBox*> weekBoxes; // Monday first
    QPushButton* BitBtn3;        // 设置
    QPushButton* BitBtn1;        // 保存
    QPushButton* BitBtn2;        // 退出(Esc)

private:
    void enableChoices();
};
