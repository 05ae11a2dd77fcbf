/*
 * Shows members' debts, their card and package payments, and the payment journal on three tabs of
 * one window. Each tab builds an SQL text from its filter controls and loads the result into its
 * own dataset through reload(). On the first two tabs, moving to another member refreshes the
 * dependent controls and detail rows. The payment actions collect facts from the current row, hand
 * them to dialogs defined elsewhere, and reload the affected list when those report success. Both
 * member lists can also jump to the journal, filtered by the current member's number.
 */
#include "client/members/TF_Member_Money.h"

#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/TF_SeTtitle.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/MemberPackages.h"
#include "client/members/MembersWindows.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Entry at the top of the card type boxes; cardTypeFilter() compares against the same text, so
// both must use this constant.
const QString kAllMoneyTypes = u"所有类型"_s;

// card number, name or name initials containing the text.
QString memberSearch(const QString& prefix, const QString& text)
{
    // The brackets hold the three alternatives together. Without them the "or" parts would escape
    // the "and" conditions placed before them, and the other filters would no longer limit the
    // result.
    return u" and ("_s + containsSql(prefix + u"Member_ID"_s, text) + u" or "_s +
           containsSql(prefix + u"Member_Name"_s, text) + u" or "_s +
           containsSql(prefix + u"Member_Name_Code"_s, text) + u')';
}

// Gives an empty string for the first entry and for a box without a selection, so the caller can
// append the result unconditionally. Other entries are matched by their text, not by an id.
QString cardTypeFilter(const QComboBox* box)
{
    const QString type = box->currentText();
    if (box->currentIndex() <= 0 || type == kAllMoneyTypes)
        return {};
    return u" and Member_Card_Type="_s + QuotedStr(type);
}

// The debt of each row is worked out in the query: YS 300, SS 200 and YH 50 give qk 50. Rows with
// Consumption_ZT 0 are left out, and id decides the order of rows that share a time, newest first.
QString accountRowsSql(const QString& memberId)
{
    return u"select Date_Time,BZ,YS,SS,YH,YS-SS-YH as qk,xj,czk,xyk,djq,NR from Member_Account where Member_ID="_s +
           QuotedStr(memberId) + u" and Consumption_ZT<>0 order by Date_Time desc,id desc"_s;
}

// A Text footer holds the label "记录数：". The grids here give it to the first column and a Count
// footer to the second, so label and number read as one phrase.
zd::GridColumn column(const char* field, const char* title, int width,
                      zd::FooterKind footer = zd::FooterKind::None)
{
    zd::GridColumn c = titledColumn(QString::fromLatin1(field), QString::fromUtf8(title), width);
    c.footerKind = footer;
    if (footer == zd::FooterKind::Text)
        c.footerText = u"记录数："_s;
    return c;
}

// Amount column with a fixed width and two decimals; a Sum footer is added only where the caller
// asks for it.
zd::GridColumn money(const char* field, const char* title, zd::FooterKind footer = zd::FooterKind::None)
{
    zd::GridColumn c = column(field, title, 80, footer);
    c.displayFormat = u"0.00"_s;
    return c;
}

// The view reports the click in its own coordinates, while a popup needs screen coordinates, hence
// the mapping. The menu is the connection's context object, so the connection ends when the menu
// is destroyed.
void popUp(zd::DataGrid* grid, QMenu* menu)
{
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid->view(), &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint& at) { menu->popup(grid->view()->mapToGlobal(at)); });
}

// The entry for all types goes in after the names are loaded and moves them down one place. The
// ids list gets no matching entry, so a box index must not be used on it directly.
QComboBox* cardTypes(const char* name, QStringList& ids)
{
    auto* box = makeControl<QComboBox>(name);
    Load_Card_Name(box, ids);
    box->insertItem(0, kAllMoneyTypes);
    box->setCurrentIndex(0);
    return box;
}

} // namespace

