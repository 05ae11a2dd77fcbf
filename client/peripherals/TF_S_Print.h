#pragma once

#include "client/peripherals/DisplayPort.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QPushButton;
namespace zd {
class MoneyEdit;
}

// "打印设置": for each of the six receipt kinds whether it prints and on which paper, the
// designer of a kind's template (or its 58 mm settings), and the customer-display port with its
// test. Esc and "退出" close without saving.
class TF_S_Print : public QDialog
{
    Q_OBJECT
public:
    explicit TF_S_Print(QWidget* parent = nullptr);
    ~TF_S_Print() override;

    // Fills the controls from [Print] and [KX], then opens the chosen display port.
    void load();
    // "保存": [Print] and [KX] written, "保存成功！", closed with OK.
    bool save();
    // "设计报表" of kind 1 to 6.
    void designReport(int kind);
    // The port list's change: the port chosen opened (the one before closed).
    void portChanged();
    // "测试": the amount on the display of the chosen port.
    void testDisplay();

    const DisplayPort& display() const { return m_display; }

    // By kind - 1.
    QList<QCheckBox*> CheckBoxes;    // CheckBox1 … CheckBox6
    QList<QComboBox*> PaperBoxes;    // AdvComboBox1 … AdvComboBox6
    QList<QPushButton*> DesignLinks; // "设计报表" of each kind
    QComboBox* COM_KX;
    zd::MoneyEdit* AdvEdit1; // "总    计："
    QPushButton* TestButton;
    QPushButton* SaveButton;
    QPushButton* ExitButton;

private:
    DisplayPort m_display;
};
