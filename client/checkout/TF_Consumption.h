#pragma once

#include "client/core/ClientHooks.h"
#include "platform/data/Currency.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class DeskBills;
class DeskHistory;
struct BillOutcome;
namespace zd {
class ClientDataSet;
class ClockTimer;
class DataGrid;
class PopupNotice;
} // namespace zd

// The consumption section: the member search, the member panel with its three notes, the
// reservation count and the history pages below. The bill actions and the pages' lists are
// supplied by other windows through registerAction and registerPageLoader.
class TF_Consumption : public QFrame, public MemberDesk
{
    Q_OBJECT
public:
    explicit TF_Consumption(QWidget* parent = nullptr);
    ~TF_Consumption() override;

    // A launcher of the desk that opens a member window runs this. A launcher (and its pop-up
    // entry) stays disabled while no action is registered for its control name when the desk is
    // created, or while `available` answers false then.
    using Action = std::function<void(TF_Consumption& desk)>;
    static void registerAction(const QString& control, Action action, std::function<bool()> available = {});
    // Loads the list of a history page (its index in PageControl1) for the member shown.
    using PageLoader = std::function<void(TF_Consumption& desk, int page)>;
    static void registerPageLoader(PageLoader loader);
    static void clearRegistrations();

    // MemberDesk
    QLineEdit* searchBox() override;
    void memberLookup() override { SpeedButton2Click(); }
    void setGridLook() override;
    void clearDesk() override;
    void setSearchPrompt(const QString& text, bool showHint) override;
    void setSwipeOnlyMenu(bool on) override;
    void setQueryDates(const QDate& day) override;

    // The member search on AdvEdit1's text.
    void SpeedButton2Click();
    // Fills the panel from the current row of CDS_Select_Hyxx.
    void OpenMember();
    // "清除信息".
    void SpeedButton8Click();
    // The notes' "保存": skin state, nursing plan, remark.
    void SpeedButton1Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    // The prompt label: the system parameters, with the right System 4.
    void Label28Click();
    // The reservation viewer, when the member has reservations to come.
    void Label24Click();
    // Timer1's tick in swipe-only mode.
    void Timer1Timer();

    // What the bill form and the other desk windows work with. The member is the current row of
    // memberRecord() while memberSelected(); his package items are packageItems().
    bool memberSelected() const;
    QString memberId() const;
    zd::ClientDataSet& memberRecord() const;
    zd::ClientDataSet& packageItems() const;
    // The history datasets of the pages, in the order of step 5 of opening a member, without the
    // data module's package list.
    QList<zd::ClientDataSet*> historyDataSets() const;
    // The member's status text on the panel is "可用"; otherwise (or with no member) the message,
    // and the focus goes to the search box.
    bool memberUsable();
    // The panel's labels of balance, cumulative consumption and points from the values.
    void showBalance(const zd::Currency& balance);
    void showTotals();

    // The lists of the pages (DeskHistory). Each needs a member on the desk.
    void Open_hyxf();
    void Open_hytc();
    void Open_hyqk();
    void Open_hyjf();
    void Open_hytx();
    // Loads the list of that page.
    void loadPage(int page);
    // A new page in front loads its list when it is empty.
    void PageControl1Change(int page);
    // The line detail of the current bill of the history or of the walk-in list.
    void DataSource1DataChange();
    void DataSource7DataChange();
    // "查询" of the walk-in list.
    void SpeedButton26Click();

    // The bill actions (DeskBills).
    void Button5Click();
    void Button16Click();
    void N1Click();
    void N2Click();
    void N26Click();
    void N29Click();
    void N31Click();
    void N33Click();
    void Button6Click();
    void Button7Click();
    // Before the history's pop-up opens: which entries the current row allows.
    void PopupMenu2Popup();
    // After a bill form ended with OK: the desk cleared, or the history reloaded and the panel
    // brought up to date from the outcome; `knje` is the balance read when the bill opened.
    void billEnded(const BillOutcome& outcome, const zd::Currency& knje);
    // The member of that card number read into CDS_Select_Hyxx and shown, panel and lists: after
    // a window saved him, or a bill whose answer was lost may have been booked.
    void reloadMember(const QString& memberId);

    // The member shown; reset by the clear routine.
    zd::Currency xfje;
    int hyjf = 0;
    int srzt = 0;
    QString csrq;
    // '1' when the member has a consumption password, else empty: the flag, never the password.
    QString Pass;