// The datasets are created in the initializer list because the page builders in the body attach
// grids and signals to them.
TF_Member_Money::TF_Member_Money(QWidget* parent, bool journalOnly)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1")),
      CDS_Hyhk(std::make_unique<zd::ClientDataSet>()), CDS_Qkjl(std::make_unique<zd::ClientDataSet>()),
      CDS_Hyjf(std::make_unique<zd::ClientDataSet>()), CDS_Tcxx(std::make_unique<zd::ClientDataSet>()),
      CDS_Jfjl(std::make_unique<zd::ClientDataSet>())
{
    setObjectName(u"F_Member_Money"_s);
    setWindowTitle(u"会员交费"_s);
    // The order of the tabs is relied on by number: 0 is debts, 1 is payments and 2 is the
    // journal, here below and in showMemberJournal().
    PageControl1->addTab(buildDebtPage(), u"会员还款"_s);
    PageControl1->addTab(buildPaymentPage(), u"会员交费"_s);
    PageControl1->addTab(buildJournalPage(), u"会员交费记录"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    // The first two pages are built even for the journal alone and merely hidden, so their
    // controls and datasets exist in both modes.
    if (journalOnly) {
        PageControl1->setTabVisible(0, false);
        PageControl1->setTabVisible(1, false);
        PageControl1->setCurrentIndex(2);
    } else {
        PageControl1->setCurrentIndex(0);
    }
    resize(1000, 640);
    setWindowState(windowState() | Qt::WindowMaximized);
    SetDBGrid(this);
    // Runs after the default size and the maximized state are set, so whatever the restore applies
    // comes on top of them.
    zd::GridLayout::restoreWindow(*this);
}

TF_Member_Money::~TF_Member_Money() = default;

// QDialog brings accept, reject, Escape and the window's close button through here, which makes it
// the one place to store the layout before the dialog ends.
void TF_Member_Money::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}

