/*
 * Loads staff commission for a day range into two tabs: totals per staff member, and the single
 * commission rows. query() fills both from the same dates and name, then showStaffRows() loads the
 * rows of the staff member on the current summary row into the panel below. That panel also
 * follows later cursor moves through currentChanged. The date and staff controls come from the
 * DatedFilterRow base and are set up by buildFilterRow(), which has to run before anything reads
 * them.
 */
#include "client/stock_reports/TF_R_Ygtc.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/TF_SeTtitle.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/StaffProductQueries.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The detail columns; the per-staff panel leaves the staff name out.
QList<zd::GridColumn> commissionRowColumns(bool withStaff)
{
    // The date footer carries the text for the record count, while the number itself stands under
    // T_ID.
    QList<zd::GridColumn> columns{
        reports::footedColumn(u"Date_Time"_s, u"日期"_s, 140, zd::FooterKind::Text, {}, u"记录数："_s)};
    // Inserted right after the date, so the order of the remaining columns is the same in both
    // grids.
    if (withStaff)
        columns << titledColumn(u"Staff_name"_s, u"员工名称"_s, 80);
    columns << reports::footedColumn(u"T_ID"_s, u"项目/产品编号"_s, 100, zd::FooterKind::Count)
            << titledColumn(u"T_Name"_s, u"项目/产品名称"_s, 130)
            << titledColumn(u"Member_ID"_s, u"会员编号"_s, 90)
            << titledColumn(u"Member_Name"_s, u"会员姓名"_s, 80)
            << reports::footedColumn(u"zje"_s, u"消费金额"_s, 80, zd::FooterKind::Sum, u"0.00"_s)
            << reports::footedColumn(u"tcje"_s, u"提成金额"_s, 80, zd::FooterKind::Sum, u"0.00"_s)
            << titledColumn(u"U_Name"_s, u"操作员"_s, 70) << titledColumn(u"tcbz"_s, u"备注"_s, 160);
    return columns;
}

} // namespace

