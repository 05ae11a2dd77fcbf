/*
 * Runs the checkout desk: it finds a member, shows the member's data and notes, and offers tabs
 * for bills, walk-in bills, packages, payments, points and reminders. A search fills the shared
 * dataset DM->CDS_Select_Hyxx; OpenMember() copies its current record into the labels and fields,
 * closes the previous member's lists and has the visible page loaded, while other pages load when
 * their tab is opened. Reading the lists is delegated to DeskHistory and the bill operations to
 * DeskBills, and billEnded() brings the totals up to date afterwards. Other modules plug in button
 * actions and the page loader through static registrations, which have to exist before the window
 * is built, because buttons read their availability during construction.
 */
#include "client/checkout/TF_Consumption.h"

#include "client/checkout/DeskBills.h"
#include "client/checkout/DeskHistory.h"
#include "client/checkout/TF_Consumption_Ckyy.h"
#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/core/DM.h"
#include "client/core/GridRoutines.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/WindowTable.h"
#include "client/members/TF_Select_Member.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupNotice.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The reservation texts compare to the minute.
constexpr char kMinuteFormat[] = "yyyy-MM-dd HH:mm";

// Fixed-width parts from year down to minute sort as text in the order of time, so the result can
// be compared with ">=" in SQL. Cutting the seconds keeps a reservation for 14:30 in the result at
// 14:30:45.
QString nowToTheMinute()
{
    return zd::Clock::now().toString(QString::fromLatin1(kMinuteFormat));
}

// The search condition: the exact card number in card-only and swipe-only modes, else one
// containment test per search field the parameters switch on (the three name fields when none).
QString memberCondition(const QString& text)
{
    // Both modes want exactly one card, so a part of a number must not match there.
    if (FuzzySelect || CreditCard)
        return u"Member_ID="_s + QuotedStr(text);
    static const char* const fields[] = {"Member_ID",  "Member_Name", "Member_Name_Code",
                                         "Member_Tel", "Member_bz",   "Member_U_ID"};
    QStringList tests;
    // Each character of SelectTJ switches the field at the same position: "101000" searches
    // Member_ID and Member_Name_Code. Further characters are ignored, and a shorter string leaves
    // the remaining fields off. The order of the fields above is therefore part of the parameter's
    // meaning.
    for (int i = 0; i < int(std::size(fields)) && i < SelectTJ.size(); ++i) {
        if (SelectTJ.at(i) == u'1')
            tests << containsSql(QString::fromLatin1(fields[i]), text);
    }
    // With no field switched on the condition would be empty and the "where" before it would be
    // invalid SQL.
    if (tests.isEmpty()) {
        for (int i = 0; i < 3; ++i)
            tests << containsSql(QString::fromLatin1(fields[i]), text);
    }
    return tests.join(u" or "_s);
}

// The tests are joined with "or" and not put in parentheses. A further "and" condition added here
// would bind to the last test only, unless the member condition is bracketed first.
QString memberSearchSql(const QString& text)
{
    return Str_Member + u" where "_s + memberCondition(text);
}

// Counts from the current minute on, so past reservations do not light up the reservation label.
QString reservationCountSql(const QString& memberId)
{
    return u"select count(*) as sl from Reservation where Member_ID="_s + QuotedStr(memberId) +
           u" and Date_Time>="_s + QuotedStr(nowToTheMinute());
}

// The column name goes into the statement unquoted, so it has to be a fixed name from the code, as
// in the three save handlers. The note text and the member number are quoted.
QString noteSql(const char* column, const QString& text, const QString& memberId)
{
    return u"update Member set "_s + QString::fromLatin1(column) + u'=' + QuotedStr(text) +
           u" where Member_ID="_s + QuotedStr(memberId);
}

// memberUsable() compares the shown text with the one for status 0. A status outside 0 to 2 gives
// an empty text and so counts as not usable.
QString statusText(qint64 status)
{
    switch (status) {
    case 0:
        return QStringLiteral("可用");
    case 1:
        return QStringLiteral("禁用");
    case 2:
        return QStringLiteral("到期");
    default:
        return {};
    }
}

// What another module hooks to a desk control, stored under the control's object name.
struct RegisteredAction
{
    TF_Consumption::Action action;
    // May be empty; the action then counts as available.
    std::function<bool()> available;
};

// One table for all desk windows of the process. Being a local static it is created at the first
// use, so a registration can come before any desk exists.
QHash<QString, RegisteredAction>& deskActions()
{
    static QHash<QString, RegisteredAction> registered;
    return registered;
}

// Builds a grid column and picks the number format from the field name, so the page builders need
// to give only title, width and footer.
zd::GridColumn column(const char* field, const char* title, int width,
                      zd::FooterKind footer = zd::FooterKind::None, bool visible = true)
{
    // The names are compared with their case, which is why YH and yh, and ZJE and zje, are both
    // listed. A new money field has to be added here to be shown with two decimals.
    static const QSet<QString> money{u"YS"_s,  u"SS"_s,      u"yh"_s,         u"XJ"_s,  u"CZK"_s,
                                     u"XYK"_s, u"DJQ"_s,     u"QK"_s,         u"DJ"_s,  u"ZJE"_s,
                                     u"YH"_s,  u"S_Price"_s, u"Package_DJ"_s, u"zje"_s, u"Member_Money"_s};
    zd::GridColumn c = titledColumn(QString::fromLatin1(field), QString::fromUtf8(title), width);
    c.footerKind = footer;
    if (money.contains(c.fieldName))
        c.displayFormat = c.footerFormat = u"0.00"_s;
    // Comes after the money format on purpose: a count is a number of records and must not get
    // decimals, even on a money column.
    if (footer == zd::FooterKind::Count)
        c.footerFormat = QStringLiteral("记录数：#");
    c.visible = visible;
    return c;
}

constexpr auto Sum = zd::FooterKind::Sum;
constexpr auto Count = zd::FooterKind::Count;

// The line detail beside a bill list; narrow enough to fit beside it at 1280 pixels.
QList<zd::GridColumn> detailColumns()
{
    // Shared by the member and the walk-in page, so that the lines of both kinds of bill look the
    // same.
    return {column("T_ID", "项目编号", 60), column("T_Name", "项目名称", 100, Count),
            column("DJ", "单价", 55),       column("SL", "消费数量", 60, Sum),
            column("ZJE", "合计", 60, Sum), column("tcyg", "提成员工", 90)};
}

// The bill history draws a bill that left a debt in red.
class DebtRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Runs for each cell that is drawn and reads the record behind it, so the color follows the
    // data without a separate refresh.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* model = qobject_cast<const zd::DataGridModel*>(index.model());
        const zd::ClientDataSet* ds = model ? model->dataSet() : nullptr;
        // Drawing can happen while the list is closed or has fewer rows than the view still asks
        // for, and the query may lack the field. The cell then keeps its normal color.
        if (!ds || !ds->active() || index.row() >= ds->recordCount() || ds->fieldIndex(u"qk") < 0)
            return;
        // The color for selected text is set too; otherwise the red would vanish on the selected
        // row.
        if (ds->record(index.row()).asCurrency(u"qk") != zd::Currency()) {
            option->palette.setColor(QPalette::Text, Qt::red);
            option->palette.setColor(QPalette::HighlightedText, Qt::red);
        }
    }
};

