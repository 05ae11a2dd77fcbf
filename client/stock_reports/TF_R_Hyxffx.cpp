/*
 * Shows seven analyses of members, services and products as tabs of one window, each with its own
 * filter row, data set and grid. A table describes the pages; buildPage turns an entry into
 * controls, and query() gathers those controls into one input, has the page's function make the
 * statement and loads the result into the grid's data set. The branch ids and the service line
 * choice are held by the window, not by a page. Pages lacking a control leave its pointer null,
 * and the later steps test for that.
 */
#include "client/stock_reports/TF_R_Hyxffx.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/ReportKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRightReportCosts = 8;

using K = reports::ColumnKind;

// In these tables the second item is the field name the column is found by and the third its
// caption, so a field renamed in a statement has to be renamed here too.
const reports::ColumnSpec kInactiveColumns[] = {
    {K::Label, "Member_ID", "会员卡号"},         {K::Count, "Member_Name", "会员姓名"},
    {K::Text, "Member_Card_Type", "会员卡类型"}, {K::Price, "Member_Money", "卡内余额"},
    {K::Price, "Member_xfje", "累计消费"},       {K::Text, "Member_Integral", "会员积分"},
    {K::Text, "Member_Tel", "联系电话", 100},    {K::Text, "date_time", "最后消费时间", 140},
    {K::Text, "Chain_Name", "所属分店"},         {K::Text, "Member_bz", "备注", 150}};
const reports::ColumnSpec kMemberRankingColumns[] = {{K::Label, "Member_ID", "会员卡号"},
                                                     {K::Count, "Member_Name", "会员姓名"},
                                                     {K::Text, "Member_Card_Type", "会员卡类型"},
                                                     {K::Text, "Member_Tel", "联系电话", 100},
                                                     {K::Money, "zje", "消费金额"},
                                                     {K::Quantity, "zcs", "消费次数"},
                                                     {K::Text, "Chain_Name", "所属分店"},
                                                     {K::Text, "Member_Staff", "美容顾问"}};
const reports::ColumnSpec kServiceRankingColumns[] = {{K::Label, "T_ID", "服务编号"},
                                                      {K::Count, "T_Name", "服务名称", 130},
                                                      {K::Quantity, "zsl", "消费次数"},
                                                      {K::Money, "zje", "消费金额"},
                                                      {K::Text, "Chain_Name", "所属分店"}};
// Shows the same fields as the service ranking under other captions; T_ID and T_Name hold the
// product here.
const reports::ColumnSpec kProductRankingColumns[] = {{K::Label, "T_ID", "产品编号"},
                                                      {K::Count, "T_Name", "产品名称", 130},
                                                      {K::Quantity, "zsl", "消费数量"},
                                                      {K::Money, "zje", "消费金额"},
                                                      {K::Text, "Chain_Name", "所属分店"}};
const reports::ColumnSpec kPackageColumns[] = {
    {K::Label, "Member_ID", "会员卡号"},  {K::Count, "Member_Name", "会员姓名"},
    {K::Text, "S_id", "项目编号"},        {K::Text, "S_Name", "项目名称", 130},
    {K::Price, "Package_DJ", "项目单价"}, {K::Quantity, "Package_SYCS", "剩余次数/数量", 90},
    {K::Money, "zje", "总金额"}};
const reports::ColumnSpec kRechargeColumns[] = {{K::Label, "Member_ID", "会员卡号"},
                                                {K::Count, "Member_Name", "会员姓名"},
                                                {K::Text, "Member_Card_Type", "会员卡类型"},
                                                {K::Text, "Member_Tel", "联系电话", 100},
                                                {K::Money, "zje", "充值金额"},
                                                {K::Text, "Chain_Name", "所属分店"},
                                                {K::Text, "Member_Staff", "美容顾问"}};
// The constructor finds "cb" and "lr" by these names to hide them, so renaming either here alone
// would break the hiding.
const reports::ColumnSpec kProductSalesColumns[] = {{K::Label, "Date_Time", "日期", 140},
                                                    {K::Count, "p_id", "产品编号"},
                                                    {K::Text, "p_name", "产品名称", 130},
                                                    {K::Text, "NoteName", "所属类别"},
                                                    {K::Text, "p_Unit", "单位", 50},
                                                    {K::Price, "dj", "单价"},
                                                    {K::Quantity, "sl", "数量"},
                                                    {K::Money, "zje", "总金额"},
                                                    {K::Money, "cb", "成本"},
                                                    {K::Money, "lr", "利润"}};

