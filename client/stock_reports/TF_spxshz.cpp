/*
 * Shows products sold over a day range on two pages, a summary grid and a detail grid, each bound
 * to its own dataset. The constructor passes query(), print() and exportGrid() as callbacks to the
 * filter row, so the row's controls drive the window. query() reads the inherited date, search and
 * category controls and refills both datasets in one go, so the two pages describe the same
 * selection. The filter row's print and export work on the summary grid, while the detail grid is
 * printed and exported from its right-click menu.
 */
#include "client/stock_reports/TF_spxshz.h"

#include "client/core/GridRoutines.h"
#include "client/core/TF_SeTtitle.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/CategoryChooser.h"
#include "client/stock_reports/StaffProductQueries.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_spxshz::TF_spxshz(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Hz(new zd::ClientDataSet(this)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_Mx(new zd::ClientDataSet(this)),
      PopupMenu2(new QMenu(this))
{
    setObjectName(u"F_spxshz"_s);
    setWindowTitle(u"商品销售统计"_s);
    CDS_Hz->setObjectName(u"CDS_Hz"_s);
    CDS_Mx->setObjectName(u"CDS_Mx"_s);
    QHBoxLayout* filter =
        reports::buildFilterRow(this, *this,
                                {reports::RowFilter::ProductSearch, u"查询条件："_s, zd::Clock::now().date(),
                                 [this] { query(); }, [this] { print(); }, [this] { exportGrid(); }});

    DBGridEh1->setDataSet(CDS_Hz);
    // The text footer under the product number captions the totals that the Sum footers show under
    // quantity and amount.
    DBGridEh1->setColumns(
        {reports::footedColumn(u"p_id"_s, u"产品编号"_s, 90, zd::FooterKind::Text, {}, u"合计："_s),
         titledColumn(u"P_Name"_s, u"产品名称"_s, 150), titledColumn(u"NoteName"_s, u"所属类别"_s, 100),
         titledColumn(u"P_Unit"_s, u"单位"_s, 50),
         reports::footedColumn(u"sl"_s, u"销售数量"_s, 80, zd::FooterKind::Sum),
         reports::footedColumn(u"zje"_s, u"总金额"_s, 100, zd::FooterKind::Sum, u"0.00"_s)});
    DBGridEh2->setDataSet(CDS_Mx);
    DBGridEh2->setColumns(reports::productSaleColumns(u"销售日期"_s, false));
    PageControl1->addTab(DBGridEh1, u"商品销售汇总"_s);
    PageControl1->addTab(DBGridEh2, u"商品销售明细"_s);

    // The detail's own menu acts on the detail grid.
    PopupMenu2->setObjectName(u"PopupMenu2"_s);
    PopupMenu2->addAction(u"设置显示列"_s, this, [this] { SeTtitle(DBGridEh2); });
    PopupMenu2->addAction(u"打印"_s, this, [this] { PrintGrid(DBGridEh2, windowTitle()); });
    PopupMenu2->addAction(u"导出"_s, this, [this] { SaveExcel(DBGridEh2); });
    // Qt emits customContextMenuRequested only under this policy, so without it PopupMenu2 would
    // not open.
    DBGridEh2->setContextMenuPolicy(Qt::CustomContextMenu);
    // popup() expects screen coordinates, so the requested point is mapped through the grid first.
    connect(DBGridEh2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(DBGridEh2->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(PageControl1, 1);
    resize(1000, 560);
    SetDBGrid(this);
    PageControl1->setCurrentIndex(0);
}

void TF_spxshz::query()
{
    zd::HourglassGuard hourglass;
    const QDate from = DateTimePicker1->date();
    const QDate to = DateTimePicker2->date();
    // Both statements take the same dates, search text and category list. Only the detail is also
    // given Chain_ID, so the summary is not narrowed to the operator's branch here.
    Select_SQL(productSalesSummarySql(from, to, Edit1->text(), Category->inList()), *CDS_Hz);
    Select_SQL(productSalesDetailSql(from, to, Edit1->text(), Category->inList(), Chain_ID, false), *CDS_Mx);
}

void TF_spxshz::print()
{
    PrintGrid(DBGridEh1, windowTitle());
}

void TF_spxshz::exportGrid()
{
    SaveExcel(DBGridEh1);
}

void TF_spxshz::done(int result)
{
    QDialog::done(result);
}
