#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "会员IC卡设置": the card reader of this desk and of the shop, as [IC] of "Sys_Setup.ini" holds
// it; saving writes Sys_Parameter and [IC] together with the system parameters' own checks.
class TF_ic : public QDialog
{
    Q_OBJECT
public:
    explicit TF_ic(QWidget* parent = nullptr);

    QCheckBox* CheckBox1; // 启用IC卡
    QComboBox* ComboBox1; // card type: 4442卡, M1卡
    QComboBox* ComboBox2; // port: COM1, COM2, COM3, USB
    QLineEdit* Edit1;     // card password, masked
    QLabel* Label4;       // the card type's factory password and length
    QPushButton* BitBtn1; // 保存
    QPushButton* BitBtn2; // 退出

    // "保存": refused with its message and the focus on the password, or saved with "保存完成！".
    // The window stays open either way.
    void save();

private:
    void showPasswordNote();

    // IC_MM as this window last knows it, so that a new scramble never repeats it.
    QString m_storedPassword;
};