// The grid gets no parent here. It becomes a child of its page as soon as the page's layout takes
// it in.
zd::DataGrid* listGrid(const char* name, zd::ClientDataSet* data, const QList<zd::GridColumn>& columns)
{
    auto* grid = makeControl<zd::DataGrid>(name);
    grid->setDataSet(data);
    grid->setColumns(columns);
    return grid;
}

// The stretch at the end keeps the buttons at their natural width on the left instead of spreading
// them over the page.
QHBoxLayout* rowOf(const QList<QWidget*>& widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch();
    return row;
}

// Returns a reference so that the same function serves for setting, calling and clearing. An empty
// loader is allowed, and OpenMember() then loads no page.
TF_Consumption::PageLoader& pageLoader()
{
    static TF_Consumption::PageLoader loader;
    return loader;
}

// Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter.
bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TF_Consumption::TF_Consumption(QWidget* parent)
    : QFrame(parent), Label28(makeControl<QLabel>("Label28", QStringLiteral("请输入会员卡号或姓名(F12)："))),
      AdvEdit1(makeControl<QLineEdit>("AdvEdit1")), SpeedButton2(makeControl<QToolButton>("SpeedButton2")),
      SpeedButton8(makeControl<QToolButton>("SpeedButton8")),
      SpeedButton5(makeControl<QToolButton>("SpeedButton5")),
      SpeedButton6(makeControl<QToolButton>("SpeedButton6")),
      SpeedButton7(makeControl<QToolButton>("SpeedButton7")), Label2(nullptr), Label24(nullptr),
      PageControl1(makeControl<QTabWidget>("PageControl1")),
      Button5(makeControl<QPushButton>("Button5", QStringLiteral("会员消费"))),
      Button16(makeControl<QPushButton>("Button16", QStringLiteral("散客消费"))),
      Button6(makeControl<QPushButton>("Button6", QStringLiteral("套餐消费"))),
      Button7(makeControl<QPushButton>("Button7", QStringLiteral("保存消费"))),
      SpeedButton11(makeControl<QToolButton>("SpeedButton11")),
      Button12(makeControl<QPushButton>("Button12", QStringLiteral("套餐续费"))),
      Button13(makeControl<QPushButton>("Button13", QStringLiteral("套餐退费"))),
      Button10(makeControl<QPushButton>("Button10", QStringLiteral("储值交费"))),
      Button11(makeControl<QPushButton>("Button11", QStringLiteral("储值退费"))),
      SpeedButton16(makeControl<QToolButton>("SpeedButton16")),
      Button17(makeControl<QPushButton>("Button17", QStringLiteral("导出信息"))),
      Button18(makeControl<QPushButton>("Button18", QStringLiteral("打印报表"))),
      Button14(makeControl<QPushButton>("Button14", QStringLiteral("积分增加"))),
      Button15(makeControl<QPushButton>("Button15", QStringLiteral("积分减少"))),
      Button19(makeControl<QPushButton>("Button19", QStringLiteral("添加提醒"))),
      Button20(makeControl<QPushButton>("Button20", QStringLiteral("修改提醒"))),
      Button21(makeControl<QPushButton>("Button21", QStringLiteral("删除提醒"))),
      Button1(makeControl<QPushButton>("Button1", QStringLiteral("打开钱箱"))),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1")),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2")),
      SpeedButton25(makeControl<QToolButton>("SpeedButton25")),
      SpeedButton26(makeControl<QToolButton>("SpeedButton26")), PopupMenu8(nullptr), DBGridEh1(nullptr),
      DBGridEh2(nullptr), DBGridEh7(nullptr), DBGridEh8(nullptr), DBGridEh3(nullptr), DBGridEh4(nullptr),
      DBGridEh5(nullptr), DBGridEh6(nullptr), PopupMenu2(nullptr), PopupMenu3(nullptr), PopupMenu4(nullptr),
      PopupMenu5(nullptr), PopupMenu6(nullptr), PopupMenu7(nullptr), N1(nullptr), N2(nullptr), N26(nullptr),
      Memo1(makeControl<QPlainTextEdit>("Memo1")), Memo2(makeControl<QPlainTextEdit>("Memo2")),
      Memo3(makeControl<QPlainTextEdit>("Memo3")), SpeedButton1(makeControl<QToolButton>("SpeedButton1")),
      SpeedButton3(makeControl<QToolButton>("SpeedButton3")),
      SpeedButton4(makeControl<QToolButton>("SpeedButton4")), Timer1(new zd::ClockTimer(this)),
      PopupMenu1(new QMenu(this)), MSNPopUp1(new zd::PopupNotice(this)),
      CDS_Hyxf(new zd::ClientDataSet(this)), CDS_Hyxf_Mx(new zd::ClientDataSet(this)),
      CDS_Hyqk(new zd::ClientDataSet(this)), CDS_Hyjf(new zd::ClientDataSet(this)),
      CDS_Hytx(new zd::ClientDataSet(this)), CDS_TempXf(new zd::ClientDataSet(this)),
      CDS_TempXf_Mx(new zd::ClientDataSet(this)), CDS_Services_Xf(new zd::ClientDataSet(this)),
      CDS_Product_Xf(new zd::ClientDataSet(this)), CDS_Ygtc(new zd::ClientDataSet(this)),
      CDS_Dj(new zd::ClientDataSet(this))
{
    setObjectName(QStringLiteral("F_Consumption1"));
    // Both helpers get a reference to a window that is still being built: the grids, the grid
    // menus, Label2 and Label24 are null at this point, so their constructors must not use them.
    m_history = std::make_unique<DeskHistory>(*this);
    m_bills = std::make_unique<DeskBills>(*this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The time that keys typed in card mode stay in the search box before Timer1Timer() clears it;
    // see searchKey().
    Timer1->setInterval(500);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MSNPopUp1->setObjectName(QStringLiteral("MSNPopUp1"));
    MSNPopUp1->setTitle(QStringLiteral("系统提示"));
    CDS_Hyxf->setObjectName(QStringLiteral("CDS_Hyxf"));
    CDS_Hyxf_Mx->setObjectName(QStringLiteral("CDS_Hyxf_Mx"));
    CDS_Hyqk->setObjectName(QStringLiteral("CDS_Hyqk"));
    CDS_Hyjf->setObjectName(QStringLiteral("CDS_Hyjf"));
    CDS_Hytx->setObjectName(QStringLiteral("CDS_Hytx"));
    CDS_TempXf->setObjectName(QStringLiteral("CDS_TempXf"));
    CDS_TempXf_Mx->setObjectName(QStringLiteral("CDS_TempXf_Mx"));
    CDS_Services_Xf->setObjectName(QStringLiteral("CDS_Services_Xf"));
    CDS_Product_Xf->setObjectName(QStringLiteral("CDS_Product_Xf"));
    CDS_Ygtc->setObjectName(QStringLiteral("CDS_Ygtc"));
    CDS_Dj->setObjectName(QStringLiteral("CDS_Dj"));
    // The bill dialog defines the fields of the four working datasets itself, so the dialog and
    // the desk agree on one structure.
    TF_Consumption_Hyxf::createBillDataSets(*CDS_Services_Xf, *CDS_Product_Xf, *CDS_Ygtc, *CDS_Dj);
    // In swipe-only mode both entries take Ctrl+V away from the search box.
    for (const char* text : {"1", "2"}) {
        QAction* entry = PopupMenu1->addAction(QString::fromLatin1(text));
        entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
        entry->setEnabled(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* upper = new QHBoxLayout;
    // The build functions create the widgets that start as null in the initializer list. The
    // connections and event filters below rely on them and have to stay after these calls.
    upper->addWidget(buildSearchBand());
    upper->addWidget(buildPanel(), 1);
    layout->addLayout(upper);
    layout->addWidget(buildPages(), 1);

    connect(Timer1, &zd::ClockTimer::timeout, this, &TF_Consumption::Timer1Timer);
    connect(SpeedButton2, &QToolButton::clicked, this, &TF_Consumption::SpeedButton2Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TF_Consumption::SpeedButton8Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TF_Consumption::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TF_Consumption::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TF_Consumption::SpeedButton4Click);
    connect(Button5, &QPushButton::clicked, this, &TF_Consumption::Button5Click);
    connect(Button16, &QPushButton::clicked, this, &TF_Consumption::Button16Click);
    connect(Button6, &QPushButton::clicked, this, &TF_Consumption::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TF_Consumption::Button7Click);
    connect(SpeedButton26, &QToolButton::clicked, this, &TF_Consumption::SpeedButton26Click);
    // Connected only after the tabs exist. Adding the first tab already emits currentChanged,
    // which would otherwise start loading a page in the middle of construction.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TF_Consumption::PageControl1Change);
    // Filling the list moves its current record as well. Without the check the lines of a bill
    // would be read during the load itself and not just when the user changes the row.
    connect(CDS_Hyxf, &zd::ClientDataSet::currentChanged, this, [this] {
        if (!m_history->loading())
            DataSource1DataChange();
    });
    connect(CDS_TempXf, &zd::ClientDataSet::currentChanged, this, &TF_Consumption::DataSource7DataChange);
    // Qt emits this signal only under the custom menu policy, which setSwipeOnlyMenu() sets. In
    // the other modes the box keeps its standard menu.
    connect(AdvEdit1, &QLineEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(AdvEdit1->mapToGlobal(at)); });
    AdvEdit1->installEventFilter(this);
    // A plain QLabel has no clicked signal, so eventFilter() turns mouse releases on these two
    // labels into clicks.
    Label28->installEventFilter(this);
    Label24->installEventFilter(this);
}

// Defined here, where DeskHistory and DeskBills are complete types, because the unique_ptr members
// have to delete them.
TF_Consumption::~TF_Consumption() = default;

// The gate for operations that need a valid member: it reports the first problem found, returns
// the focus to the search box and gives false. The state is read from the status label, so it is
// as fresh as the last OpenMember().
bool TF_Consumption::memberUsable()
{
    QString problem;
    if (!memberSelected())
        problem = u"请先选择会员！"_s;
    else if (valueLabels.at(7)->text() != u"可用"_s)
        problem = u"该会员已被禁用或到期，请重新选择！"_s;
    if (problem.isEmpty())
        return true;
    zd::MessageBox::show(u"系统提示"_s, problem, zd::MessageBox::Icon::Information);
    AdvEdit1->setFocus();
    return false;
}

// Label 5 is the card balance. The indexes of valueLabels follow the captions in buildPanel(), so
// a change of order there has to be carried over here.
void TF_Consumption::showBalance(const zd::Currency& balance)
{
    valueLabels.at(5)->setText(balance.format2() + u'元');
}

// Shows the running values hyjf and xfje, which billEnded() adjusts without reading the member
// again.
void TF_Consumption::showTotals()
{
    valueLabels.at(4)->setText(QString::number(hyjf) + u'分');
    valueLabels.at(6)->setText(xfje.format2() + u'元');
}

// Reads the member afresh and shows everything anew, which also closes the history lists. When the
// query fails or the member is gone, the desk keeps showing what it had.
void TF_Consumption::reloadMember(const QString& memberId)
{
    zd::ClientDataSet& members = *DM->CDS_Select_Hyxx;
    if (Select_SQL(Str_Member + u" where Member_ID="_s + QuotedStr(memberId), members) && !members.isEmpty())
        OpenMember();
}

// knje is the card balance before the bill. With a balance of 200, ys 100, yh 10 and czk 50, the
// total spent grows by 90 and the balance is shown as 150.00.
void TF_Consumption::billEnded(const BillOutcome& outcome, const zd::Currency& knje)
{
    // With this setting the desk is emptied after a bill, so there is nothing left to bring up to
    // date.
    if (MemberClear) {
        SpeedButton8Click();
        return;
    }
    Open_hyxf();
    // A suspended bill appears in the list but has not been paid, so balance, total and points
    // must stay as they are.
    if (outcome.suspended)
        return;
    xfje += outcome.ys - outcome.yh;
    hyjf += outcome.points;
    showBalance(knje - outcome.czk);
    showTotals();
    // The bill may have used package items: the list shown must not offer them again.
    if (DM->CDS_Tcxx_Xf->active())
        Open_hytc();
}

// Called just before the menu opens, so the entries match the row that is current then.
void TF_Consumption::PopupMenu2Popup()
{
    const bool row = CDS_Hyxf->active() && !CDS_Hyxf->isEmpty();
    // A row with id 0 stands for the suspended bill and not for a stored one. It can only be
    // dropped, while voiding needs a stored bill.
    const bool marker = row && CDS_Hyxf->fieldByName(u"id").asInteger() == 0;
    N1->setEnabled(marker);
    N2->setEnabled(row && !marker);
    // These two depend on the marker alone, so they are also enabled while the list is empty.
    N26->setEnabled(!marker);
    m_addBill->setEnabled(!marker);
}

// The flag tells DeskBills which list the bill comes from: false for the member's bills, true for
// the walk-in bills in N29Click(). The reprint handlers below use it the same way.
void TF_Consumption::N2Click()
{
    m_bills->voidBill(*CDS_Hyxf, false);
}

void TF_Consumption::N29Click()
{
    m_bills->voidBill(*CDS_TempXf, true);
}

void TF_Consumption::N26Click()
{
    m_bills->reprintBill(*CDS_Hyxf, false);
}

void TF_Consumption::N31Click()
{
    m_bills->reprintBill(*CDS_TempXf, true);
}

// Also called by the "Button5" entry of the bill menu, so the button and the entry take the same
// path.
void TF_Consumption::Button5Click()
{
    m_bills->openMemberBill();
}

void TF_Consumption::Button16Click()
{
    m_bills->openWalkInBill();
}

void TF_Consumption::N1Click()
{
    m_bills->dropSuspended();
}

void TF_Consumption::N33Click()
{
    m_bills->reprintPayment();
}

void TF_Consumption::Button6Click()
{
    m_bills->usePackage();
}

void TF_Consumption::Button7Click()
{
    m_bills->savePackageUse();
}

// The Open_ methods are the desk's fixed entry points for reloading one list; DeskHistory holds
// the queries.
void TF_Consumption::Open_hyxf()
{
    m_history->openBills();
}

void TF_Consumption::Open_hytc()
{
    m_history->openPackages();
}

void TF_Consumption::Open_hyqk()
{
    m_history->openPayments();
}

void TF_Consumption::Open_hyjf()
{
    m_history->openPoints();
}

void TF_Consumption::Open_hytx()
{
    m_history->openReminders();
}

void TF_Consumption::loadPage(int page)
{
    m_history->loadPage(page);
}

void TF_Consumption::DataSource1DataChange()
{
    m_history->showBillLines();
}

void TF_Consumption::DataSource7DataChange()
{
    m_history->showWalkInLines();
}

void TF_Consumption::SpeedButton26Click()
{
    m_history->queryWalkIns();
}

// Loads a list when its tab is first opened for a member. closeHistory() closes the lists at each
// change of member, so the next visit to a tab reads again.
void TF_Consumption::PageControl1Change(int page)
{
    // The positions follow the tabs. The walk-in page has no entry because its list comes from the
    // date query, and the notes page lies past the end because OpenMember() has already filled it.
    const zd::ClientDataSet* lists[] = {CDS_Hyxf, nullptr, DM->CDS_Tcxx_Xf, CDS_Hyqk, CDS_Hyjf, CDS_Hytx};
    if (page < 0 || page >= int(std::size(lists)) || !lists[page])
        return;
    // A list with rows is kept as it is. An empty one is read again at each visit, so new entries
    // can turn up.
    if (!lists[page]->active() || lists[page]->isEmpty())
        loadPage(page);
}

// The name is the object name of the button, for example "Button12". Registering a name again
// replaces the earlier action, and an empty action removes it. Buttons that already exist do not
// change their enabled state.
void TF_Consumption::registerAction(const QString& control, Action action, std::function<bool()> available)
{
    if (action)
        deskActions().insert(control, {std::move(action), std::move(available)});
    else
        deskActions().remove(control);
}

void TF_Consumption::registerPageLoader(PageLoader loader)
{
    pageLoader() = std::move(loader);
}

// Resets the shared tables, so it affects each desk window of the process: a registered button
// that still looks enabled does nothing after this.
void TF_Consumption::clearRegistrations()
{
    deskActions().clear();
    pageLoader() = {};
}

QWidget* TF_Consumption::buildSearchBand()
{
    auto* band = makeControl<QGroupBox>("Panel13");
    Label28->setToolTip(QStringLiteral("点击修改查询条件"));
    Label28->setCursor(Qt::PointingHandCursor);
    AdvEdit1->setMinimumWidth(200);
    SpeedButton2->setText(QStringLiteral("查找"));
    SpeedButton2->setToolTip(QStringLiteral("查找会员"));
    SpeedButton8->setText(QStringLiteral("清除信息"));
    auto* row = new QHBoxLayout;
    row->addWidget(AdvEdit1, 1);
    row->addWidget(SpeedButton2);
    auto* column = new QVBoxLayout(band);
    column->addWidget(Label28);
    column->addLayout(row);
    column->addWidget(SpeedButton8, 0, Qt::AlignLeft);
    column->addStretch();
    return band;
}

// Creates the twelve value labels in the order that OpenMember(), showBalance(), showTotals() and
// memberUsable() address by index. A new field in the middle would shift all of them.
QWidget* TF_Consumption::buildPanel()
{
    static const char* const captions[] = {"会员卡号：", "会员姓名：", "会员性别：", "会员类型：",
                                           "会员积分：", "卡内余额：", "累计消费：", "会员状态：",
                                           "联系电话：", "会员生日：", "到期日期：", "预约状态："};
    auto* panel = makeControl<QGroupBox>("Panel1", QStringLiteral("会员信息"));
    auto* grid = new QGridLayout(panel);
    for (int i = 0; i < 12; ++i) {
        // The names run over the even numbers from Label2 to Label24. For i = 5 this is Label12,
        // placed in row 1 with its caption in column 2 and the value in column 3.
        auto* value = makeControl<QLabel>(QStringLiteral("Label%1").arg(2 * i + 2).toLatin1().constData());
        value->setMinimumWidth(110);
        value->setTextInteractionFlags(Qt::NoTextInteraction);
        valueLabels << value;
        grid->addWidget(caption(QString::fromUtf8(captions[i])), i / 4, (i % 4) * 2);
        grid->addWidget(value, i / 4, (i % 4) * 2 + 1);
    }
    // These two are also reached by name: Label2 holds the member number that the whole desk goes
    // by, and Label24 is the clickable reservation state.
    Label2 = valueLabels.first();
    Label24 = valueLabels.last();
    SpeedButton5->setText(QStringLiteral("添加会员"));
    SpeedButton6->setText(QStringLiteral("修改会员"));
    SpeedButton7->setText(QStringLiteral("查看照片"));
    auto* buttons = new QVBoxLayout;
    for (QToolButton* b : {SpeedButton5, SpeedButton6, SpeedButton7})
        buttons->addWidget(actionButton(b));
    buttons->addStretch();
    grid->addLayout(buttons, 0, 8, 3, 1);
    grid->setColumnStretch(7, 1);
    return panel;
}

// The order of the titles is the order of the Page constants that pick the pages below, and of the
// list table in PageControl1Change(). All three have to change together.
QWidget* TF_Consumption::buildPages()
{
    static const char* const titles[] = {"会员消费", "散客消费", "套餐消费", "会员交费",
                                         "积分管理", "会员提醒", "其它信息"};
    QList<QWidget*> pages;
    for (const char* title : titles) {
        auto* page = new QWidget;
        page->setObjectName(u"TabSheet"_s + QString::number(pages.size() + 1));
        PageControl1->addTab(page, QString::fromUtf8(title));
        pages << page;
    }
    buildHistoryPage(pages.at(PageHyxf));
    buildWalkInPage(pages.at(PageSkxf));
    buildPackagePage(pages.at(PageTcxf));
    buildPaymentPage(pages.at(PageHyjk));
    buildPointsPage(pages.at(PageJfgl));
    buildRemindersPage(pages.at(PageHytx));

    auto* notes = new QHBoxLayout(pages.at(PageQtxx));
    // Pairs each note with its own save button; the constructor connects the buttons to the
    // handlers that know the database column.
    const struct
    {
        const char* heading;
        QPlainTextEdit* memo;
        QToolButton* save;
    } boxes[] = {{"     皮肤状态", Memo1, SpeedButton1},
                 {"     护理计划", Memo2, SpeedButton3},
                 {"     备注信息", Memo3, SpeedButton4}};
    for (const auto& b : boxes) {
        auto* column = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(QString::fromUtf8(b.heading)), 1);
        b.save->setText(QStringLiteral("保存"));
        head->addWidget(b.save);
        column->addLayout(head);
        column->addWidget(b.memo, 1);
        notes->addLayout(column, 1);
    }
    return PageControl1;
}

// The menu belongs to the window and is shown by hand, because the right click arrives at the
// grid's inner view.
QMenu* TF_Consumption::gridMenu(const char* name, zd::DataGrid* grid)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(name));
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid->view(), &QWidget::customContextMenuRequested, this, [this, grid, menu](const QPoint& at) {
        // The comparison happens at the click and not now. PopupMenu2 is assigned from this
        // function's return value, so it would still be null here.
        if (menu == PopupMenu2)
            PopupMenu2Popup();
        // For a scroll area Qt gives the position relative to the viewport. Mapping it from the
        // view itself would shift the menu by the header and the frame.
        menu->popup(grid->view()->viewport()->mapToGlobal(at));
    });
    return menu;
}