// What a page's statement reads: its filter row and the window's state.
struct AnalysisInput
{
    // On pages without dates and branch those members keep their defaults; only the search text is
    // filled for every page.
    AnalysisFilter filter;
    QDate today;
    int days = 0;
    // Filled on the package page only; elsewhere it stays empty.
    QString item;
    ServiceLines lines = ServiceLines::All;
};

// One page: its caption, the label of its search box, whether it has the dates and the branch,
// whether the search box takes members, its columns (with their footers) and its statement.
struct AnalysisPage
{
    const char* caption;
    const char* searchLabel;
    // One flag for three controls: a page with dates also gets the branch list, and filterOf
    // relies on the two dates existing together.
    bool dated;
    bool memberSearch;
    std::span<const reports::ColumnSpec> columns;
    // A plain function pointer, so the lambdas below can't capture; whatever a statement needs has
    // to travel in AnalysisInput.
    QString (*sql)(const AnalysisInput&);
};

// The order must follow the Page enumeration, because a page number indexes this table, the pages
// array and the tabs alike. Swapping two entries would give a tab the wrong columns and statement.
const AnalysisPage kAnalysisPages[] = {
    {"会员最近消费", "会员卡号：", false, true, kInactiveColumns,
     [](const AnalysisInput& in) { return inactiveMembersSql(in.today, in.days, in.filter.search); }},
    {"会员消费排行", "会员卡号：", true, true, kMemberRankingColumns,
     [](const AnalysisInput& in) { return memberRankingSql(in.filter); }},
    {"服务消费排行", "服务名称：", true, false, kServiceRankingColumns,
     [](const AnalysisInput& in) { return serviceRankingSql(in.filter, in.lines); }},
    {"产品消费排行", "产品名称：", true, false, kProductRankingColumns,
     [](const AnalysisInput& in) { return productRankingSql(in.filter); }},
    {"会员套餐剩余统计", "会员卡号：", false, true, kPackageColumns,
     [](const AnalysisInput& in) { return packageRemainderSql(in.filter.search, in.item); }},
    {"会员充值排行", "会员卡号：", true, true, kRechargeColumns,
     [](const AnalysisInput& in) { return rechargeRankingSql(in.filter); }},
    {"产品消费明细", "查询条件：", true, false, kProductSalesColumns,
     [](const AnalysisInput& in) { return productSalesSql(in.filter); }},
};
// Catches an entry added or dropped without its page number; it compares the counts only, not the
// order.
static_assert(std::size(kAnalysisPages) == TF_R_Hyxffx::PageCount);

} // namespace

