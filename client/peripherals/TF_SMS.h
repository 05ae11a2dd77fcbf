#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QStackedWidget;
class QTabWidget;
class SmsTemplateGroup;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The SMS centre "短信群发": the gateway account and the automatic notices' switches and
// templates, mass sending to members or to a list of numbers, and the SMS log.
class TF_SMS : public QDialog
{
    Q_OBJECT
public:
    explicit TF_SMS(QWidget* parent = nullptr);
    ~TF_SMS() override;

    enum Page
    {
        PageSettings,
        PageMembers,
        PageCustom,
        PageLog
    };

    // The custom page in front with these numbers as its list, one per line.
    void showCustomPage(const QStringList& numbers);

    // Page "短信设置".
    void login();
    void showBalance();
    void changePassword();
    void autoLoginClicked(bool on);

    // Page "会员短信群发".
    bool queryMembers();
    void advancedQuery();
    // "群发短信": every listed member's 11-digit number beginning with "1".
    void sendToAllMembers();
    // "给当前选中的会员发短信": the current member's number, whatever it looks like.
    void sendToCurrentMember();

    // Page "自定义短信群发".
    void checkNumbers();
    // The content check of "内容检查" and "发送"; true when the gateway accepts the text.
    bool CheckContent();
    void checkContentClicked();
    void send();
    void importText();
    void importExcel();
    void backToEdit();

    // Page "短信发送查询".
    bool queryLog();
    void exportLog();
    void clearLog();

    QTabWidget* PageControl1;

    QLineEdit* Edit_Name;
    QLineEdit* Edit_Pass;
    QComboBox* ComboBox_Net;
    QLabel* Label_Balance;
    QPushButton* Button_Login;
    QPushButton* Button_Balance;
    QPushButton* Button_Pass;
    QCheckBox* CheckBox_Auto;
    SmsTemplateGroup* Group_Hysr;
    SmsTemplateGroup* Group_Hyjf;
    SmsTemplateGroup* Group_Hyxf;
    SmsTemplateGroup* Group_Dhjf; // never shown

    QLineEdit* Edit_Member;
    QPushButton* Button_Query;
    QPushButton* Button_AdvQuery;
    QPushButton* Button_MassSend;
    zd::DataGrid* DBGrid_Hyxx;
    zd::ClientDataSet* CDS_Hyxx;

    QStackedWidget* Stack_Custom;
    QPlainTextEdit* Memo_Tel;
    QLabel* Label_TelCount;
    QPushButton* Button_ImportTxt;
    QPushButton* Button_ImportExcel;
    QPushButton* Button_CheckTel;
    QPlainTextEdit* Memo_Text;
    QLabel* Label_TextCount;
    QPushButton* Button_Send;
    QPushButton* Button_Exit;
    QPushButton* Button_Check;
    QPlainTextEdit* Memo_Result;
    QPushButton* Button_Back;

    QDateEdit* DateEdit1;
    QDateEdit* DateEdit2;
    QToolButton* Button_Range;
    QLineEdit* Edit_Condition;
    QPushButton* Button_LogQuery;
    QPushButton* Button_Export;
    QPushButton* Button_Clear;
    zd::DataGrid* DBGrid_Record;
    zd::ClientDataSet* CDS_SMS_Record;

private:
    QWidget* buildSettingsPage();
    QWidget* buildMembersPage();
    QWidget* buildCustomPage();
    QWidget* buildLogPage();
    void loadSettings();
    void setNumbers(const QStringList& numbers);
    QList<SmsTemplateGroup*> templateGroups() const;
};
