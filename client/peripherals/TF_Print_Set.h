#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace zd {
class IniFile;
class NumberEdit;
} // namespace zd

// The file the receipt and display settings are kept in (Sys_Setup.ini).
zd::IniFile receiptSettingsFile();

// "设置打印小票": the 58 mm settings of one receipt kind (its Tag, 1 to 6). The printer is
// shared by every kind ([Print58]); the rest is the kind's own ([Print58_<Tag>]). Esc and "退出"
// close without saving.
class TF_Print_Set : public QDialog
{
    Q_OBJECT
public:
    // The most copies and closing blank lines a receipt may have.
    static constexpr int kMaxCopies = 9;
    static constexpr int kMaxBlankLines = 50;

    explicit TF_Print_Set(int tag, QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    // Fills the controls from the settings; the window does this when it is made.
    void load();
    // "保存": the checks in order, each with its message and the focus on its field; then the
    // settings written and the window closed with OK. False when a check refused or a write failed.
    bool save();
    // A picture button: the file dialog, the chosen file into the path field.
    void choosePicture(QLineEdit* pathField);

    QComboBox* AdvComboBox1; // printer
    QCheckBox* CheckBox1;    // open the drawer
    QLineEdit* AdvEdit1;     // title one
    QLineEdit* AdvEdit2;     // title two
    QLineEdit* AdvEdit3;     // footer one
    QLineEdit* AdvEdit4;     // footer two
    QCheckBox* CheckBox2;    // logo
    QLineEdit* AdvEdit11;
    QPushButton* SpeedButton1;
    QCheckBox* CheckBox3; // QR code
    QLineEdit* AdvEdit12;
    QPushButton* SpeedButton2;
    zd::NumberEdit* AdvEdit5; // copies
    zd::NumberEdit* AdvEdit6; // blank lines
    QCheckBox* CheckBox4;     // member's phone
    QPushButton* SaveButton;
    QPushButton* ExitButton;

private:
    void pictureSwitched();

    int m_tag;
};