void TF_Consumption::buildHistoryPage(QWidget* page)
{
    DBGridEh1 = listGrid(
        "DBGridEh1", CDS_Hyxf,
        {column("Date_Time", "消费日期", 150, Count), column("YS", "消费金额", 70, Sum),
         column("yh", "优惠金额", 70, Sum), column("XJ", "XJ", 60, Sum, false),
         column("CZK", "CZK", 60, Sum, false), column("XYK", "XYK", 60, Sum, false),
         column("DJQ", "DJQ", 60, Sum, false), column("Consumption_Integral", "本次积分", 70, Sum),
         column("QK", "挂帐金额", 70, Sum), column("U_Name", "操作员", 70), column("NR", "备注", 140)});
    // The view does not take ownership of a delegate, so the view is passed as its parent to have
    // it deleted along.
    DBGridEh1->view()->setItemDelegate(new DebtRowDelegate(DBGridEh1->view()));
    DBGridEh2 = listGrid("DBGridEh2", CDS_Hyxf_Mx, detailColumns());
    SpeedButton11->setText(QStringLiteral("会员回款"));
    // Stays hidden until OpenMember() finds a member with a debt.
    SpeedButton11->setVisible(false);
    PopupMenu2 = gridMenu("PopupMenu2", DBGridEh1);
    // Kept in a member because PopupMenu2Popup() switches this entry with the current row.
    m_addBill = actionEntry(PopupMenu2, QStringLiteral("添加消费"), u"Button5"_s);
    N1 = PopupMenu2->addAction(QStringLiteral("删除临时消费"), this, &TF_Consumption::N1Click);
    N2 = PopupMenu2->addAction(QStringLiteral("本单作废"), this, &TF_Consumption::N2Click);
    N26 = PopupMenu2->addAction(QStringLiteral("补打小票"), this, &TF_Consumption::N26Click);
    N1->setObjectName(u"N1"_s);
    N2->setObjectName(u"N2"_s);
    N26->setObjectName(u"N26"_s);
    auto* split = new QHBoxLayout;
    split->addWidget(DBGridEh1);
    split->addWidget(DBGridEh2, 1);
    // From here on the local name hides the helper column(), so grid columns have to be built
    // above this line. The other page builders follow the same order.
    auto* column = new QVBoxLayout(page);
    column->addLayout(split, 1);
    column->addLayout(rowOf({Button5, actionButton(SpeedButton11)}));
}

