#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "会员交费": members with their debts (and the repayment), members with their package items
// (and the four money dialogs), and the payments journal. It writes nothing itself. Opened with
// `journalOnly` (the report section) it shows the journal page alone.
class TF_Member_Money : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Money(QWidget* parent = nullptr, bool journalOnly = false);
    ~TF_Member_Money() override;

    // The three queries ("查询" and the filters).
    void queryDebts();
    void queryMembers();
    void queryJournal();
    // "还款" for the current member of the debt page.
    void repay();
    // "欠款记录": the current member's account rows under the debt list.
    void showDebtPanel(bool on);
    // The payment page's buttons for its current member.
    void rechargeCard();
    void refundCard();
    void buyPackages();
    void refundPackages();
    // "查看交费记录" on either member page: the member's journal.
    void showMemberJournal(const QString& memberId);

    // The SQL texts of the queries, as they are sent.
    QString debtSql() const;
    QString memberSql() const;
    QString journalSql() const;

    void done(int result) override;

    QTabWidget* PageControl1;
    // Page "会员还款".
    QComboBox* AdvComboBox1;
    QLineEdit* AdvEdit2;
    QCheckBox* CheckBox1; // "只显示欠款会员"
    QPushButton* BitBtn_Query1;
    QPushButton* BitBtn1; // "还款"
    zd::DataGrid* DBGridEh1;
    QAction* N_Qkjl; // "欠款记录"
    QWidget* Panel_Qk;
    QLabel* Label_Qk;
    zd::DataGrid* DBGridEh2;
    // Page "会员交费".
    QComboBox* AdvComboBox2;
    QLineEdit* AdvEdit1;
    QPushButton* BitBtn_Query2;
    zd::DataGrid* DBGridEh3;
    QLabel* Label_Tc;
    zd::DataGrid* DBGridEh4;
    // Page "会员交费记录".
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton1; // the date-range menu
    QLineEdit* AdvEdit3;
    QComboBox* AdvComboBox3;
    QPushButton* BitBtn_Query3;
    zd::DataGrid* DBGridEh5;

    std::unique_ptr<zd::ClientDataSet> CDS_Hyhk; // members with debts
    std::unique_ptr<zd::ClientDataSet> CDS_Qkjl; // the current member's account rows
    std::unique_ptr<zd::ClientDataSet> CDS_Hyjf; // usable members
    std::unique_ptr<zd::ClientDataSet> CDS_Tcxx; // the current member's package items
    std::unique_ptr<zd::ClientDataSet> CDS_Jfjl; // the journal

private:
    QWidget* buildDebtPage();
    QWidget* buildPaymentPage();
    QWidget* buildJournalPage();
    void debtMemberMoved();
    void paymentMemberMoved();
    void loadDebtPanel();
    void loadPackages();
    QString currentId(const zd::ClientDataSet& list) const;
    // Runs `query` into `list`, keeping the previous rows on failure, and returns to `memberId`.
    void reload(zd::ClientDataSet& list, const QString& sql, const QString& memberId);

    QStringList m_cardIds;
};
