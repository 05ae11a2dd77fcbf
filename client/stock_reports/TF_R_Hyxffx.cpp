#include "client/stock_reports/TF_R_Hyxffx.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/MemberReportKit.h"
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

const char* const kHyxffxCaptions[] = {"会员最近消费",     "会员消费排行", "服务消费排行", "产品消费排行",
                                       "会员套餐剩余统计", "会员充值排行", "产品消费明细"};

QList<zd::GridColumn> hyxffxColumns(TF_R_Hyxffx::Page page)
{
    switch (page) {
    case TF_R_Hyxffx::InactivePage:
        return {member_reports::labelColumn(u"Member_ID"_s, u"会员卡号"_s),
                member_reports::countColumn(u"Member_Name"_s, u"会员姓名"_s),
                member_reports::textColumn(u"Member_Card_Type"_s, u"会员卡类型"_s),
                member_reports::priceColumn(u"Member_Money"_s, u"卡内余额"_s),
                member_reports::priceColumn(u"Member_xfje"_s, u"累计消费"_s),
                member_reports::textColumn(u"Member_Integral"_s, u"会员积分"_s),
                member_reports::textColumn(u"Member_Tel"_s, u"联系电话"_s, 100),
                member_reports::textColumn(u"date_time"_s, u"最后消费时间"_s, 140),
                member_reports::textColumn(u"Chain_Name"_s, u"所属分店"_s),
                member_reports::textColumn(u"Member_bz"_s, u"备注"_s, 150)};
    case TF_R_Hyxffx::MemberRankingPage:
        return {member_reports::labelColumn(u"Member_ID"_s, u"会员卡号"_s),
                member_reports::countColumn(u"Member_Name"_s, u"会员姓名"_s),
                member_reports::textColumn(u"Member_Card_Type"_s, u"会员卡类型"_s),
                member_reports::textColumn(u"Member_Tel"_s, u"联系电话"_s, 100),
                member_reports::moneyColumn(u"zje"_s, u"消费金额"_s),
                member_reports::quantityColumn(u"zcs"_s, u"消费次数"_s),
                member_reports::textColumn(u"Chain_Name"_s, u"所属分店"_s),
                member_reports::textColumn(u"Member_Staff"_s, u"美容顾问"_s)};
    case TF_R_Hyxffx::ServiceRankingPage:
        return {member_reports::labelColumn(u"T_ID"_s, u"服务编号"_s),
                member_reports::countColumn(u"T_Name"_s, u"服务名称"_s, 130),
                member_reports::quantityColumn(u"zsl"_s, u"消费次数"_s),
                member_reports::moneyColumn(u"zje"_s, u"消费金额"_s),
                member_reports::textColumn(u"Chain_Name"_s, u"所属分店"_s)};
    case TF_R_Hyxffx::ProductRankingPage:
        return {member_reports::labelColumn(u"T_ID"_s, u"产品编号"_s),
                member_reports::countColumn(u"T_Name"_s, u"产品名称"_s, 130),
                member_reports::quantityColumn(u"zsl"_s, u"消费数量"_s),
                member_reports::moneyColumn(u"zje"_s, u"消费金额"_s),
                member_reports::textColumn(u"Chain_Name"_s, u"所属分店"_s)};
    case TF_R_Hyxffx::PackagePage:
        return {member_reports::labelColumn(u"Member_ID"_s, u"会员卡号"_s),
                member_reports::countColumn(u"Member_Name"_s, u"会员姓名"_s),
                member_reports::textColumn(u"S_id"_s, u"项目编号"_s),
                member_reports::textColumn(u"S_Name"_s, u"项目名称"_s, 130),
                member_reports::priceColumn(u"Package_DJ"_s, u"项目单价"_s),
                member_reports::quantityColumn(u"Package_SYCS"_s, u"剩余次数/数量"_s, 90),
                member_reports::moneyColumn(u"zje"_s, u"总金额"_s)};
    case TF_R_Hyxffx::RechargePage:
        return {member_reports::labelColumn(u"Member_ID"_s, u"会员卡号"_s),
                member_reports::countColumn(u"Member_Name"_s, u"会员姓名"_s),
                member_reports::textColumn(u"Member_Card_Type"_s, u"会员卡类型"_s),
                member_reports::textColumn(u"Member_Tel"_s, u"联系电话"_s, 100),
                member_reports::moneyColumn(u"zje"_s, u"充值金额"_s),
                member_reports::textColumn(u"Chain_Name"_s, u"所属分店"_s),
                member_reports::textColumn(u"Member_Staff"_s, u"美容顾问"_s)};
    case TF_R_Hyxffx::ProductSalesPage:
        return {member_reports::labelColumn(u"Date_Time"_s, u"日期"_s, 140),
                member_reports::countColumn(u"p_id"_s, u"产品编号"_s),
                member_reports::textColumn(u"p_name"_s, u"产品名称"_s, 130),
                member_reports::textColumn(u"NoteName"_s, u"所属类别"_s),
                member_reports::textColumn(u"p_Unit"_s, u"单位"_s, 50),
                member_reports::priceColumn(u"dj"_s, u"单价"_s),
                member_reports::quantityColumn(u"sl"_s, u"数量"_s),
                member_reports::moneyColumn(u"zje"_s, u"总金额"_s),
                member_reports::moneyColumn(u"cb"_s, u"成本"_s),
                member_reports::moneyColumn(u"lr"_s, u"利润"_s)};
    case TF_R_Hyxffx::PageCount:
        break;
    }
    return {};
}