// The walk-in list does not depend on the selected member: it is filled by the date range and its
// query button, and closeHistory() leaves it alone.
void TF_Consumption::buildWalkInPage(QWidget* page)
{
    DBGridEh7 = listGrid("DBGridEh7", CDS_TempXf,
                         {column("Date_Time", "消费日期", 150, Count), column("YS", "消费金额", 70, Sum),
                          column("yh", "优惠金额", 70, Sum), column("XJ", "XJ", 60, Sum, false),
                          column("CZK", "CZK", 60, Sum, false), column("XYK", "XYK", 60, Sum, false),
                          column("DJQ", "DJQ", 60, Sum, false),
                          column("Consumption_Integral", "本次积分", 70, Sum, false),
                          column("QK", "挂帐金额", 70, Sum, false), column("Temp_M_Name", "顾客姓名", 70),
                          column("Temp_M_Tel", "联系电话", 90), column("Temp_M_Add", "联系地址", 120),
                          column("U_Name", "操作员", 70), column("NR", "备注", 140)});
    DBGridEh8 = listGrid("DBGridEh8", CDS_TempXf_Mx, detailColumns());
    PopupMenu3 = gridMenu("PopupMenu3", DBGridEh7);
    actionEntry(PopupMenu3, QStringLiteral("添加消费"), u"Button16"_s);
    PopupMenu3->addAction(QStringLiteral("本单作废"), this, &TF_Consumption::N29Click)
        ->setObjectName(u"N29"_s);
    PopupMenu3->addAction(QStringLiteral("补打小票"), this, &TF_Consumption::N31Click)
        ->setObjectName(u"N31"_s);
    // Both ends start at today, so the first query covers the current day.
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
        picker->setCalendarPopup(true);
        picker->setDate(zd::Clock::now().date());
    }
    SpeedButton25->setText(QStringLiteral("▼"));
    SpeedButton26->setText(QStringLiteral("查询"));
    PopupMenu8 = new QMenu(this);
    PopupMenu8->setObjectName(u"PopupMenu8"_s);
    // Each entry sets the range ending today (yesterday for "昨天") and runs the query.
    const struct
    {
        const char* text;
        int code;
    } ranges[] = {{"今天", 0}, {"昨天", 1}, {"本周", 3}, {"本月", 5}, {"本年", -1}, {"所有", 7}};
    for (const auto& r : ranges) {
        // A copy, because the lambda runs long after the loop and its table are gone.
        const int code = r.code;
        PopupMenu8->addAction(QString::fromUtf8(r.text), this, [this, code] {
            // The value -1 marks the year, which is set here: from January 1 to today, followed by
            // a click on the query button. The other codes go to Set_Select_Date().
            if (code >= 0) {
                Set_Select_Date(DateTimePicker1, DateTimePicker2, SpeedButton26, code);
                return;
            }
            const QDate today = zd::Clock::now().date();
            DateTimePicker1->setDate(QDate(today.year(), 1, 1));
            DateTimePicker2->setDate(today);
            SpeedButton26->click();
        });
    }
    connect(SpeedButton25, &QToolButton::clicked, this,
            [this] { PopupMenu8->popup(SpeedButton25->mapToGlobal(QPoint(0, SpeedButton25->height()))); });
    auto* range = new QHBoxLayout;
    // The type is spelled out because the braces mix labels, date boxes and tool buttons, from
    // which the compiler can't deduce a common element type.
    for (QWidget* w : std::initializer_list<QWidget*>{new QLabel(QStringLiteral("查询日期：")),
                                                      DateTimePicker1, new QLabel(QStringLiteral("至")),
                                                      DateTimePicker2, SpeedButton25, SpeedButton26})
        range->addWidget(w);
    range->addStretch();
    auto* split = new QHBoxLayout;
    split->addWidget(DBGridEh7);
    split->addWidget(DBGridEh8, 1);
    auto* column = new QVBoxLayout(page);
    column->addLayout(range);
    column->addLayout(split, 1);
    column->addLayout(rowOf({Button16}));
}

