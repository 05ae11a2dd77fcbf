/*
 * Shows a day range of member bills on three tabs, driven by one filter row and the kBillPages
 * table. A query takes the tab in front, has that page's function turn filter() into a statement,
 * and loads the rows into the dataset behind the page's main grid. On the two pages with a lower
 * grid, changes in the main dataset restart a short timer, and only when it runs out does
 * loadDetail() fetch the lines of the current bill. The tab order, kBillPages and the parallel
 * arrays in the constructor share one index, so they must change together.
 */
#include "client/stock_reports/TF_R_Hyxftj.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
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

using K = reports::ColumnKind;

// Each entry gives the kind, the dataset field, the title and, where set, a width. The fields must
// match what billSummarySql returns, and the names differ between lists: the member's name is
// M_Name here but Member_Name in the other two, the telephone is tel here but Member_Tel among the
// debts.
const reports::ColumnSpec kBillSummaryColumns[] = {{K::Label, "Member_ID", "会员卡号"},
                                                   {K::Count, "M_Name", "会员姓名"},
                                                   {K::Text, "Member_Card_Type", "会员类型"},
                                                   {K::Text, "Date_Time", "消费日期", 140},
                                                   {K::Money, "YS", "消费金额"},
                                                   {K::Money, "SS", "实收金额"},
                                                   {K::Money, "YH", "优惠金额"},
                                                   {K::Money, "XJ", "现金"},
                                                   {K::Money, "CZK", "储值卡"},
                                                   {K::Money, "XYK", "信用卡"},
                                                   {K::Money, "DJQ", "代金券"},
                                                   {K::Money, "wx", "微信"},
                                                   {K::Money, "zfb", "支付宝"},
                                                   {K::Quantity, "Consumption_Integral", "本次积分"},
                                                   {K::Money, "qk", "挂账金额"},
                                                   {K::Text, "tel", "联系电话", 100},
                                                   {K::Text, "U_Name", "操作员"},
                                                   {K::Text, "Chain_Name", "消费分店"},
                                                   {K::Text, "NR", "备注", 150}};
// One row is one bill line here, so item, price and quantity stand in the main grid itself and the
// page needs no lower grid.
const reports::ColumnSpec kBillLineRowColumns[] = {{K::Label, "Member_ID", "会员卡号"},
                                                   {K::Count, "Member_Name", "会员名称"},
                                                   {K::Text, "Member_Card_Type", "会员类型"},
                                                   {K::Text, "Date_Time", "消费时间", 140},
                                                   {K::Text, "T_ID", "项目编号"},
                                                   {K::Text, "T_Name", "项目名称", 130},
                                                   {K::Text, "lx", "消费类型"},
                                                   {K::Price, "dj", "单价"},
                                                   {K::Quantity, "sl", "消费数量/次数", 90},
                                                   {K::Money, "zje", "合计"},
                                                   {K::Text, "Chain_Name", "消费分店"},
                                                   {K::Text, "tcyg", "提成员工", 160}};
// Its rows are bills again, as in the summary, but without the split by means of payment. The
// DJ_ID that loadDetail() reads is not a column, yet the statement has to return it.
const reports::ColumnSpec kBillDebtColumns[] = {{K::Label, "Member_ID", "会员卡号"},
                                                {K::Count, "Member_Name", "会员姓名"},
                                                {K::Text, "Date_Time", "消费日期", 140},
                                                {K::Money, "YS", "消费金额"},
                                                {K::Money, "YH", "优惠金额"},
                                                {K::Quantity, "Consumption_Integral", "本次积分"},
                                                {K::Money, "qk", "挂账金额"},
                                                {K::Text, "Member_Tel", "联系电话", 100},
                                                {K::Text, "U_Name", "操作员"},
                                                {K::Text, "Chain_Name", "消费分店"},
                                                {K::Text, "NR", "备注", 150}};