// Builds the debt list with a panel below it for the current member's account rows. The panel
// starts hidden and is filled only while it is shown, so moving through the list costs no extra
// query until someone opens it.
QWidget* TF_Member_Money::buildDebtPage()
{
    AdvComboBox1 = cardTypes("AdvComboBox1", m_cardIds);
    AdvEdit2 = makeControl<QLineEdit>("AdvEdit2");
    AdvEdit2->setPlaceholderText(u"可以输入会员卡号、姓名、名称简码查询"_s);
    CheckBox1 = makeControl<QCheckBox>("CheckBox1", u"只显示欠款会员"_s);
    BitBtn_Query1 = makeControl<QPushButton>("BitBtn_Query1", u"查询"_s);
    BitBtn1 = makeControl<QPushButton>("BitBtn1", u"还款"_s);
    auto* print = makeControl<QPushButton>("BitBtn2", u"打印"_s);
    auto* exportButton = makeControl<QPushButton>("BitBtn3", u"导出"_s);
    auto* quit = makeControl<QPushButton>("BitBtn4", u"退出"_s);
    DBGridEh1 = makeControl<zd::DataGrid>("DBGridEh1");
    // The grid gets a plain pointer; the dialog keeps ownership of the dataset through its
    // unique_ptr.
    DBGridEh1->setDataSet(CDS_Hyhk.get());
    DBGridEh1->setColumns(
        {column("Member_ID", "会员卡号", 90, zd::FooterKind::Text),
         column("Member_Name", "会员姓名", 90, zd::FooterKind::Count),
         column("Member_Card_Type", "会员卡类型", 90), money("Member_YS", "应收金额", zd::FooterKind::Sum),
         money("Member_SS", "实收金额", zd::FooterKind::Sum),
         money("Member_YH", "优惠金额", zd::FooterKind::Sum), money("Member_Money", "卡内余额"),
         money("qkje", "欠款金额", zd::FooterKind::Sum), column("Member_Tel", "联系电话", 100),
         column("Member_JoinDate", "加入日期", 130), column("Member_bz", "备注", 150)});
    Panel_Qk = makeControl<QWidget>("Panel_Qk");
    Label_Qk = makeControl<QLabel>("Label_Qk");
    auto* closePanel = makeControl<QPushButton>("SpeedButton2", u"×"_s);
    closePanel->setFixedWidth(24);
    DBGridEh2 = makeControl<zd::DataGrid>("DBGridEh2");
    DBGridEh2->setDataSet(CDS_Qkjl.get());
    DBGridEh2->setColumns({column("Date_Time", "交费日期", 130), column("BZ", "说明", 120),
                           money("YS", "应收"), money("SS", "实收"), money("YH", "优惠"), money("qk", "欠款"),
                           money("xj", "现金"), money("czk", "储值卡"), money("xyk", "信用卡"),
                           money("djq", "代金券"), column("NR", "交费内容", 200)});
    auto* panelHead = new QHBoxLayout;
    panelHead->addWidget(Label_Qk, 1);
    panelHead->addWidget(closePanel);
    auto* panelLayout = new QVBoxLayout(Panel_Qk);
    panelLayout->addLayout(panelHead);
    panelLayout->addWidget(DBGridEh2);
    Panel_Qk->hide();

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(u"会员卡类型："_s));
    filters->addWidget(AdvComboBox1);
    filters->addWidget(new QLabel(u"会员卡号或姓名："_s));
    filters->addWidget(AdvEdit2, 1);
    filters->addWidget(CheckBox1);
    filters->addWidget(BitBtn_Query1);
    filters->addStretch();
    for (QPushButton* b : {BitBtn1, print, exportButton, quit})
        filters->addWidget(b);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(filters);
    pageLayout->addWidget(DBGridEh1, 2);
    pageLayout->addWidget(Panel_Qk, 1);

    auto* menu = new QMenu(this);
    menu->addAction(u"设置显示列"_s, this, [this] { SeTtitle(DBGridEh1); });
    menu->addAction(u"还    款"_s, this, &TF_Member_Money::repay);
    menu->addAction(u"打    印"_s, this, [this] { PrintGrid(DBGridEh1, u"会员欠款记录"_s); });
    menu->addAction(u"导    出"_s, this, [this] { SaveExcel(DBGridEh1); });
    // The tick of this action is the master state of the debt panel. Menu and close button both
    // change the tick, and its toggled signal then shows or hides the panel.
    N_Qkjl = menu->addAction(u"欠款记录"_s);
    N_Qkjl->setCheckable(true);
    menu->addAction(u"查看交费记录"_s, this, [this] { showMemberJournal(currentId(*CDS_Hyhk)); });
    popUp(DBGridEh1, menu);

    // activated and clicked fire on user action only, so presetting the filters in code starts no
    // query.
    connect(AdvComboBox1, &QComboBox::activated, this, &TF_Member_Money::queryDebts);
    connect(AdvEdit2, &QLineEdit::returnPressed, this, &TF_Member_Money::queryDebts);
    connect(CheckBox1, &QCheckBox::clicked, this, &TF_Member_Money::queryDebts);
    connect(BitBtn_Query1, &QPushButton::clicked, this, &TF_Member_Money::queryDebts);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Money::repay);
    connect(print, &QPushButton::clicked, this, [this] { PrintGrid(DBGridEh1, u"会员欠款记录"_s); });
    connect(exportButton, &QPushButton::clicked, this, [this] { SaveExcel(DBGridEh1); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(N_Qkjl, &QAction::toggled, this, &TF_Member_Money::showDebtPanel);
    // Unticks the action instead of hiding the panel directly; otherwise the menu would still show
    // the tick with the panel gone.
    connect(closePanel, &QPushButton::clicked, this, [this] { N_Qkjl->setChecked(false); });
    // Both signals are needed: one reports a move to another row, the other a replaced set of
    // rows, after which the repay button and panel must also match the new current member.
    connect(CDS_Hyhk.get(), &zd::ClientDataSet::currentChanged, this, &TF_Member_Money::debtMemberMoved);
    connect(CDS_Hyhk.get(), &zd::ClientDataSet::rowsReset, this, &TF_Member_Money::debtMemberMoved);
    // Sets the starting state by hand, with no rows loaded yet: the repay button is disabled. It
    // must come after BitBtn1 and Panel_Qk are created, since the handler uses both.
    debtMemberMoved();
    return page;
}

// Builds the member list with the current member's usable items below it. Unlike the debt panel,
// the lower grid is permanently shown, so it is queried again whenever the current member changes.
QWidget* TF_Member_Money::buildPaymentPage()
{
    // The ids are dropped at the end of this method, as the filter works with the type's name.
    QStringList ids;
    AdvComboBox2 = cardTypes("AdvComboBox2", ids);
    AdvEdit1 = makeControl<QLineEdit>("AdvEdit1");
    AdvEdit1->setPlaceholderText(u"可以输入会员卡号、姓名、名称简码查询"_s);
    BitBtn_Query2 = makeControl<QPushButton>("BitBtn_Query2", u"查询"_s);
    auto* recharge = makeControl<QPushButton>("Button1", u"储值交费"_s);
    auto* refund = makeControl<QPushButton>("Button2", u"储值退费"_s);
    auto* buy = makeControl<QPushButton>("Button3", u"套餐交费"_s);
    auto* refundPackage = makeControl<QPushButton>("Button4", u"套餐退费"_s);
    auto* quit = makeControl<QPushButton>("Button5", u"退出"_s);
    DBGridEh3 = makeControl<zd::DataGrid>("DBGridEh3");
    DBGridEh3->setDataSet(CDS_Hyjf.get());
    DBGridEh3->setColumns({column("Member_ID", "会员卡号", 90, zd::FooterKind::Text),
                           column("Member_Name", "会员姓名", 90, zd::FooterKind::Count),
                           column("Member_Card_Type", "会员卡类型", 90), money("Member_Money", "卡内余额"),
                           money("Member_xfje", "累计消费"), column("Member_Integral", "会员积分", 70),
                           column("Member_Tel", "联系电话", 100), column("Member_EndDate", "到期日期", 90),
                           column("Member_JoinDate", "加入日期", 130), column("Member_bz", "备注", 150)});
    Label_Tc = makeControl<QLabel>("Label_Tc");
    DBGridEh4 = makeControl<zd::DataGrid>("DBGridEh4");
    DBGridEh4->setDataSet(CDS_Tcxx.get());
    DBGridEh4->setColumns({column("S_id", "项目编号", 80), column("s_name", "项目名称", 120),
                           money("s_price", "原价"), column("Package_SYCS", "可用次数或数量", 100),
                           money("Package_dj", "优惠价"), money("zje", "合计"), column("lx", "类型", 50),
                           column("bz", "备注", 150)});

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(u"会员卡类型："_s));
    filters->addWidget(AdvComboBox2);
    filters->addWidget(new QLabel(u"会员卡号或姓名："_s));
    filters->addWidget(AdvEdit1, 1);
    filters->addWidget(BitBtn_Query2);
    filters->addStretch();
    for (QPushButton* b : {recharge, refund, buy, refundPackage, quit})
        filters->addWidget(b);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(filters);
    pageLayout->addWidget(DBGridEh3, 2);
    pageLayout->addWidget(Label_Tc);
    pageLayout->addWidget(DBGridEh4, 1);

    auto* menu = new QMenu(this);
    menu->addAction(u"设置显示列"_s, this, [this] { SeTtitle(DBGridEh3); });
    menu->addAction(u"储值交费"_s, this, &TF_Member_Money::rechargeCard);
    menu->addAction(u"储值退费"_s, this, &TF_Member_Money::refundCard);
    menu->addAction(u"套餐交费"_s, this, &TF_Member_Money::buyPackages);
    menu->addAction(u"套餐退费"_s, this, &TF_Member_Money::refundPackages);
    menu->addAction(u"查看交费记录"_s, this, [this] { showMemberJournal(currentId(*CDS_Hyjf)); });
    popUp(DBGridEh3, menu);

    connect(AdvComboBox2, &QComboBox::activated, this, &TF_Member_Money::queryMembers);
    connect(AdvEdit1, &QLineEdit::returnPressed, this, &TF_Member_Money::queryMembers);
    connect(BitBtn_Query2, &QPushButton::clicked, this, &TF_Member_Money::queryMembers);
    connect(recharge, &QPushButton::clicked, this, &TF_Member_Money::rechargeCard);
    connect(refund, &QPushButton::clicked, this, &TF_Member_Money::refundCard);
    connect(buy, &QPushButton::clicked, this, &TF_Member_Money::buyPackages);
    connect(refundPackage, &QPushButton::clicked, this, &TF_Member_Money::refundPackages);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a member is a shortcut for the package sale.
    connect(DBGridEh3->view(), &QAbstractItemView::doubleClicked, this, &TF_Member_Money::buyPackages);
    connect(CDS_Hyjf.get(), &zd::ClientDataSet::currentChanged, this, &TF_Member_Money::paymentMemberMoved);
    connect(CDS_Hyjf.get(), &zd::ClientDataSet::rowsReset, this, &TF_Member_Money::paymentMemberMoved);
    // Gives the label its text before the first query; label and package dataset must already
    // exist here.
    paymentMemberMoved();
    return page;
}