// The grid shows a dataset that belongs to DM and not to this window, so other users of that
// dataset see the same rows. This is why closeHistory() has to name it separately.
void TF_Consumption::buildPackagePage(QWidget* page)
{
    DBGridEh3 =
        listGrid("DBGridEh3", DM->CDS_Tcxx_Xf,
                 {column("S_ID", "项目编号", 70), column("S_Name", "项目名称", 130, Count),
                  column("S_Price", "原价", 60), column("Package_DJ", "优惠单价", 70),
                  column("Package_SYCS", "可用次数/数量", 90, Sum), column("zje", "套餐总值", 80, Sum),
                  column("Package_XFCS", "本次消费", 70, Sum), column("Lx", "类型", 50),
                  column("jzrq", "到期日期", 150), column("ygtc", "服务员工", 120)});
    PopupMenu4 = gridMenu("PopupMenu4", DBGridEh3);
    PopupMenu4->addAction(QStringLiteral("添加消费"), this, &TF_Consumption::Button6Click);
    PopupMenu4->addAction(QStringLiteral("保存消费"), this, &TF_Consumption::Button7Click);
    actionEntry(PopupMenu4, QStringLiteral("套餐续费"), u"Button12"_s);
    actionEntry(PopupMenu4, QStringLiteral("套餐退费"), u"Button13"_s);
    // A double click on an item does the same as Button6.
    connect(DBGridEh3, &zd::DataGrid::cellDoubleClicked, this, [this] { Button6Click(); });
    Button7->setVisible(false);
    auto* column = new QVBoxLayout(page);
    column->addWidget(DBGridEh3, 1);
    column->addLayout(rowOf({Button6, Button7, actionButton(Button12), actionButton(Button13)}));
}

