#include "client/stock_reports/TF_R_Hyxftj.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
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

enum HyxftjPage
{
    kSummaryPage,
    kLinesPage,
    kDebtsPage
};

QList<zd::GridColumn> billLineColumns()
{
    return {member_reports::labelColumn(u"T_ID"_s, u"项目编号"_s),
            member_reports::countColumn(u"T_Name"_s, u"项目名称"_s, 130),
            member_reports::textColumn(u"lx"_s, u"消费类型"_s),
            member_reports::priceColumn(u"dj"_s, u"单价"_s),
            member_reports::quantityColumn(u"sl"_s, u"消费数量/次数"_s, 90),
            member_reports::moneyColumn(u"zje"_s, u"合计"_s),
            member_reports::textColumn(u"tcyg"_s, u"提成员工"_s, 160)};
}

// A page of a master grid with the lines of its current bill under it.
QWidget* masterDetailPage(zd::DataGrid* master, zd::DataGrid* detail)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(master, 3);
    layout->addWidget(new QLabel(u"  消费明细记录"_s));
    layout->addWidget(detail, 2);
    return page;
}

} // namespace

TF_R_Hyxftj::TF_R_Hyxftj(QWidget* parent)
    : QDialog(parent), ToolButton1(member_reports::toolButton("ToolButton1", u"打印"_s, u"快捷键是：F5"_s)),
      ToolButton2(member_reports::toolButton("ToolButton2", u"导出"_s, u"快捷键是：F6"_s)),
      ToolButton3(member_reports::toolButton("ToolButton3", u"退出"_s, u"快捷键是：Esc"_s)),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1", zd::Clock::now().date())),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2", zd::Clock::now().date())),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1")),
      BitBtn1(member_reports::toolButton("BitBtn1", u"查询"_s, {})),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), Edit1(makeControl<QLineEdit>("Edit1")),
      ComboBox2(makeControl<QComboBox>("ComboBox2")), PageControl1(makeControl<QTabWidget>("PageControl1")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Hz(new zd::ClientDataSet(this)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_HzMx(new zd::ClientDataSet(this)),
      DBGridEh3(makeControl<zd::DataGrid>("DBGridEh3")), CDS_Mx(new zd::ClientDataSet(this)),
      DBGridEh4(makeControl<zd::DataGrid>("DBGridEh4")), CDS_Qk(new zd::ClientDataSet(this)),
      DBGridEh5(makeControl<zd::DataGrid>("DBGridEh5")), CDS_QkMx(new zd::ClientDataSet(this)),
      m_pauseHz(new zd::ClockTimer(this)), m_pauseQk(new zd::ClockTimer(this))
{
    setObjectName(u"TF_R_Hyxftj"_s);
    setWindowTitle(u"会员消费统计"_s);
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
    }
    setDateRangeButton(SpeedButton1, DateTimePicker1, DateTimePicker2, BitBtn1);
    Edit1->setToolTip(u"可以输入会员卡号、会员姓名、姓名简码查询"_s);

    DBGridEh1->setDataSet(CDS_Hz);
    DBGridEh1->setColumns(
        {member_reports::labelColumn(u"Member_ID"_s, u"会员卡号"_s),
         member_reports::countColumn(u"M_Name"_s, u"会员姓名"_s),
         member_reports::textColumn(u"Member_Card_Type"_s, u"会员类型"_s),
         member_reports::textColumn(u"Date_Time"_s, u"消费日期"_s, 140),
         member_reports::moneyColumn(u"YS"_s, u"消费金额"_s),
         member_reports::moneyColumn(u"SS"_s, u"实收金额"_s),
         member_reports::moneyColumn(u"YH"_s, u"优惠金额"_s), member_reports::moneyColumn(u"XJ"_s, u"现金"_s),
         member_reports::moneyColumn(u"CZK"_s, u"储值卡"_s),
         member_reports::moneyColumn(u"XYK"_s, u"信用卡"_s),
         member_reports::moneyColumn(u"DJQ"_s, u"代金券"_s), member_reports::moneyColumn(u"wx"_s, u"微信"_s),
         member_reports::moneyColumn(u"zfb"_s, u"支付宝"_s),
         member_reports::quantityColumn(u"Consumption_Integral"_s, u"本次积分"_s),
         member_reports::moneyColumn(u"qk"_s, u"挂账金额"_s),
         member_reports::textColumn(u"tel"_s, u"联系电话"_s, 100),
         member_reports::textColumn(u"U_Name"_s, u"操作员"_s),
         member_reports::textColumn(u"Chain_Name"_s, u"消费分店"_s),
         member_reports::textColumn(u"NR"_s, u"备注"_s, 150)});
    DBGridEh3->setDataSet(CDS_Mx);
    DBGridEh3->setColumns({member_reports::labelColumn(u"Member_ID"_s, u"会员卡号"_s),
                           member_reports::countColumn(u"Member_Name"_s, u"会员名称"_s),
                           member_reports::textColumn(u"Member_Card_Type"_s, u"会员类型"_s),
                           member_reports::textColumn(u"Date_Time"_s, u"消费时间"_s, 140),
                           member_reports::textColumn(u"T_ID"_s, u"项目编号"_s),
                           member_reports::textColumn(u"T_Name"_s, u"项目名称"_s, 130),
                           member_reports::textColumn(u"lx"_s, u"消费类型"_s),
                           member_reports::priceColumn(u"dj"_s, u"单价"_s),
                           member_reports::quantityColumn(u"sl"_s, u"消费数量/次数"_s, 90),
                           member_reports::moneyColumn(u"zje"_s, u"合计"_s),
                           member_reports::textColumn(u"Chain_Name"_s, u"消费分店"_s),
                           member_reports::textColumn(u"tcyg"_s, u"提成员工"_s, 160)});
    DBGridEh4->setDataSet(CDS_Qk);
    DBGridEh4->setColumns({member_reports::labelColumn(u"Member_ID"_s, u"会员卡号"_s),
                           member_reports::countColumn(u"Member_Name"_s, u"会员姓名"_s),
                           member_reports::textColumn(u"Date_Time"_s, u"消费日期"_s, 140),
                           member_reports::moneyColumn(u"YS"_s, u"消费金额"_s),
                           member_reports::moneyColumn(u"YH"_s, u"优惠金额"_s),
                           member_reports::quantityColumn(u"Consumption_Integral"_s, u"本次积分"_s),
                           member_reports::moneyColumn(u"qk"_s, u"挂账金额"_s),
                           member_reports::textColumn(u"Member_Tel"_s, u"联系电话"_s, 100),
                           member_reports::textColumn(u"U_Name"_s, u"操作员"_s),
                           member_reports::textColumn(u"Chain_Name"_s, u"消费分店"_s),
                           member_reports::textColumn(u"NR"_s, u"备注"_s, 150)});
    DBGridEh2->setDataSet(CDS_HzMx);
    DBGridEh2->setColumns(billLineColumns());
    DBGridEh5->setDataSet(CDS_QkMx);
    DBGridEh5->setColumns(billLineColumns());

    PageControl1->addTab(masterDetailPage(DBGridEh1, DBGridEh2), u"消费汇总表"_s);
    PageControl1->addTab(DBGridEh3, u"消费明细"_s);
    PageControl1->addTab(masterDetailPage(DBGridEh4, DBGridEh5), u"会员挂账统计"_s);
    const std::function<QString()> caption = [this] {
        return PageControl1->tabText(PageControl1->currentIndex());
    };
    for (zd::DataGrid* g : {DBGridEh1, DBGridEh2, DBGridEh3, DBGridEh4, DBGridEh5})
        member_reports::attachGridMenu(g, caption);

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {ToolButton1, ToolButton2, ToolButton3})
        tools->addWidget(b);
    tools->addStretch();
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(u"查询日期："_s));
    filterRow->addWidget(DateTimePicker1);
    filterRow->addWidget(new QLabel(u"至"_s));
    filterRow->addWidget(DateTimePicker2);
    filterRow->addWidget(SpeedButton1);
    filterRow->addWidget(BitBtn1);
    filterRow->addWidget(new QLabel(u"分店名称："_s));
    filterRow->addWidget(ComboBox1);
    filterRow->addWidget(new QLabel(u"会员卡号："_s));
    filterRow->addWidget(Edit1);
    filterRow->addWidget(new QLabel(u"会员类型："_s));
    filterRow->addWidget(ComboBox2);
    filterRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addLayout(filterRow);
    layout->addWidget(PageControl1, 1);
    resize(1100, 640);
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);

    member_reports::fillBranchBox(ComboBox1, m_chainIds);
    if (Chain_ID != u"01"_s) {
        // A branch operator sees his own branch, by the name its bills were stored with.
        const int own = m_chainIds.indexOf(Chain_ID);
        const QString name = own >= 0 ? ComboBox1->itemText(own + 1) : Chain_Name;
        if (ComboBox1->findText(name) < 0)
            ComboBox1->addItem(name);
        ComboBox1->setCurrentIndex(ComboBox1->findText(name));
        ComboBox1->setEnabled(false);
    }
    ComboBox2->addItem(u"所有类型"_s);
    ComboBox2->addItem(u"散客"_s);
    {
        QComboBox types;
        QStringList ids;
        if (Load_Card_Name(&types, ids))
            for (int i = 0; i < types.count(); ++i)
                ComboBox2->addItem(types.itemText(i));
    }
    ComboBox2->setCurrentIndex(0);
    PageControl1->setCurrentIndex(kSummaryPage);

    for (zd::ClockTimer* t : {m_pauseHz, m_pauseQk}) {
        t->setSingleShot(true);
        t->setInterval(kDetailPauseMs);
    }
    followMaster(CDS_Hz, CDS_HzMx, m_pauseHz);
    followMaster(CDS_Qk, CDS_QkMx, m_pauseQk);

    connect(BitBtn1, &QPushButton::clicked, this, &TF_R_Hyxftj::query);
    connect(Edit1, &QLineEdit::returnPressed, this, &TF_R_Hyxftj::query);
    connect(ComboBox1, &QComboBox::activated, this, &TF_R_Hyxftj::query);
    connect(ComboBox2, &QComboBox::activated, this, &TF_R_Hyxftj::query);
    connect(ToolButton1, &QPushButton::clicked, this, &TF_R_Hyxftj::print);
    connect(ToolButton2, &QPushButton::clicked, this, &TF_R_Hyxftj::exportGrid);
    connect(ToolButton3, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_R_Hyxftj::followMaster(zd::ClientDataSet* master, zd::ClientDataSet* detail, zd::ClockTimer* pause)
{
    const auto restart = [pause] { pause->start(); };
    connect(master, &zd::ClientDataSet::currentChanged, pause, restart);
    connect(master, &zd::ClientDataSet::structureReset, pause, restart);
    connect(master, &zd::ClientDataSet::rowsReset, pause, restart);
    connect(pause, &zd::ClockTimer::timeout, this, [this, master, detail] { loadDetail(master, detail); });
}

void TF_R_Hyxftj::loadDetail(zd::ClientDataSet* master, zd::ClientDataSet* detail)
{
    if (!master->active() || master->isEmpty() || master->currentRow() < 0) {
        detail->close();
        return;
    }
    ++m_detailQueries;
    Select_SQL(billDetailSql(master->fieldByName(u"DJ_ID").asString()), *detail);
}

BillReportFilter TF_R_Hyxftj::filter() const
{
    BillReportFilter f;
    f.from = DateTimePicker1->date();
    f.to = DateTimePicker2->date();
    if (Chain_ID != u"01"_s)
        f.branchName = ComboBox1->currentText();
    else
        f.branchId = member_reports::chosenBranch(ComboBox1, m_chainIds);
    f.member = Edit1->text();
    if (ComboBox2->currentIndex() == 1)
        f.walkIns = true;
    else if (ComboBox2->currentIndex() > 1)
        f.cardType = ComboBox2->currentText();
    return f;
}

void TF_R_Hyxftj::query()
{
    zd::HourglassGuard hourglass;
    const BillReportFilter f = filter();
    switch (PageControl1->currentIndex()) {
    case kSummaryPage:
        Select_SQL(billSummarySql(f), *CDS_Hz);
        break;
    case kLinesPage:
        Select_SQL(billLinesSql(f), *CDS_Mx);
        break;
    case kDebtsPage:
        Select_SQL(billDebtsSql(f), *CDS_Qk);
        break;
    default:
        break;
    }
}

zd::DataGrid* TF_R_Hyxftj::frontGrid() const
{
    switch (PageControl1->currentIndex()) {
    case kLinesPage:
        return DBGridEh3;
    case kDebtsPage:
        return DBGridEh4;
    default:
        return DBGridEh1;
    }
}

void TF_R_Hyxftj::print()
{
    PrintGrid(frontGrid(), PageControl1->tabText(PageControl1->currentIndex()));
}

void TF_R_Hyxftj::exportGrid()
{
    SaveExcel(frontGrid());
}

void TF_R_Hyxftj::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        print();
        return;
    }
    if (event->key() == Qt::Key_F6) {
        exportGrid();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_R_Hyxftj::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
