#pragma once

#include "client/payments/PayAttemptLog.h"
#include "client/payments/RetryRequest.h"
#include "platform/data/Currency.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace zd {
class ClientDataSet;
class DataGrid;
class MoneyEdit;
class NumberEdit;
class RecordRef;
} // namespace zd

// The member editor: registers a new member (with card sale, packages and payment) or modifies
// one. The mode is the card number field's: enabled for a new member, disabled for a change.
class TF_Member_Basic_Add : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Basic_Add(QWidget* parent = nullptr);
    ~TF_Member_Basic_Add() override;

    // The registration record Update_Hyxx receives (the member import sends it without the
    // follower binding).
    static void defineRecord(zd::ClientDataSet& record, bool withFollower);

    // The modification set-up every caller shares: the member's row (Str_Member or the member
    // list's query) into the controls, the mode switched to modification.
    void setUpModification(const zd::ClientDataSet& member);

    // "保存(F5)": the checks in order, the tender, Update_Hyxx, photos, receipts, then clear or close.
    void save();
    // The AutoID proposal: the largest all-digit number plus one, at least five digits.
    void autoId();
    static QString nextMemberNumber(const QVariant& largest, qint64 memberCount);
    void cardTypeChosen();
    void packageChosen();
    void deletePackageRow();
    // The referrer list for the typed text (all usable members for an empty text).
    void searchReferrer(const QString& text);
    void pickReferrer();
    void clearForNext();
    bool isNewMember() const;

    // The records sent by the last save.
    const zd::ClientDataSet& record() const { return *CDS_Dj; }
    zd::ClientDataSet& packageRows() const { return *CDS_Tcxx; }

    // The page "基本信息" above, the pages that complete it below (in this order).
    QTabWidget* PageControl2;
    QTabWidget* PageControl1;
    enum Page
    {
        PageCard,
        PagePackage,
        PageSkin,
        PageNursing,
        PagePhoto,
        PageRemark
    };
    QLineEdit* Edit1; // card number
    QPushButton* SpeedButton_ID;
    QLineEdit* Edit_ID; // ID card inner number
    QWidget* Panel_ID;
    QLineEdit* Edit2;     // name
    QComboBox* ComboBox1; // sex
    QComboBox* ComboBox2; // calendar
    QCheckBox* CheckBox1; // birthday
    QDateEdit* DateTimePicker1;
    zd::NumberEdit* Edit3; // points
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QLineEdit* Edit4;     // phone
    QCheckBox* CheckBox2; // expiry
    QDateEdit* DateTimePicker2;
    QLineEdit* Edit5;          // password
    QLineEdit* Edit6;          // confirmation
    QLineEdit* Edit7;          // referrer
    QPushButton* SpeedButton1; // "选择介绍人"
    zd::NumberEdit* Edit8;     // reward points
    zd::MoneyEdit* Edit9;      // reward money
    QCheckBox* CheckBox3;      // "绑定微信号"
    QLineEdit* Edit10;         // nickname
    QLineEdit* Edit11;         // OpenID
    QPushButton* SpeedButton2; // "选择微信好友"
    QWidget* Panel_Jsr;
    zd::DataGrid* DBGridEh_Jsr;

    QComboBox* ComboBox3; // card type
    QPushButton* SpeedButton3;
    QComboBox* ComboBox4; // consultant
    QPushButton* SpeedButton4;
    zd::MoneyEdit* Edit12; // card amount
    zd::MoneyEdit* Edit13; // sale price
    QLabel* Label_Fwzk;
    QLabel* Label_Cpzk;
    QLabel* Label_Bz;

    QComboBox* ComboBox5; // package
    QPushButton* BitBtn_Add;
    QPushButton* BitBtn_Modify;
    QPushButton* BitBtn_Delete;
    zd::DataGrid* DBGridEh1;
    QLabel* Label_Tczz;
    zd::MoneyEdit* Edit14; // package sale price

    QPlainTextEdit* Memo1; // skin
    QPushButton* SpeedButton5;
    QPlainTextEdit* Memo2; // care plan
    QPlainTextEdit* Memo3; // remark
    QWidget* PhotoPage = nullptr;

    QPushButton* BitBtn1; // save
    QPushButton* BitBtn2; // exit
    QCheckBox* CheckBox4; // "保存后继续添加"
    QCheckBox* CheckBox5; // "保存后打印小票"

    QStringList Card_id;
    QStringList Package_id;
    QString Jsr_kh;
    // The stored birthday as the caller read it, sent back unchanged while the date is untouched.
    QString m_oldBirthday;
    bool m_birthdayTouched = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The constructor's steps, in this order: the pages and panels, then what fills and wires them.
    void setUpEdits();
    void buildBasicPage();
    void buildCardPage();
    void buildPackagePage();
    void buildNotePages();
    void buildWindowLayout();
    void buildReferrerPanel();
    void buildIdPanel();
    void buildPackageGrid();

    void loadChoices();
    void connectActions();
    bool check();
    void buildRecord(const struct TenderSplit& split);
    void printReceipts();
    void updatePackageTotal();
    void addCardType();
    void addStaff();
    void editPackageRow(bool modify);
    void bindWeChat(bool on);
    void chooseFollower();
    // The first failing check's message (caption "错误") and the focus on its field.
    void refuse(const QString& text, QWidget* field);

    std::unique_ptr<zd::ClientDataSet> CDS_Dj;
    std::unique_ptr<zd::ClientDataSet> CDS_Tcxx;
    std::unique_ptr<zd::ClientDataSet> CDS_Jsr;
    RetryRequest m_request;
    // The scans of the last tender that ended with OK, until a save books them.
    QList<CollectedScan> m_heldScans;
};