// Builds the journal page, which has no dependent detail. Its query runs from the search text, the
// payment type, the button or showMemberJournal().
QWidget* TF_Member_Money::buildJournalPage()
{
    DateTimePicker1 = makeControl<QDateEdit>("DateTimePicker1");
    DateTimePicker2 = makeControl<QDateEdit>("DateTimePicker2");
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
        // Both ends start at today, so the first query covers the current day only.
        d->setDate(QDate::currentDate());
    }
    AdvEdit3 = makeControl<QLineEdit>("AdvEdit3");
    AdvComboBox3 = makeControl<QComboBox>("AdvComboBox3");
    // The order is fixed by journalSql(), which turns the index into Fk_zt by subtracting one. A
    // new type has to keep this order in step with the "case" list there.
    AdvComboBox3->addItems({u"所有交费"_s, u"储值卡交费"_s, u"套餐交费"_s, u"消费时交费"_s, u"会员还款"_s,
                            u"储值卡退费"_s, u"套餐退费"_s});
    BitBtn_Query3 = makeControl<QPushButton>("BitBtn_Query3", u"查询"_s);
    // Receives the date fields and the query button as arguments, so it has to be created after
    // them.
    SpeedButton1 = dateRangeButton(this, "SpeedButton1", DateTimePicker1, DateTimePicker2, BitBtn_Query3);
    auto* print = makeControl<QPushButton>("BitBtn5", u"打印"_s);
    auto* exportButton = makeControl<QPushButton>("BitBtn6", u"导出"_s);
    auto* quit = makeControl<QPushButton>("BitBtn7", u"退出"_s);
    DBGridEh5 = makeControl<zd::DataGrid>("DBGridEh5");
    DBGridEh5->setDataSet(CDS_Jfjl.get());
    DBGridEh5->setColumns(
        {column("Date_Time", "交费日期", 130, zd::FooterKind::Text),
         column("Member_ID", "会员卡号", 90, zd::FooterKind::Count), column("Member_Name", "会员姓名", 90),
         column("Member_Tel", "联系电话", 100), column("Fk_nr", "交费类型", 80),
         money("SS", "收款金额", zd::FooterKind::Sum), money("YH", "优惠金额", zd::FooterKind::Sum),
         money("Member_Money", "卡内存入", zd::FooterKind::Sum), money("xj", "现金", zd::FooterKind::Sum),
         money("czk", "储值卡", zd::FooterKind::Sum), money("xyk", "信用卡", zd::FooterKind::Sum),
         money("djq", "代金券", zd::FooterKind::Sum), money("wx", "微信", zd::FooterKind::Sum),
         money("zfb", "支付宝", zd::FooterKind::Sum), column("U_Name", "操作员", 80),
         column("NR", "交费内容", 250)});

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(u"交费日期："_s));
    filters->addWidget(DateTimePicker1);
    filters->addWidget(new QLabel(u"至"_s));
    filters->addWidget(DateTimePicker2);
    filters->addWidget(SpeedButton1);
    filters->addWidget(new QLabel(u"会员卡号或姓名："_s));
    filters->addWidget(AdvEdit3, 1);
    filters->addWidget(new QLabel(u"交费类型："_s));
    filters->addWidget(AdvComboBox3);
    filters->addWidget(BitBtn_Query3);
    filters->addStretch();
    for (QPushButton* b : {print, exportButton, quit})
        filters->addWidget(b);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(filters);
    pageLayout->addWidget(DBGridEh5, 1);

    auto* menu = new QMenu(this);
    menu->addAction(u"设置显示列"_s, this, [this] { SeTtitle(DBGridEh5); });
    menu->addAction(u"打印"_s, this, [this] { PrintGrid(DBGridEh5, u"会员交费记录"_s); });
    menu->addAction(u"导出"_s, this, [this] { SaveExcel(DBGridEh5); });
    popUp(DBGridEh5, menu);

    connect(AdvEdit3, &QLineEdit::returnPressed, this, &TF_Member_Money::queryJournal);
    connect(AdvComboBox3, &QComboBox::activated, this, &TF_Member_Money::queryJournal);
    connect(BitBtn_Query3, &QPushButton::clicked, this, &TF_Member_Money::queryJournal);
    connect(print, &QPushButton::clicked, this, [this] { PrintGrid(DBGridEh5, u"会员交费记录"_s); });
    connect(exportButton, &QPushButton::clicked, this, [this] { SaveExcel(DBGridEh5); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

// Debt is what is due minus what was paid and waived: 500 - 300 - 50 gives qkje 150. The condition
// on Member_ID also supplies the "where" that the optional filters extend with "and". Member_zt is
// not tested here, unlike in memberSql().
QString TF_Member_Money::debtSql() const
{
    QString sql =
        u"select Member_ID,Member_Name,Member_Card_Type,Member_YS,Member_SS,Member_YH,Member_Money,"
        "Member_YS-Member_SS-Member_YH as qkje,Member_Tel,Member_JoinDate,Member_bz,case "
        "Member_Birthday_zt when 0 then '公历'+Member_Birthday when 1 then '农历'+Member_Birthday else '' "
        "end as Member_csrq from Member where Member_ID<>''"_s;
    // Leaves out settled members and those whose difference is negative.
    if (CheckBox1->isChecked())
        sql += u" and Member_YS-Member_SS-Member_YH>0"_s;
    sql += cardTypeFilter(AdvComboBox1);
    if (!AdvEdit2->text().trimmed().isEmpty())
        sql += memberSearch(QString(), AdvEdit2->text().trimmed());
    return sql + u" order by Member_ID"_s;
}

// Lists only members with Member_zt 0. Member_Birthday and Member_Birthday_zt have no column in
// the grid, but packageFacts() reads them from the current row, so they must stay in the select.
QString TF_Member_Money::memberSql() const
{
    QString sql =
        u"select Member_ID,Member_Name,Member_Card_Type,Member_Money,Member_xfje,Member_Integral,Member_Tel,"
        "Member_EndDate,Member_JoinDate,Member_bz,Member_Birthday,Member_Birthday_zt from Member where "
        "Member_zt=0"_s;
    sql += cardTypeFilter(AdvComboBox2);
    if (!AdvEdit1->text().trimmed().isEmpty())
        sql += memberSearch(QString(), AdvEdit1->text().trimmed());
    return sql + u" order by Member_ID"_s;
}

QString TF_Member_Money::journalSql() const
{
    // The first ten characters of Date_Time are compared as text. That works like a date
    // comparison because year, month and day are zero-padded in that order, and both end days are
    // included. A start later than the end finds nothing.
    const auto day = [](const QDateEdit* d) { return QuotedStr(d->date().toString(u"yyyy-MM-dd"_s)); };
    // The left join keeps payments whose member no longer has a row in Member; name and phone are
    // then empty. An Fk_zt outside 0 to 5 is displayed as "其它交费".
    QString sql =
        u"select "
        u"a.Date_Time,a.Member_ID,b.Member_Name,b.Member_Tel,a.SS,a.YH,a.DJ_ID,a.BZ,a.U_Name,a.Chain_Name,"
        "a.NR,a.Fk_zt,case a.Fk_zt when 0 then '储值卡交费' when 1 then '套餐交费' when 2 then '消费时交费' "
        "when 3 "
        "then '会员还款' when 4 then '储值卡退费' when 5 then '套餐退费' else '其它交费' end as "
        "Fk_nr,a.xj,a.czk,"
        "a.xyk,a.djq,a.wx,a.zfb,a.Member_Money from Member_Account_FKJL a left join Member b on "
        "a.Member_ID=b.Member_ID where left(a.Date_Time,10)>="_s +
        day(DateTimePicker1) + u" and left(a.Date_Time,10)<="_s + day(DateTimePicker2);
    // Users other than admin see only the rows that carry the current Chain_ID.
    if (U_Name != u"admin"_s)
        sql += u" and a.Chain_ID="_s + QuotedStr(Chain_ID);
    const QString text = AdvEdit3->text();
    if (!text.trimmed().isEmpty())
        sql += u" and ("_s + containsSql(u"a.Member_ID"_s, text) + u" or "_s +
               containsSql(u"b.Member_Name"_s, text) + u" or "_s +
               containsSql(u"b.Member_Name_Code"_s, text) + u')';
    // Index 0 means no restriction. Choosing "会员还款" at index 4 gives Fk_zt=3, the value the "case"
    // above names the same way.
    if (AdvComboBox3->currentIndex() > 0)
        sql += u" and a.Fk_zt="_s + QString::number(AdvComboBox3->currentIndex() - 1);
    return sql + u" order by a.Date_Time desc,a.id desc"_s;
}

// An empty result means there is no current member, either because nothing was queried yet or
// because nothing was found. The actions test for it before they read fields of the row.
QString TF_Member_Money::currentId(const zd::ClientDataSet& list) const
{
    if (!list.active() || list.isEmpty())
        return {};
    return list.fieldByName(u"Member_ID").asString();
}

// Reads into a temporary dataset first, so a failed query leaves the displayed rows as they were.
// After a successful load it looks for the given member again, which may fail if he no longer
// meets the filter, for instance a settled debtor in the debts-only list.
void TF_Member_Money::reload(zd::ClientDataSet& list, const QString& sql, const QString& memberId)
{
    zd::HourglassGuard hourglass;
    zd::ClientDataSet found;
    if (!Select_SQL(sql, found))
        return;
    list.loadPacket(found.toPacket());
    if (!memberId.isEmpty())
        list.locate(u"Member_ID", memberId);
}

void TF_Member_Money::queryDebts()
{
    // The current number is taken as an argument before reload() replaces the rows, so the
    // selection can be found again afterwards.
    reload(*CDS_Hyhk, debtSql(), currentId(*CDS_Hyhk));
}

void TF_Member_Money::queryMembers()
{
    reload(*CDS_Hyjf, memberSql(), currentId(*CDS_Hyjf));
}

void TF_Member_Money::queryJournal()
{
    // Journal rows are payments, not members, so no row is looked up after the load.
    reload(*CDS_Jfjl, journalSql(), QString());
}

void TF_Member_Money::debtMemberMoved()
{
    const bool owes = CDS_Hyhk->active() && !CDS_Hyhk->isEmpty() &&
                      CDS_Hyhk->fieldByName(u"qkje").asCurrency() > zd::Currency();
    BitBtn1->setEnabled(owes);
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false while
    // the window around it is not on screen.
    if (!Panel_Qk->isHidden())
        loadDebtPanel();
}

void TF_Member_Money::loadDebtPanel()
{
    const QString id = currentId(*CDS_Hyhk);
    Label_Qk->setText(u"会员["_s +
                      (id.isEmpty() ? QString() : CDS_Hyhk->fieldByName(u"Member_Name").asString()) +
                      u"]的欠款记录"_s);
    // Without a member the old rows are cleared, or they would stay under an empty name. A dataset
    // that was never loaded is inactive and is left alone.
    if (id.isEmpty()) {
        if (CDS_Qkjl->active())
            CDS_Qkjl->emptyDataSet();
        return;
    }
    Select_SQL(accountRowsSql(id), *CDS_Qkjl);
}

void TF_Member_Money::showDebtPanel(bool on)
{
    // A direct call brings the tick in line first. That emits toggled and enters this method once
    // more, but tick and argument then agree, so the nesting stops there.
    if (N_Qkjl->isChecked() != on)
        N_Qkjl->setChecked(on);
    Panel_Qk->setVisible(on);
    if (on)
        loadDebtPanel();
}

void TF_Member_Money::repay()
{
    const QString id = currentId(*CDS_Hyhk);
    if (id.isEmpty())
        return;
    const zd::Currency debt = CDS_Hyhk->fieldByName(u"qkje").asCurrency();
    // Tested again although the button is disabled for members without debt, because the menu
    // entry stays enabled and leads here too.
    if (debt <= zd::Currency()) {
        zd::MessageBox::show(u"系统信息"_s, u"该会员没有欠款不能还款！"_s, zd::MessageBox::Icon::Information);
        return;
    }
    zd::ClientDataSet debts;
    DebtFacts facts;
    {
        zd::HourglassGuard hourglass;
        // The debt comes from the list row and is passed as text, such as "150.00元", while
        // Get_knje() is asked for the card balance at this moment.
        facts = {id, CDS_Hyhk->fieldByName(u"Member_Name").asString(),
                 CDS_Hyhk->fieldByName(u"Member_Tel").asString(), debt.format2() + u'元', Get_knje(id)};
        // If the open debts cannot be loaded, the method ends without a dialog. The enclosing
        // block also ends the hourglass before repayMemberDebt() starts waiting for the user.
        if (!loadMemberDebts(id, debts))
            return;
    }
    // Only a completed repayment reloads the list, with the same filters and the same member
    // looked up.
    if (repayMemberDebt(this, facts, debts))
        reload(*CDS_Hyhk, debtSql(), id);
}

void TF_Member_Money::paymentMemberMoved()
{
    const QString id = currentId(*CDS_Hyjf);
    Label_Tc->setText(u"会员["_s +
                      (id.isEmpty() ? QString() : CDS_Hyjf->fieldByName(u"Member_Name").asString()) +
                      u"]可用的服务项目或产品"_s);
    loadPackages();
}

// Called for a change of member and again after a package sale or refund. With no current member
// it empties the grid so that no other member's items remain visible.
void TF_Member_Money::loadPackages()
{
    const QString id = currentId(*CDS_Hyjf);
    if (id.isEmpty()) {
        if (CDS_Tcxx->active())
            CDS_Tcxx->emptyDataSet();
        return;
    }
    Select_SQL(memberItemsSql(id, false), *CDS_Tcxx);
}

namespace {

// The values are positional and must follow the field order of MemberMoneyFacts. The balance is
// asked for through Get_knje() instead of being taken from the list, which may be older. A current
// row is required.
MemberMoneyFacts moneyFacts(const zd::ClientDataSet& m)
{
    const QString id = m.fieldByName(u"Member_ID").asString();
    return {id,
            m.fieldByName(u"Member_Name").asString(),
            m.fieldByName(u"Member_Card_Type").asString(),
            m.fieldByName(u"Member_Tel").asString(),
            m.fieldByName(u"Member_xfje").asCurrency(),
            Get_knje(id)};
}

// The balance is read once and passed both as formatted text and as an amount, so the two cannot
// differ. Birthday and points come from the list row, and the caller must have checked that there
// is one.
PackageMoneyFacts packageFacts(const zd::ClientDataSet& m)
{
    const zd::Currency balance = Get_knje(m.fieldByName(u"Member_ID").asString());
    return {m.fieldByName(u"Member_ID").asString(),
            m.fieldByName(u"Member_Name").asString(),
            m.fieldByName(u"Member_Card_Type").asString(),
            balance.format2(),
            int(m.fieldByName(u"Member_Birthday_zt").asInteger()),
            m.fieldByName(u"Member_Birthday").asString(),
            zd::Currency(m.fieldByName(u"Member_Integral").asInteger()),
            m.fieldByName(u"Member_Tel").asString(),
            balance};
}

} // namespace

void TF_Member_Money::rechargeCard()
{
    const QString id = currentId(*CDS_Hyjf);
    // The leading :: selects the free function; the plain name would find this method itself. The
    // test for an empty id comes first, so moneyFacts() never reads from an empty list.
    if (!id.isEmpty() && ::rechargeCard(this, moneyFacts(*CDS_Hyjf)))
        reload(*CDS_Hyjf, memberSql(), id);
}

void TF_Member_Money::refundCard()
{
    const QString id = currentId(*CDS_Hyjf);
    // Same course as the recharge: the list is reloaded after success, because the card balance it
    // displays has changed.
    if (!id.isEmpty() && ::refundCard(this, moneyFacts(*CDS_Hyjf)))
        reload(*CDS_Hyjf, memberSql(), id);
}

void TF_Member_Money::buyPackages()
{
    // A sale changes the member's items, so only the lower grid is loaded again and the member
    // list keeps its position.
    if (!currentId(*CDS_Hyjf).isEmpty() && buyMemberPackages(this, packageFacts(*CDS_Hyjf)))
        loadPackages();
}

void TF_Member_Money::refundPackages()
{
    const QString id = currentId(*CDS_Hyjf);
    if (id.isEmpty())
        return;
    zd::ClientDataSet packages;
    {
        zd::HourglassGuard hourglass;
        // The refundable packages are fetched before the dialog opens; if that fails nothing is
        // shown. The block limits the hourglass to the loading.
        if (!loadRefundablePackages(id, packages))
            return;
    }
    if (refundMemberPackages(this, packageFacts(*CDS_Hyjf), packages))
        loadPackages();
}

// Puts the number into the journal's search field and leaves dates and payment type as they are,
// so payments outside them do not appear. The search looks for contained text, so 100 also finds
// member 1001.
void TF_Member_Money::showMemberJournal(const QString& memberId)
{
    if (memberId.isEmpty())
        return;
    AdvEdit3->setText(memberId);
    // Called explicitly because setText() does not emit returnPressed, the signal that starts the
    // query when a user types.
    queryJournal();
    PageControl1->setCurrentIndex(2);
}
