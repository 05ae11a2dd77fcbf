#pragma once

#include "client/core/ClientHooks.h"
#include "platform/data/Currency.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace zd {
class ClientDataSet;
class ClockTimer;
class PopupNotice;
} // namespace zd

// The member's current balance, read fresh from the server; 0 when there is no such member or the
// query failed (the call layer has shown why).
zd::Currency Get_knje(const QString& m_id);

// The consumption section: the member search, the member panel with its three notes, the
// reservation count and the history pages below. The bill actions and the pages' lists are
// supplied by other windows through registerAction and registerPageLoader.
class TF_Consumption : public QFrame, public MemberDesk
{
    Q_OBJECT
public:
    explicit TF_Consumption(QWidget* parent = nullptr);
    ~TF_Consumption() override;

    // A button of the desk that opens a bill or a member window runs this. A button stays
    // disabled while no action is registered for its control name when the desk is created.
    using Action = std::function<void(TF_Consumption& desk)>;
    static void registerAction(const QString& control, Action action);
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
    QToolButton* SpeedButton11; // 会员回款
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

private:
    QWidget* buildSearchBand();
    QWidget* buildPanel();
    QWidget* buildPages();
    QToolButton* actionButton(QToolButton* button);
    QPushButton* actionButton(QPushButton* button);
    void saveNote(const char* column, const QPlainTextEdit* memo);
    void closeHistory();
    void showReservations(int count);
    bool searchKey(QKeyEvent* event);

    bool m_swipeOnly = false;
};