// The buttons and menu entries here are hooks for registered actions, apart from N33, which
// reprints through DeskBills. Without a registration they are disabled.
void TF_Consumption::buildPaymentPage(QWidget* page)
{
    DBGridEh4 = listGrid("DBGridEh4", CDS_Hyqk,
                         {column("Date_Time", "交费日期", 150), column("BZ", "说明", 120, Count),
                          column("YS", "应收", 70, Sum), column("SS", "实收", 70, Sum),
                          column("YH", "优惠", 60, Sum), column("Member_Money", "卡内存入", 70, Sum),
                          column("QK", "欠款", 60, Sum), column("XJ", "现金", 60, Sum),
                          column("CZK", "储值卡", 60, Sum), column("XYK", "信用卡", 60, Sum),
                          column("DJQ", "代金券", 60, Sum), column("NR", "交费内容", 250)});
    SpeedButton16->setText(QStringLiteral("会员回款"));
    PopupMenu5 = gridMenu("PopupMenu5", DBGridEh4);
    actionEntry(PopupMenu5, QStringLiteral("储值交费"), u"Button10"_s);
    actionEntry(PopupMenu5, QStringLiteral("储值退费"), u"Button11"_s);
    PopupMenu5->addAction(QStringLiteral("补打小票"), this, &TF_Consumption::N33Click)
        ->setObjectName(u"N33"_s);
    actionEntry(PopupMenu5, QStringLiteral("导出"), u"Button17"_s);
    actionEntry(PopupMenu5, QStringLiteral("打印"), u"Button18"_s);
    Button1->setVisible(false);
    auto* column = new QVBoxLayout(page);
    column->addWidget(DBGridEh4, 1);
    column->addLayout(rowOf({actionButton(Button10), actionButton(Button11), actionButton(SpeedButton16),
                             actionButton(Button17), actionButton(Button18), actionButton(Button1)}));
}

// The points columns are whole numbers and not in the money set, so they are shown without the
// money format.
void TF_Consumption::buildPointsPage(QWidget* page)
{
    DBGridEh5 = listGrid("DBGridEh5", CDS_Hyjf,
                         {column("Date_Time", "日期", 150), column("Integral_Add", "积分增加", 70, Sum),
                          column("Integral_Dec", "积分减少", 70, Sum), column("Integral", "当前积分", 70),
                          column("U_Name", "操作员", 70), column("bz", "备注", 200)});
    PopupMenu6 = gridMenu("PopupMenu6", DBGridEh5);
    actionEntry(PopupMenu6, QStringLiteral("积分增加"), u"Button14"_s);
    actionEntry(PopupMenu6, QStringLiteral("积分减少"), u"Button15"_s);
    auto* column = new QVBoxLayout(page);
    column->addWidget(DBGridEh5, 1);
    column->addLayout(rowOf({actionButton(Button14), actionButton(Button15)}));
}

void TF_Consumption::buildRemindersPage(QWidget* page)
{
    DBGridEh6 = listGrid(
        "DBGridEh6", CDS_Hytx,
        {column("lx", "提醒类型", 100), column("rq", "提醒时间", 220), column("bz", "提醒内容", 300)});
    PopupMenu7 = gridMenu("PopupMenu7", DBGridEh6);
    actionEntry(PopupMenu7, QStringLiteral("添加提醒"), u"Button19"_s);
    actionEntry(PopupMenu7, QStringLiteral("修改提醒"), u"Button20"_s);
    actionEntry(PopupMenu7, QStringLiteral("删除提醒"), u"Button21"_s);
    connect(DBGridEh6, &zd::DataGrid::cellDoubleClicked, this, [this] {
        // runAction() does not ask whether the action is available. The button's state does that
        // here, so a double click can't do more than the button.
        if (Button20->isEnabled())
            runAction(u"Button20"_s);
    });
    auto* column = new QVBoxLayout(page);
    column->addWidget(DBGridEh6, 1);
    column->addLayout(rowOf({actionButton(Button19), actionButton(Button20), actionButton(Button21)}));
}

// True when the control is registered and its test, if it has one, passes. The test runs at each
// call, but the buttons and menu entries ask only once, while they are built.
bool TF_Consumption::actionAvailable(const QString& control) const
{
    const auto found = deskActions().constFind(control);
    return found != deskActions().constEnd() && (!found->available || found->available());
}

// Does nothing for an unregistered name. It checks the registration only; the caller is expected
// to keep unavailable controls disabled.
void TF_Consumption::runAction(const QString& control)
{
    const auto found = deskActions().constFind(control);
    if (found != deskActions().constEnd())
        found->action(*this);
}

// Ties a button to the action registered under its object name and returns the same button, so the
// call can stand inside a rowOf() list. The object name has to be set before, which makeControl()
// does.
template <typename Button> Button* TF_Consumption::actionButton(Button* button)
{
    const QString control = button->objectName();
    button->setEnabled(actionAvailable(control));
    // Only QPushButton has this property; the compile-time test lets the same template take a
    // QToolButton. Without it a push button with the focus could take Enter as its own.
    if constexpr (std::is_same_v<Button, QPushButton>)
        button->setAutoDefault(false);
    connect(button, &Button::clicked, this, [this, control] { runAction(control); });
    return button;
}

