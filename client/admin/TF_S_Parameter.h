#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace zd {
class ClientDataSet;
}

// "系统参数": edits Sys_Parameter and the card-reader settings, and updates the process-wide
// values when it saves. Esc and "退出(Esc)" close it; F5 saves, Enter moves to the next field
// and saves after the last. It stays open after a save.
class TF_S_Parameter : public QDialog
{
    Q_OBJECT
public:
    explicit TF_S_Parameter(QWidget* parent = nullptr);
    ~TF_S_Parameter() override;

    // The window filled from the server and the settings files; null when its query failed (the
    // call layer's message has been shown).
    static TF_S_Parameter* create(QWidget* parent);

    // Fills the controls: Sys_Parameter, the search boxes from SelectTJ, the IC group from [IC].
    bool loadParameters();
    // "保存". A number field that is empty or out of range is refused before anything is saved;
    // decimals above 3 become 2. A failed statement ends the save with nothing changed.
    void save();
    // "在线支付设置": for "admin" only.
    void paymentSettings();

    QLineEdit* AdvEdit7; // birthday reminder days
    QLineEdit* AdvEdit1; // expiry reminder days
    QLineEdit* AdvEdit2; // return-visit reminder days
    QLineEdit* AdvEdit3; // care-cycle reminder days
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QCheckBox* CheckBox5;
    QCheckBox* CheckBox6;
    QCheckBox* CheckBox13;
    QLineEdit* AdvEdit4; // decimals
    QComboBox* ColumnComboBox1;
    QCheckBox* CheckBox22;
    QCheckBox* CheckBox2;
    // "消费查询设置", by Tag 1 to 6 (index 0 to 5).
    QList<QCheckBox*> searchBoxes;
    QCheckBox* CheckBox23;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QLineEdit* Edit1;
    QLabel* IcPasswordNote;
    QPushButton* Button1;
    QPushButton* SaveButton;
    QPushButton* ExitButton;

private:
    QString searchFlags() const;
    void showIcPasswordNote();
    // The number of a day field, or a message naming the field and the focus on it.
    bool readDays(QLineEdit* edit, const QString& what, int& days);

    zd::ClientDataSet* CDS_Parameter;
    // IC_MM as stored, so that a new scramble differs from it.
    QString m_storedIcPassword;
};