TF_R_Hyxffx::TF_R_Hyxffx(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1"))
{
    setObjectName(u"F_R_Hyxffx"_s);
    setWindowTitle(u"会员消费分析"_s);
    QStringList branchNames;
    // The pages are built before the layout is restored, since the grids must exist by then.
    // buildPage also sets the caption, yet the tab takes its text from pages[p] only as an
    // argument beside that call; the order of the two is not fixed by the language.
    for (int p = 0; p < PageCount; ++p)
        PageControl1->addTab(buildPage(Page(p)), pages[p].caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(PageControl1, 1);
    resize(1100, 640);
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);

    // The branch lists are loaded once and copied into each page's drop-down.
    bool first = true;
    for (ReportPage& p : pages) {
        // Pages without dates have no branch list and are passed over; the first one served is the
        // member ranking.
        if (!p.branch)
            continue;
        if (first) {
            // Fills the first list together with m_chainIds. The other lists copy its names in the
            // same order, so one id list fits the chosen index of each of them.
            reports::fillBranchBox(p.branch, m_chainIds);
            first = false;
            for (int i = 0; i < p.branch->count(); ++i)
                branchNames << p.branch->itemText(i);
        } else {
            p.branch->addItems(branchNames);
            p.branch->setCurrentIndex(0);
        }
    }
    // Cost and profit only with Report 8, whatever the saved layout says.
    if (!HasRight(Rights::Report, kRightReportCosts)) {
        // Has to come after restoreWindow, which could otherwise bring the two columns back from a
        // saved layout.
        zd::DataGrid* sales = pages[ProductSalesPage].grid;
        for (const QString& field : {u"cb"_s, u"lr"_s})
            sales->setColumnVisible(sales->findColumn(field), false);
    }
    // Opens on the first tab after the restoring is done.
    PageControl1->setCurrentIndex(InactivePage);
}

QWidget* TF_R_Hyxffx::buildPage(Page page)
{
    const AnalysisPage& spec = kAnalysisPages[page];
    // Refers to the element in the window's own array, which is why the lambdas below may hold it
    // by reference after this method returns.
    ReportPage& p = pages[page];
    const QString suffix = QString::number(page + 1);
    // Appends the page number counted from one, so the first grid is "DBGridEh1" and the last
    // "DBGridEh7". The byte array is a temporary: its constData() is good only within the
    // statement that calls named().
    const auto named = [&suffix](const char* base) { return (QLatin1String(base) + suffix).toLatin1(); };
    p.caption = QString::fromUtf8(spec.caption);
    p.print = reports::toolButton(named("ToolButtonPrint").constData(), u"打印"_s, u"快捷键是：F5"_s);
    p.exportButton = reports::toolButton(named("ToolButtonExport").constData(), u"导出"_s, u"快捷键是：F6"_s);
    p.quit = reports::toolButton(named("ToolButtonQuit").constData(), u"退出"_s, u"快捷键是：Esc"_s);
    p.query = reports::toolButton(named("BitBtnQuery").constData(), u"查询"_s, {});
    p.grid = makeControl<zd::DataGrid>(named("DBGridEh").constData());
    // Parented to the window, which deletes it; each page has its own set, so changing tabs keeps
    // the rows already loaded.
    p.cds = new zd::ClientDataSet(this);
    p.cds->setObjectName(QString::fromLatin1(named("CDS")));
    p.grid->setDataSet(p.cds);
    p.grid->setColumns(reports::gridColumns(spec.columns));

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {p.print, p.exportButton, p.quit})
        tools->addWidget(b);
    tools->addStretch();
    auto* filterRow = new QHBoxLayout;
    if (page == InactivePage) {
        p.days = makeControl<QLineEdit>(named("EditDays").constData(), u"7"_s);
        // Limits typing to whole numbers from 0 to 36500. An emptied box is still possible, and
        // pageSql then reads it as 0 days.
        p.days->setValidator(new QIntValidator(0, 36500, p.days));
        p.days->setMaximumWidth(60);
        filterRow->addWidget(new QLabel(u"最后消费日期超过 "_s));
        filterRow->addWidget(p.days);
        filterRow->addWidget(new QLabel(u"天的会员"_s));
    }
    if (spec.dated) {
        p.from = makeControl<QDateEdit>(named("DateFrom").constData(), zd::Clock::now().date());
        p.to = makeControl<QDateEdit>(named("DateTo").constData(), zd::Clock::now().date());
        for (QDateEdit* d : {p.from, p.to}) {
            d->setDisplayFormat(u"yyyy-MM-dd"_s);
            d->setCalendarPopup(true);
        }
        p.range = makeControl<QToolButton>(named("SpeedButton").constData());
        // Takes the query button as well, so p.query has to be created before this point.
        setDateRangeButton(p.range, p.from, p.to, p.query);
        filterRow->addWidget(new QLabel(u"查询日期："_s));
        filterRow->addWidget(p.from);
        filterRow->addWidget(new QLabel(u"至"_s));
        filterRow->addWidget(p.to);
        filterRow->addWidget(p.range);
        p.branch = makeControl<QComboBox>(named("ComboBranch").constData());
        filterRow->addWidget(new QLabel(u"分店名称："_s));
        filterRow->addWidget(p.branch);
        // activated fires on a user's choice only; the constructor's filling of the list and its
        // setCurrentIndex start no query.
        connect(p.branch, &QComboBox::activated, this, [this, page] { query(page); });
    }
    p.search = makeControl<QLineEdit>(named("EditSearch").constData());
    filterRow->addWidget(new QLabel(QString::fromUtf8(spec.searchLabel)));
    filterRow->addWidget(p.search);
    if (spec.memberSearch)
        p.search->setToolTip(u"可以输入会员卡号、会员姓名、姓名简码查询"_s);
    if (page == PackagePage) {
        // The fixed 5 agrees with the suffix of this page, whose index is 4.
        p.item = makeControl<QLineEdit>("EditItem5");
        p.item->setToolTip(u"可以输入项目编号、项目名称、名称简码查询"_s);
        filterRow->addWidget(new QLabel(u"项目编号："_s));
        filterRow->addWidget(p.item);
    }
    filterRow->addWidget(p.query);
    filterRow->addStretch();
    // Enter in the days box only moves on to the search box; the query starts from there.
    if (p.days)
        onEnter({p.days}, [&p] { p.search->setFocus(); });
    // On the package page both text boxes are handed over, on the others just the search box.
    onEnter(p.item ? QList<QWidget*>{p.search, p.item} : QList<QWidget*>{p.search},
            [this, page] { query(page); });
    connect(p.query, &QPushButton::clicked, this, [this, page] { query(page); });
    connect(p.print, &QPushButton::clicked, this, [&p] { PrintGrid(p.grid, p.caption); });
    connect(p.exportButton, &QPushButton::clicked, this, [&p] { SaveExcel(p.grid); });
    // reject ends in done(), so leaving by this button saves the layout too.
    connect(p.quit, &QPushButton::clicked, this, &QDialog::reject);

    QMenu* menu = reports::attachGridMenu(p.grid, [&p] { return p.caption; });
    // The two extra menu items narrow the service ranking to package or single lines and run it at
    // once, with the filters as they stand.
    if (page == ServiceRankingPage) {
        menu->addAction(u"显示套餐消费"_s, this, [this] { queryServices(ServiceLines::Package); });
        menu->addAction(u"显示单次消费"_s, this, [this] { queryServices(ServiceLines::Single); });
    }

    // Made without a parent; the tab control takes ownership when the constructor adds it.
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(tools);
    layout->addLayout(filterRow);
    layout->addWidget(p.grid, 1);
    return widget;
}