const char* hyxffxSearchLabel(TF_R_Hyxffx::Page page)
{
    switch (page) {
    case TF_R_Hyxffx::ServiceRankingPage:
        return "服务名称：";
    case TF_R_Hyxffx::ProductRankingPage:
        return "产品名称：";
    case TF_R_Hyxffx::ProductSalesPage:
        return "查询条件：";
    default:
        return "会员卡号：";
    }
}

} // namespace

TF_R_Hyxffx::TF_R_Hyxffx(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1"))
{
    setObjectName(u"TF_R_Hyxffx"_s);
    setWindowTitle(u"会员消费分析"_s);
    QStringList branchNames;
    for (int p = 0; p < PageCount; ++p) {
        const auto page = Page(p);
        const bool dates = page != InactivePage && page != PackagePage;
        PageControl1->addTab(buildPage(page, dates, dates), pages[p].caption);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(PageControl1, 1);
    resize(1100, 640);
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);

    // The branch lists are loaded once and copied into each page's drop-down.
    bool first = true;
    for (ReportPage& p : pages) {
        if (!p.branch)
            continue;
        if (first) {
            member_reports::fillBranchBox(p.branch, m_chainIds);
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
        zd::DataGrid* sales = pages[ProductSalesPage].grid;
        for (const QString& field : {u"cb"_s, u"lr"_s})
            sales->setColumnVisible(sales->findColumn(field), false);
    }
    PageControl1->setCurrentIndex(InactivePage);
}

QWidget* TF_R_Hyxffx::buildPage(Page page, bool withDates, bool withBranch)
{
    ReportPage& p = pages[page];
    const QString suffix = QString::number(page + 1);
    const auto named = [&suffix](const char* base) { return (QLatin1String(base) + suffix).toLatin1(); };
    p.caption = QString::fromUtf8(kHyxffxCaptions[page]);
    p.print = member_reports::toolButton(named("ToolButtonPrint").constData(), u"打印"_s, u"快捷键是：F5"_s);
    p.exportButton =
        member_reports::toolButton(named("ToolButtonExport").constData(), u"导出"_s, u"快捷键是：F6"_s);
    p.quit = member_reports::toolButton(named("ToolButtonQuit").constData(), u"退出"_s, u"快捷键是：Esc"_s);
    p.query = member_reports::toolButton(named("BitBtnQuery").constData(), u"查询"_s, {});
    p.grid = makeControl<zd::DataGrid>(named("DBGridEh").constData());
    p.cds = new zd::ClientDataSet(this);
    p.cds->setObjectName(QString::fromLatin1(named("CDS")));
    p.grid->setDataSet(p.cds);
    p.grid->setColumns(hyxffxColumns(page));

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {p.print, p.exportButton, p.quit})
        tools->addWidget(b);
    tools->addStretch();
    auto* filterRow = new QHBoxLayout;
    if (page == InactivePage) {
        p.days = makeControl<QLineEdit>(named("EditDays").constData(), u"7"_s);
        p.days->setValidator(new QIntValidator(0, 36500, p.days));
        p.days->setMaximumWidth(60);
        filterRow->addWidget(new QLabel(u"最后消费日期超过 "_s));
        filterRow->addWidget(p.days);
        filterRow->addWidget(new QLabel(u"天的会员"_s));
    }
    if (withDates) {
        p.from = makeControl<QDateEdit>(named("DateFrom").constData(), zd::Clock::now().date());
        p.to = makeControl<QDateEdit>(named("DateTo").constData(), zd::Clock::now().date());
        for (QDateEdit* d : {p.from, p.to}) {
            d->setDisplayFormat(u"yyyy-MM-dd"_s);
            d->setCalendarPopup(true);
        }
        p.range = makeControl<QToolButton>(named("SpeedButton").constData());
        setDateRangeButton(p.range, p.from, p.to, p.query);
        filterRow->addWidget(new QLabel(u"查询日期："_s));
        filterRow->addWidget(p.from);
        filterRow->addWidget(new QLabel(u"至"_s));
        filterRow->addWidget(p.to);
        filterRow->addWidget(p.range);
    }
    if (withBranch) {
        p.branch = makeControl<QComboBox>(named("ComboBranch").constData());
        filterRow->addWidget(new QLabel(u"分店名称："_s));
        filterRow->addWidget(p.branch);
        connect(p.branch, &QComboBox::activated, this, [this, page] { query(page); });
    }
    p.search = makeControl<QLineEdit>(named("EditSearch").constData());
    filterRow->addWidget(new QLabel(QString::fromUtf8(hyxffxSearchLabel(page))));
    filterRow->addWidget(p.search);
    if (page == InactivePage || page == MemberRankingPage || page == PackagePage || page == RechargePage)
        p.search->setToolTip(u"可以输入会员卡号、会员姓名、姓名简码查询"_s);
    if (page == PackagePage) {
        p.item = makeControl<QLineEdit>("EditItem5");
        p.item->setToolTip(u"可以输入项目编号、项目名称、名称简码查询"_s);
        filterRow->addWidget(new QLabel(u"项目编号："_s));
        filterRow->addWidget(p.item);
        connect(p.item, &QLineEdit::returnPressed, this, [this, page] { query(page); });
    }
    filterRow->addWidget(p.query);
    filterRow->addStretch();
    if (p.days)
        connect(p.days, &QLineEdit::returnPressed, p.search, [&p] { p.search->setFocus(); });
    connect(p.search, &QLineEdit::returnPressed, this, [this, page] { query(page); });
    connect(p.query, &QPushButton::clicked, this, [this, page] { query(page); });
    connect(p.print, &QPushButton::clicked, this, [&p] { PrintGrid(p.grid, p.caption); });
    connect(p.exportButton, &QPushButton::clicked, this, [&p] { SaveExcel(p.grid); });
    connect(p.quit, &QPushButton::clicked, this, &QDialog::reject);

    QMenu* menu = member_reports::attachGridMenu(p.grid, [&p] { return p.caption; });
    if (page == ServiceRankingPage) {
        menu->addAction(u"显示套餐消费"_s, this, [this] { queryServices(ServiceLines::Package); });
        menu->addAction(u"显示单次消费"_s, this, [this] { queryServices(ServiceLines::Single); });
    }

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
    if (p.from) {
        f.from = p.from->date();
        f.to = p.to->date();
    }
    if (p.branch)
        f.branchId = member_reports::chosenBranch(p.branch, m_chainIds);
    f.search = p.search->text();
    return f;
}

QString TF_R_Hyxffx::pageSql(Page page) const
{
    const AnalysisFilter f = filterOf(page);
    switch (page) {
    case InactivePage:
        return inactiveMembersSql(zd::Clock::now().date(), pages[page].days->text().toInt(), f.search);
    case MemberRankingPage:
        return memberRankingSql(f);
    case ServiceRankingPage:
        return serviceRankingSql(f, m_serviceLines);
    case ProductRankingPage:
        return productRankingSql(f);
    case PackagePage:
        return packageRemainderSql(f.search, pages[page].item->text());
    case RechargePage:
        return rechargeRankingSql(f);
    case ProductSalesPage:
        return productSalesSql(f);
    case PageCount:
        break;
    }
    return {};
}

void TF_R_Hyxffx::query(Page page)
{
    if (page == ServiceRankingPage)
        m_serviceLines = ServiceLines::All;
    zd::HourglassGuard hourglass;
    Select_SQL(pageSql(page), *pages[page].cds);
}

void TF_R_Hyxffx::queryServices(ServiceLines lines)
{
    m_serviceLines = lines;
    zd::HourglassGuard hourglass;
    Select_SQL(pageSql(ServiceRankingPage), *pages[ServiceRankingPage].cds);
}

TF_R_Hyxffx::Page TF_R_Hyxffx::frontPage() const
{
    return Page(qBound(0, PageControl1->currentIndex(), PageCount - 1));
}

void TF_R_Hyxffx::keyPressEvent(QKeyEvent* event)
{
    ReportPage& p = pages[frontPage()];
    if (event->key() == Qt::Key_F5) {
        PrintGrid(p.grid, p.caption);
        return;
    }
    if (event->key() == Qt::Key_F6) {
        SaveExcel(p.grid);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_R_Hyxffx::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