// The lines of the current bill under the summary and the debts.
const reports::ColumnSpec kBillDetailColumns[] = {
    {K::Label, "T_ID", "项目编号"},    {K::Count, "T_Name", "项目名称", 130},    {K::Text, "lx", "消费类型"},
    {K::Price, "dj", "单价"},          {K::Quantity, "sl", "消费数量/次数", 90}, {K::Money, "zje", "合计"},
    {K::Text, "tcyg", "提成员工", 160}};

// One page: its caption, the columns of its main grid (with their footers), its statement, and
// whether the current bill's lines show under it.
struct BillPage
{
    // UTF-8 text of the tab; print() and the grid menus read it back from the tab as their title.
    const char* caption;
    std::span<const reports::ColumnSpec> columns;
    // Called by query() with the filter as it stands at that moment, so the statement is built
    // anew for each query.
    QString (*sql)(const BillReportFilter&);
    // Where this is true, the constructor uses the detail grid and dataset at the same index, so
    // neither may be null there.
    bool withLines;
};

// The position is the tab index. Tab 2, for example, runs billDebtsSql and fills CDS_Qk, the
// dataset of DBGridEh4.
const BillPage kBillPages[] = {
    {"消费汇总表", kBillSummaryColumns, billSummarySql, true},
    {"消费明细", kBillLineRowColumns, billLinesSql, false},
    {"会员挂账统计", kBillDebtColumns, billDebtsSql, true},
};

// A page of a master grid with the lines of its current bill under it.
QWidget* masterDetailPage(zd::DataGrid* master, zd::DataGrid* detail)
{
    // Created without a parent: addTab() takes it over later, and the layout makes both grids its
    // children. The stretches 3 and 2 give the bills three fifths of the spare height and their
    // lines two fifths.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(master, 3);
    layout->addWidget(new QLabel(u"  消费明细记录"_s));
    layout->addWidget(detail, 2);
    return page;
}

} // namespace