// The menu counterpart of actionButton(): it takes the same control name, so button and entry lead
// to the same action.
QAction* TF_Consumption::actionEntry(QMenu* menu, const QString& text, const QString& control)
{
    QAction* entry = menu->addAction(text);
    // A bill button's entry follows the button, a launcher's its registration.
    const bool builtIn = control == u"Button5"_s || control == u"Button16"_s;
    entry->setEnabled(builtIn || actionAvailable(control));
    // The two bill buttons are served by this class itself and have no registration, so they are
    // called directly; the other names go through the table.
    connect(entry, &QAction::triggered, this, [this, control, builtIn] {
        if (builtIn)
            control == u"Button5"_s ? Button5Click() : Button16Click();
        else
            runAction(control);
    });
    return entry;
}

// Gives both bill lists half the window plus 100 pixels, for example 740 at a width of 1280. The
// line detail beside them has the stretch and takes the rest.
void TF_Consumption::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    for (zd::DataGrid* grid : {DBGridEh1, DBGridEh7})
        grid->setFixedWidth(width() / 2 + 100);
}

QLineEdit* TF_Consumption::searchBox()
{
    return AdvEdit1;
}

void TF_Consumption::setGridLook()
{
    SetDBGrid(this);
}

// Empties the desk first, so a change back to the bill page finds its list closed and loads it for
// the empty desk instead of showing old rows.
void TF_Consumption::clearDesk()
{
    SpeedButton8Click();
    PageControl1->setCurrentIndex(PageHyxf);
}

// Without the hint the placeholder is emptied, so a text set by an earlier call does not stay.
void TF_Consumption::setSearchPrompt(const QString& text, bool showHint)
{
    Label28->setText(text);
    AdvEdit1->setPlaceholderText(showHint ? QStringLiteral("可以输入会员卡号、姓名、名称简码查询")
                                          : QString());
}

// Blocks the ways to put text into the search box other than typing it. This part covers the
// context menu and its shortcut; eventFilter() handles the paste key and the middle button by the
// same flag.
void TF_Consumption::setSwipeOnlyMenu(bool on)
{
    m_swipeOnly = on;
    AdvEdit1->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    // The shortcuts work for the box only while the entries are among its own actions, so they are
    // removed again when the mode ends.
    if (on)
        AdvEdit1->addActions(PopupMenu1->actions());
    else
        for (QAction* a : PopupMenu1->actions())
            AdvEdit1->removeAction(a);
}

// Sets both ends to the same day. The list keeps its rows until the query is run.
void TF_Consumption::setQueryDates(const QDate& day)
{
    DateTimePicker1->setDate(day);
    DateTimePicker2->setDate(day);
}

// Searches, then opens a single match at once or lets the user choose among several. After a
// failed or empty search the text stays in the box for correction; otherwise the box is cleared,
// also when the choice is cancelled.
void TF_Consumption::SpeedButton2Click()
{
    const QString text = AdvEdit1->text();
    if (text.trimmed().isEmpty()) {
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("请输入查询条件！"),
                             zd::MessageBox::Icon::Information);
        AdvEdit1->setFocus();
        return;
    }
    zd::ClientDataSet& members = *DM->CDS_Select_Hyxx;
    bool found = false;
    {
        // The block ends the wait cursor before a message or the picker appears.
        zd::HourglassGuard hourglass;
        found = Select_SQL(memberSearchSql(text), members);
    }
    if (!found) {
        AdvEdit1->setFocus();
        return;
    }
    if (members.isEmpty()) {
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("没有查询到会员信息，请重新输入！"));
        AdvEdit1->setFocus();
        return;
    }
    if (members.recordCount() == 1) {
        OpenMember();
    } else {
        // OpenMember() reads the current record of the shared result dataset, so the picker has to
        // leave it on the chosen row.
        TF_Select_Member picker(this);
        picker.placeAt(SpeedButton2->mapToGlobal(QPoint(0, SpeedButton2->height())));
        if (zd::execModal(picker) == QDialog::Accepted)
            OpenMember();
    }
    AdvEdit1->setFocus();
    AdvEdit1->clear();
}

// Expects DM->CDS_Select_Hyxx to be open and positioned on the member. It copies the values, so
// the labels stay as they are when that dataset is filled by a later search.
void TF_Consumption::OpenMember()
{
    zd::HourglassGuard hourglass;
    const zd::ClientDataSet& m = *DM->CDS_Select_Hyxx;
    const QString id = m.fieldByName(u"Member_ID").asString();
    // These fields keep the values that the desk calculates with or hands on, while the labels
    // hold only formatted text. billEnded() continues counting from xfje and hyjf.
    xfje = m.fieldByName(u"Member_xfje").asCurrency();
    hyjf = int(m.fieldByName(u"Member_Integral").asInteger());
    srzt = int(m.fieldByName(u"Member_Birthday_zt").asInteger());
    csrq = m.fieldByName(u"Member_Birthday").asString();
    Pass = m.fieldByName(u"Member_Pass").asString();
    // The order matches the captions in buildPanel(). There are 11 values for 12 labels; the last
    // label is set by showReservations() below.
    const QStringList values = {id,
                                m.fieldByName(u"Member_name").asString(),
                                m.fieldByName(u"Member_xb").asString(),
                                m.fieldByName(u"Member_Card_Type").asString(),
                                QString::number(hyjf) + u'分',
                                m.fieldByName(u"Member_Money").asCurrency().format2() + u'元',
                                xfje.format2() + u'元',
                                statusText(m.fieldByName(u"Member_zt").asInteger()),
                                m.fieldByName(u"Member_Tel").asString(),
                                m.fieldByName(u"Member_csrq").asString(),
                                m.fieldByName(u"Member_EndDate").asString()};
    for (int i = 0; i < values.size(); ++i)
        valueLabels.at(i)->setText(values.at(i));
    Memo1->setPlainText(m.fieldByName(u"Member_Skin").asString());
    Memo2->setPlainText(m.fieldByName(u"Member_Nursing").asString());
    Memo3->setPlainText(m.fieldByName(u"Member_bz").asString());
    const zd::Currency debt = m.fieldByName(u"qkje").asCurrency();

    {
        zd::ClientDataSet count;
        // A failed count is shown as no reservation, and opening the member goes on.
        showReservations(Select_SQL(reservationCountSql(id), count) && !count.isEmpty()
                             ? int(count.fieldByName(u"sl").asInteger())
                             : 0);
    }

    // Has to come before the page is loaded, because it would close the fresh list again and,
    // until then, the lists still hold the previous member's rows.
    closeHistory();
    const int page = PageControl1->currentIndex();
    // Walk-in bills do not belong to a member and the notes were filled above, so neither page
    // needs loading. The remaining tabs are loaded by PageControl1Change() when they are opened.
    if (pageLoader() && page != PageSkxf && page != PageQtxx)
        pageLoader()(*this, page);

    // Comes last, so the notice appears over a desk that already shows the member. An amount of 0
    // or below gives no notice.
    if (debt > zd::Currency()) {
        SpeedButton11->setVisible(true);
        MSNPopUp1->showPopup(u"该会员有欠款["_s + debt.format2() + u"]元，请即时回款！"_s);
    }
}