// Sets up the filter row first, then grids, tabs and menu, and connects the summary cursor last,
// when everything showStaffRows() touches exists.
TF_R_Ygtc::TF_R_Ygtc(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Hz(new zd::ClientDataSet(this)),
      Panel1(makeControl<QLabel>("Panel1")), DBGridEh3(makeControl<zd::DataGrid>("DBGridEh3")),
      CDS_Yg(new zd::ClientDataSet(this)), DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")),
      CDS_Mx(new zd::ClientDataSet(this)), PopupMenu2(new QMenu(this))
{
    setObjectName(u"F_R_Ygtc"_s);
    setWindowTitle(u"员工提成统计"_s);
    CDS_Hz->setObjectName(u"CDS_Hz"_s);
    CDS_Mx->setObjectName(u"CDS_Mx"_s);
    CDS_Yg->setObjectName(u"CDS_Yg"_s);
    // The dialog is passed twice: as the parent widget and as the DatedFilterRow whose controls
    // get filled. The three callbacks lead back to this class.
    QHBoxLayout* filter = reports::buildFilterRow(this, *this,
                                                  {reports::RowFilter::StaffTyped,
                                                   {},
                                                   zd::Clock::now().date(),
                                                   [this] { query(); },
                                                   [this] { print(); },
                                                   [this] { exportGrid(); }});

    DBGridEh1->setDataSet(CDS_Hz);
    DBGridEh1->setColumns(
        {titledColumn(u"Staff_name"_s, u"员工姓名"_s, 120),
         reports::footedColumn(u"zje"_s, u"提成金额"_s, 100, zd::FooterKind::Sum, u"0.00"_s)});
    DBGridEh3->setDataSet(CDS_Yg);
    // No staff column here, since Panel1 above the grid already names the person.
    DBGridEh3->setColumns(commissionRowColumns(false));
    DBGridEh2->setDataSet(CDS_Mx);
    DBGridEh2->setColumns(commissionRowColumns(true));

    auto* summaryPage = new QSplitter(Qt::Vertical);
    summaryPage->addWidget(DBGridEh1);
    auto* staffPart = new QWidget;
    auto* staffLayout = new QVBoxLayout(staffPart);
    staffLayout->setContentsMargins(0, 0, 0, 0);
    staffLayout->addWidget(Panel1);
    staffLayout->addWidget(DBGridEh3, 1);
    summaryPage->addWidget(staffPart);
    // This page must stay at index 0: gridInFront() recognises the summary by that number.
    PageControl1->addTab(summaryPage, u"员工提成汇总"_s);
    PageControl1->addTab(DBGridEh2, u"员工提成明细"_s);

    PopupMenu2->setObjectName(u"PopupMenu2"_s);
    PopupMenu2->addAction(u"设置显示列"_s, this, [this] { SeTtitle(DBGridEh2); });
    // The menu opens on DBGridEh2, which is visible only on the second tab, so printing and
    // exporting from it reach that same grid.
    PopupMenu2->addAction(u"打印"_s, this, &TF_R_Ygtc::print);
    PopupMenu2->addAction(u"导出"_s, this, &TF_R_Ygtc::exportGrid);
    // Without this policy Qt does not emit customContextMenuRequested. The point arrives in grid
    // coordinates and popup() wants screen coordinates, hence the mapping.
    DBGridEh2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(DBGridEh2->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(PageControl1, 1);
    resize(1000, 600);
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);
    PageControl1->setCurrentIndex(0);

    connect(CDS_Hz, &zd::ClientDataSet::currentChanged, this, [this] { showStaffRows(); });
}

// Both statements get the same values, read once at the start, so totals and rows cover the same
// selection. The name is trimmed, which makes a box of blanks count as empty.
void TF_R_Ygtc::query()
{
    zd::HourglassGuard hourglass;
    const QString staff = ComboBox1->currentText().trimmed();
    const QDate from = DateTimePicker1->date();
    const QDate to = DateTimePicker2->date();
    Select_SQL(staffCommissionSummarySql(from, to, staff), *CDS_Hz);
    Select_SQL(staffCommissionDetailSql(from, to, staff), *CDS_Mx);
    // Called directly as well as by signal, so the panel is brought up to date, or cleared, even
    // if loading reports no cursor change. CDS_Hz must be filled by then.
    showStaffRows();
}

// Takes the name from the summary row, not from the filter box, and uses the same detail statement
// as the second tab, narrowed to that name.
void TF_R_Ygtc::showStaffRows()
{
    // An unopened or empty summary has no row to read a name from, so heading and rows are both
    // cleared.
    if (!CDS_Hz->active() || CDS_Hz->isEmpty()) {
        Panel1->setText(QString());
        CDS_Yg->emptyDataSet();
        return;
    }
    const QString staff = CDS_Hz->fieldByName(u"Staff_name").asString();
    Panel1->setText(u"  ["_s + staff + u"]的提成明细"_s);
    zd::HourglassGuard hourglass;
    // An empty name would mean every staff member: the row names none, so none of its rows.
    if (staff.isEmpty()) {
        CDS_Yg->emptyDataSet();
        return;
    }
    Select_SQL(staffCommissionDetailSql(DateTimePicker1->date(), DateTimePicker2->date(), staff), *CDS_Yg);
}

// On the summary tab this is the upper grid; the rows in the panel below are not what print and
// export take.
zd::DataGrid* TF_R_Ygtc::gridInFront() const
{
    return PageControl1->currentIndex() == 0 ? DBGridEh1 : DBGridEh2;
}

void TF_R_Ygtc::print()
{
    PrintGrid(gridInFront(), PageControl1->tabText(PageControl1->currentIndex()));
}

void TF_R_Ygtc::exportGrid()
{
    SaveExcel(gridInFront());
}

// The layout is stored first, while the window is still as the user left it.
void TF_R_Ygtc::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