// Builds the controls, binds grids to datasets, fills the filter boxes and only then connects the
// signals. It does not call query() itself, so the lists wait for the user.
TF_R_Hyxftj::TF_R_Hyxftj(QWidget* parent)
    : QDialog(parent), ToolButton1(reports::toolButton("ToolButton1", u"打印"_s, u"快捷键是：F5"_s)),
      ToolButton2(reports::toolButton("ToolButton2", u"导出"_s, u"快捷键是：F6"_s)),
      ToolButton3(reports::toolButton("ToolButton3", u"退出"_s, u"快捷键是：Esc"_s)),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1", zd::Clock::now().date())),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2", zd::Clock::now().date())),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1")),
      BitBtn1(reports::toolButton("BitBtn1", u"查询"_s, {})), ComboBox1(makeControl<QComboBox>("ComboBox1")),
      Edit1(makeControl<QLineEdit>("Edit1")), ComboBox2(makeControl<QComboBox>("ComboBox2")),
      PageControl1(makeControl<QTabWidget>("PageControl1")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Hz(new zd::ClientDataSet(this)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_HzMx(new zd::ClientDataSet(this)),
      DBGridEh3(makeControl<zd::DataGrid>("DBGridEh3")), CDS_Mx(new zd::ClientDataSet(this)),
      DBGridEh4(makeControl<zd::DataGrid>("DBGridEh4")), CDS_Qk(new zd::ClientDataSet(this)),
      DBGridEh5(makeControl<zd::DataGrid>("DBGridEh5")), CDS_QkMx(new zd::ClientDataSet(this)),
      m_pauseHz(new zd::ClockTimer(this)), m_pauseQk(new zd::ClockTimer(this))
{
    setObjectName(u"F_R_Hyxftj"_s);
    setWindowTitle(u"会员消费统计"_s);
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
    }
    setDateRangeButton(SpeedButton1, DateTimePicker1, DateTimePicker2, BitBtn1);
    Edit1->setToolTip(u"可以输入会员卡号、会员姓名、姓名简码查询"_s);

    // The arrays below take their size from kBillPageCount while kBillPages takes its size from
    // its entries; a page added to just one of them stops the build here.
    static_assert(std::size(kBillPages) == kBillPageCount);
    m_masters = {DBGridEh1, DBGridEh3, DBGridEh4};
    // The null in the middle belongs to the page without lines; the loop reaches these two arrays
    // only behind withLines.
    const std::array<zd::DataGrid*, kBillPageCount> details{DBGridEh2, nullptr, DBGridEh5};
    const std::array<zd::ClientDataSet*, kBillPageCount> masterRows{CDS_Hz, CDS_Mx, CDS_Qk};
    const std::array<zd::ClientDataSet*, kBillPageCount> detailRows{CDS_HzMx, nullptr, CDS_QkMx};
    // Evaluated when a menu asks for it, not now, so the title is that of the tab in front at that
    // time. No tab exists yet at this point.
    const std::function<QString()> caption = [this] {
        return PageControl1->tabText(PageControl1->currentIndex());
    };
    for (int i = 0; i < kBillPageCount; ++i) {
        const BillPage& spec = kBillPages[i];
        m_masters[i]->setDataSet(masterRows[i]);
        m_masters[i]->setColumns(reports::gridColumns(spec.columns));
        reports::attachGridMenu(m_masters[i], caption);
        // The bare grid is the whole page unless a lower grid joins it, in which case the combined
        // widget takes its place.
        QWidget* page = m_masters[i];
        if (spec.withLines) {
            details[i]->setDataSet(detailRows[i]);
            details[i]->setColumns(reports::gridColumns(kBillDetailColumns));
            reports::attachGridMenu(details[i], caption);
            page = masterDetailPage(m_masters[i], details[i]);
        }
        PageControl1->addTab(page, QString::fromUtf8(spec.caption));
    }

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
    // Both calls take the dialog as a whole, so they stand after the grids have their columns and
    // their place in it.
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);

    reports::fillBranchBox(ComboBox1, m_chainIds);
    if (Chain_ID != u"01"_s) {
        // A branch operator sees his own branch, by the name its bills were stored with.
        const int own = m_chainIds.indexOf(Chain_ID);
        // Row 0 of the box comes before the listed branches, so the id at index n belongs to row n
        // + 1: index 2 reads row 3. An own branch missing from the ids falls back to Chain_Name.
        const QString name = own >= 0 ? ComboBox1->itemText(own + 1) : Chain_Name;
        // Adding a missing name first means the search below finds a row, and filter() reads a
        // real name from the locked box.
        if (ComboBox1->findText(name) < 0)
            ComboBox1->addItem(name);
        ComboBox1->setCurrentIndex(ComboBox1->findText(name));
        ComboBox1->setEnabled(false);
    }
    // Rows 0 and 1 are fixed, because filter() tells "no restriction" and walk-ins apart by row
    // number. Card types must start at row 2.
    ComboBox2->addItem(u"所有类型"_s);
    ComboBox2->addItem(u"散客"_s);
    {
        // Card names are loaded into a scratch box and copied, so the two fixed rows stay in
        // front. If loading fails, those two are the whole choice; the ids are not used.
        QComboBox types;
        QStringList ids;
        if (Load_Card_Name(&types, ids))
            for (int i = 0; i < types.count(); ++i)
                ComboBox2->addItem(types.itemText(i));
    }
    ComboBox2->setCurrentIndex(0);
    PageControl1->setCurrentIndex(0);

    // Single shot: one rest of the cursor gives one fetch, and the timer stays idle until the next
    // change.
    for (zd::ClockTimer* t : {m_pauseHz, m_pauseQk}) {
        t->setSingleShot(true);
        t->setInterval(kDetailPauseMs);
    }
    followMaster(CDS_Hz, CDS_HzMx, m_pauseHz);
    followMaster(CDS_Qk, CDS_QkMx, m_pauseQk);

    connect(BitBtn1, &QPushButton::clicked, this, &TF_R_Hyxftj::query);
    onEnter({Edit1}, [this] { query(); });
    // activated comes only from the user's choice, so the setCurrentIndex() calls above could not
    // start a query. Choosing the same entry again does repeat it.
    connect(ComboBox1, &QComboBox::activated, this, &TF_R_Hyxftj::query);
    connect(ComboBox2, &QComboBox::activated, this, &TF_R_Hyxftj::query);
    connect(ToolButton1, &QPushButton::clicked, this, &TF_R_Hyxftj::print);
    connect(ToolButton2, &QPushButton::clicked, this, &TF_R_Hyxftj::exportGrid);
    connect(ToolButton3, &QPushButton::clicked, this, &QDialog::reject);
}