    QLabel* Label28;
    QLineEdit* AdvEdit1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton8;
    QToolButton* SpeedButton5; // 添加会员
    QToolButton* SpeedButton6; // 修改会员
    QToolButton* SpeedButton7; // 查看照片
    // Label2 to Label24, the value labels of the panel in their order.
    QList<QLabel*> valueLabels;
    QLabel* Label2;
    QLabel* Label24;
    QTabWidget* PageControl1;
    QPushButton* Button5;       // 会员消费
    QPushButton* Button16;      // 散客消费
    QPushButton* Button6;       // 套餐消费
    QPushButton* Button7;       // 保存消费 (hidden)
    QToolButton* SpeedButton11; // 会员回款 (page 会员消费)
    QPushButton* Button12;      // 套餐续费
    QPushButton* Button13;      // 套餐退费
    QPushButton* Button10;      // 储值交费
    QPushButton* Button11;      // 储值退费
    QToolButton* SpeedButton16; // 会员回款 (page 会员交费)
    QPushButton* Button17;      // 导出信息
    QPushButton* Button18;      // 打印报表
    QPushButton* Button14;      // 积分增加
    QPushButton* Button15;      // 积分减少
    QPushButton* Button19;      // 添加提醒
    QPushButton* Button20;      // 修改提醒
    QPushButton* Button21;      // 删除提醒
    QPushButton* Button1;       // 打开钱箱 (hidden)
    // The walk-in list's range, its date menu and "查询".
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton25;
    QToolButton* SpeedButton26;
    QMenu* PopupMenu8;
    // The grids: history and its lines, walk-in bills and their lines, packages, payments,
    // points, reminders.
    zd::DataGrid* DBGridEh1;
    zd::DataGrid* DBGridEh2;
    zd::DataGrid* DBGridEh7;
    zd::DataGrid* DBGridEh8;
    zd::DataGrid* DBGridEh3;
    zd::DataGrid* DBGridEh4;
    zd::DataGrid* DBGridEh5;
    zd::DataGrid* DBGridEh6;
    // The pop-up menus of the history, walk-in list, packages, payments, points and reminders.
    QMenu* PopupMenu2;
    QMenu* PopupMenu3;
    QMenu* PopupMenu4;
    QMenu* PopupMenu5;
    QMenu* PopupMenu6;
    QMenu* PopupMenu7;
    QAction* N1;  // 删除临时消费
    QAction* N2;  // 本单作废
    QAction* N26; // 补打小票
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QPlainTextEdit* Memo3;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    zd::ClockTimer* Timer1;
    QMenu* PopupMenu1;
    zd::PopupNotice* MSNPopUp1;
    zd::ClientDataSet* CDS_Hyxf;
    zd::ClientDataSet* CDS_Hyxf_Mx;
    zd::ClientDataSet* CDS_Hyqk;
    zd::ClientDataSet* CDS_Hyjf;
    zd::ClientDataSet* CDS_Hytx;
    zd::ClientDataSet* CDS_TempXf;
    zd::ClientDataSet* CDS_TempXf_Mx;
    // The quick package use's own bill: empty line datasets, commission rows and the header.
    zd::ClientDataSet* CDS_Services_Xf;
    zd::ClientDataSet* CDS_Product_Xf;
    zd::ClientDataSet* CDS_Ygtc;
    zd::ClientDataSet* CDS_Dj;

    // The pages of PageControl1.
    enum Page
    {
        PageHyxf,
        PageSkxf,
        PageTcxf,
        PageHyjk,
        PageJfgl,
        PageHytx,
        PageQtxx
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSearchBand();
    QWidget* buildPanel();
    QWidget* buildPages();
    void buildHistoryPage(QWidget* page);
    void buildWalkInPage(QWidget* page);
    void buildPackagePage(QWidget* page);
    void buildPaymentPage(QWidget* page);
    void buildPointsPage(QWidget* page);
    void buildRemindersPage(QWidget* page);
    QMenu* gridMenu(const char* name, zd::DataGrid* grid);
    template <typename Button> Button* actionButton(Button* button);
    QAction* actionEntry(QMenu* menu, const QString& text, const QString& control);
    bool actionAvailable(const QString& control) const;
    void runAction(const QString& control);
    void saveNote(const char* column, const QPlainTextEdit* memo);
    void closeHistory();
    void showReservations(int count);
    bool searchKey(QKeyEvent* event);

    bool m_swipeOnly = false;
    // The history pop-up's "添加消费".
    QAction* m_addBill = nullptr;
    std::unique_ptr<DeskHistory> m_history;
    std::unique_ptr<DeskBills> m_bills;
};