AnalysisFilter TF_R_Hyxffx::filterOf(Page page) const
{
    const ReportPage& p = pages[page];
    AnalysisFilter f;
    // Both dates are created in one step, so testing the first covers the second.
    if (p.from) {
        f.from = p.from->date();
        f.to = p.to->date();
    }
    if (p.branch)
        f.branchId = reports::chosenBranch(p.branch, m_chainIds);
    // Read without a test, as buildPage gives every page a search box.
    f.search = p.search->text();
    return f;
}

QString TF_R_Hyxffx::pageSql(Page page) const
{
    const ReportPage& p = pages[page];
    AnalysisInput in;
    in.filter = filterOf(page);
    // Taken anew for each statement, so a window left open past midnight counts the inactive days
    // from the new date.
    in.today = zd::Clock::now().date();
    if (p.days)
        in.days = p.days->text().toInt();
    if (p.item)
        in.item = p.item->text();
    // Passed for every page, though only the service ranking's function reads it.
    in.lines = m_serviceLines;
    return kAnalysisPages[page].sql(in);
}

void TF_R_Hyxffx::query(Page page)
{
    // Must come before pageSql, which reads m_serviceLines: an ordinary query shows all service
    // lines again after a menu choice had narrowed them.
    if (page == ServiceRankingPage)
        m_serviceLines = ServiceLines::All;
    zd::HourglassGuard hourglass;
    Select_SQL(pageSql(page), *pages[page].cds);
}

void TF_R_Hyxffx::queryServices(ServiceLines lines)
{
    // Doesn't go through query(), which would set the choice back to all lines before the
    // statement is made.
    m_serviceLines = lines;
    zd::HourglassGuard hourglass;
    Select_SQL(pageSql(ServiceRankingPage), *pages[ServiceRankingPage].cds);
}

TF_R_Hyxffx::Page TF_R_Hyxffx::frontPage() const
{
    // With no tab current the index is -1 and becomes 0; the upper end is 6 for the seven pages.
    // The result can therefore index the pages array directly.
    return Page(qBound(0, PageControl1->currentIndex(), PageCount - 1));
}

void TF_R_Hyxffx::keyPressEvent(QKeyEvent* event)
{
    ReportPage& p = pages[frontPage()];
    // F5 and F6 do what the print and export buttons of the front tab do, and return so that the
    // dialog doesn't handle the key again.
    if (event->key() == Qt::Key_F5) {
        PrintGrid(p.grid, p.caption);
        return;
    }
    if (event->key() == Qt::Key_F6) {
        SaveExcel(p.grid);
        return;
    }
    // Other keys keep the dialog's own handling, among them Esc, which rejects.
    QDialog::keyPressEvent(event);
}

void TF_R_Hyxffx::done(int result)
{
    // Accepting, rejecting and closing a shown dialog lead through here, so the layout is saved in
    // one place, while the window is still as the user left it.
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