// Ties a main dataset to its lines through one timer. Every change starts the wait over: with
// moves at 0, 100 and 200 ms and a pause of 250 ms, a single fetch runs at about 450 ms. Without
// the wait, holding an arrow key would send a statement for each row passed.
void TF_R_Hyxftj::followMaster(zd::ClientDataSet* master, zd::ClientDataSet* detail, zd::ClockTimer* pause)
{
    const auto restart = [pause] { pause->start(); };
    connect(master, &zd::ClientDataSet::currentChanged, pause, restart);
    // Resets count as well as moves, so a newly loaded list, even an empty one, also leads to
    // loadDetail().
    connect(master, &zd::ClientDataSet::structureReset, pause, restart);
    connect(master, &zd::ClientDataSet::rowsReset, pause, restart);
    connect(pause, &zd::ClockTimer::timeout, this, [this, master, detail] { loadDetail(master, detail); });
}

// Runs at the timeout and reads the row that is current then, not the one that started the timer.
void TF_R_Hyxftj::loadDetail(zd::ClientDataSet* master, zd::ClientDataSet* detail)
{
    // With no current bill the lines are closed; otherwise those of the previous bill would stay
    // on view. This way out is not counted as a fetch.
    if (!master->active() || master->isEmpty() || master->currentRow() < 0) {
        detail->close();
        return;
    }
    ++m_detailQueries;
    Select_SQL(billDetailSql(master->fieldByName(u"DJ_ID").asString()), *detail);
}

// Reads the controls afresh on each call and keeps no copy. Fields without a choice keep their
// defaults.
BillReportFilter TF_R_Hyxftj::filter() const
{
    BillReportFilter f;
    f.from = DateTimePicker1->date();
    f.to = DateTimePicker2->date();
    // Only one of the two branch fields is set: the name for an operator tied to his branch, the
    // id for branch 01, which can choose.
    if (Chain_ID != u"01"_s)
        f.branchName = ComboBox1->currentText();
    else
        f.branchId = reports::chosenBranch(ComboBox1, m_chainIds);
    f.member = Edit1->text();
    // Row 0 sets neither field, row 1 sets walkIns, and a later row passes its text as cardType,
    // so the two are never set together.
    if (ComboBox2->currentIndex() == 1)
        f.walkIns = true;
    else if (ComboBox2->currentIndex() > 1)
        f.cardType = ComboBox2->currentText();
    return f;
}

// Touches just the main dataset; the lines below follow through the signals that followMaster()
// connected.
void TF_R_Hyxftj::query()
{
    const int page = PageControl1->currentIndex();
    // A tab widget without a current page reports -1, which must not index the arrays.
    if (page < 0 || page >= kBillPageCount)
        return;
    zd::HourglassGuard hourglass;
    Select_SQL(kBillPages[page].sql(filter()), *m_masters[page]->dataSet());
}

// Falls back to the first page when no tab is current, so print and export get a grid in that case
// too. The lower grids are never returned.
zd::DataGrid* TF_R_Hyxftj::frontGrid() const
{
    const int page = PageControl1->currentIndex();
    return m_masters[page >= 0 && page < kBillPageCount ? page : 0];
}

void TF_R_Hyxftj::print()
{
    PrintGrid(frontGrid(), PageControl1->tabText(PageControl1->currentIndex()));
}

void TF_R_Hyxftj::exportGrid()
{
    SaveExcel(frontGrid());
}

// F5 and F6 end here; other keys go on to QDialog, which closes the window on Esc.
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

// Closing and rejecting the dialog both pass through here, so the layout is saved before the base
// class hides the window.
void TF_R_Hyxftj::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