// Draws the label as a link when there are reservations. The hand cursor is more than looks:
// Label24Click() takes it as the sign that there is something to open.
void TF_Consumption::showReservations(int count)
{
    QFont font = Label24->font();
    font.setBold(true);
    font.setUnderline(count >= 1);
    Label24->setFont(font);
    if (count < 1) {
        Label24->setText(QStringLiteral("该会员没有预约"));
        Label24->setCursor(Qt::ArrowCursor);
    } else {
        Label24->setText(QStringLiteral("该会员有预约，点击查看"));
        Label24->setCursor(Qt::PointingHandCursor);
    }
}

// Closes the lists that belong to the shown member, including the package list that DM owns, so no
// row of one member can be shown under the next.
void TF_Consumption::closeHistory()
{
    QList<zd::ClientDataSet*> lists = historyDataSets();
    lists << DM->CDS_Tcxx_Xf;
    // A reopened list shows the query's order, not the last title click's.
    for (zd::ClientDataSet* cds : lists) {
        cds->close();
        for (const QString& index : cds->indexNames())
            cds->deleteIndex(index);
    }
    // The two walk-in grids are left out, since their list stays open and keeps its sorting.
    for (zd::DataGrid* grid : {DBGridEh1, DBGridEh2, DBGridEh3, DBGridEh4, DBGridEh5, DBGridEh6})
        grid->clearSortMarkers();
}

// Returns the desk to the state without a member. An empty Label2 is what memberSelected() goes
// by, so clearing the labels also blocks the operations that need a member.
void TF_Consumption::SpeedButton8Click()
{
    zd::HourglassGuard hourglass;
    AdvEdit1->clear();
    for (QLabel* label : valueLabels)
        label->clear();
    srzt = 0;
    xfje = {};
    hyjf = 0;
    csrq.clear();
    Pass.clear();
    for (QPlainTextEdit* memo : {Memo1, Memo2, Memo3})
        memo->clear();
    closeHistory();
}

// Saves one note at once, apart from the others. Without a member it does nothing, and a failed
// update shows no success message.
void TF_Consumption::saveNote(const char* column, const QPlainTextEdit* memo)
{
    const QString id = Label2->text().trimmed();
    if (id.isEmpty())
        return;
    if (Exec_SQL(noteSql(column, memo->toPlainText(), id)))
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("保存成功！"),
                             zd::MessageBox::Icon::Information);
}

void TF_Consumption::SpeedButton1Click()
{
    saveNote("Member_Skin", Memo1);
}

void TF_Consumption::SpeedButton3Click()
{
    saveNote("Member_Nursing", Memo2);
}

void TF_Consumption::SpeedButton4Click()
{
    saveNote("Member_bz", Memo3);
}

void TF_Consumption::Label28Click()
{
    // The entry checks System 4 and opens the parameters window modally.
    runWindowEntry(QStringLiteral("N38"), this);
}

void TF_Consumption::Label24Click()
{
    // The cursor set by showReservations() decides, so a click does nothing while the label says
    // that there is no reservation.
    if (Label24->cursor().shape() != Qt::PointingHandCursor)
        return;
    // Declared outside the block so that the window outlives the wait cursor: it is created and
    // filled under the hourglass and shown after that has ended.
    std::unique_ptr<TF_Consumption_Ckyy> viewer;
    {
        zd::HourglassGuard hourglass;
        viewer = std::make_unique<TF_Consumption_Ckyy>(this);
        viewer->Labelbh->setText(Label2->text());
        viewer->Label8->setText(valueLabels.at(1)->text());
        viewer->Label10->setText(valueLabels.at(3)->text());
        // Uses the same lower time limit as the count behind the label, so the window lists from
        // the current minute on.
        viewer->query(Label2->text(), nowToTheMinute());
    }
    zd::execModal(*viewer);
}

// Removes what was left in the box when no Enter came in time, so that the next swipe starts
// empty.
void TF_Consumption::Timer1Timer()
{
    AdvEdit1->clear();
}

bool TF_Consumption::memberSelected() const
{
    return !Label2->text().trimmed().isEmpty();
}

QString TF_Consumption::memberId() const
{
    return Label2->text();
}

// The search result itself and not a copy: its content changes with the next search, and moving
// its record is seen by other users of DM.
zd::ClientDataSet& TF_Consumption::memberRecord() const
{
    return *DM->CDS_Select_Hyxx;
}

zd::ClientDataSet& TF_Consumption::packageItems() const
{
    return *DM->CDS_Tcxx_Xf;
}

// Holds only the member lists that this window owns. closeHistory() adds the package list, and the
// walk-in datasets are left out because they do not follow the member.
QList<zd::ClientDataSet*> TF_Consumption::historyDataSets() const
{
    return {CDS_Hyxf, CDS_Hyxf_Mx, CDS_Hyqk, CDS_Hyjf, CDS_Hytx};
}

bool TF_Consumption::searchKey(QKeyEvent* event)
{
    // Keys without text, such as Shift or the arrows, neither start nor stop the timer. Enter is
    // tested separately, so it works even when the event carries no text.
    if (event->text().isEmpty() && !isEnterKey(event))
        return false;
    if (CreditCard) {
        // The timer is not restarted by the keys that follow, so the 500 ms count from the key
        // that started it. Input that has not reached Enter by then is cleared, which favors a
        // reader over typing by hand.
        if (!Timer1->isActive())
            Timer1->start();
    } else {
        Timer1->stop();
    }
    if (isEnterKey(event)) {
        // Stopped before the search, because the search may show a message or the picker, and the
        // timer could clear the box meanwhile.
        Timer1->stop();
        SpeedButton2Click();
        return true;
    }
    return false;
}

bool TF_Consumption::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == AdvEdit1) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A card reader types; pasted text would pass for a swipe.
            if (m_swipeOnly && key->matches(QKeySequence::Paste)) {
                // Accepting the override claims the key for the box instead of a shortcut. It then
                // arrives again as a key press, and returning true for that one swallows it.
                event->accept();
                return event->type() == QEvent::KeyPress;
            }
            if (event->type() == QEvent::KeyPress)
                return searchKey(key);
            break;
        }
        case QEvent::MouseButtonRelease:
            // On some platforms the middle button pastes the selected text when it is released,
            // which would get round the block on Ctrl+V.
            return m_swipeOnly && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Only releases of the left button count, and the event is still passed on below, so the
        // labels handle it as usual.
        if (watched == Label28)
            Label28Click();
        else if (watched == Label24)
            Label24Click();
    }
    return QFrame::eventFilter(watched, event);
}
