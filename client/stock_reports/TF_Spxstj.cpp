/*
 * Shows the product sale rows of a range of days, with costs only for operators who hold the
 * right. The filter row supplies dates, search text and category and is given callbacks to
 * query(), print() and exportGrid(). query() fills CDS_Mx, which the grid displays, and printing
 * and export work from that grid. m_costs is read once on opening and steers both the columns and
 * the select, so the two agree.
 */
#include "client/stock_reports/TF_Spxstj.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Login.h"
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
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Costs are shown with this Stock right only, as in the stock query and the movements.
constexpr int kRightSaleCosts = 8;
} // namespace

TF_Spxstj::TF_Spxstj(QWidget* parent)
    : QDialog(parent), DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Mx(new zd::ClientDataSet(this)),
      m_costs(HasRight(Rights::Stock, kRightSaleCosts))
{
    setObjectName(u"F_Spxstj"_s);
    setWindowTitle(u"商品销售统计"_s);
    CDS_Mx->setObjectName(u"CDS_Mx"_s);
    const QDate today = zd::Clock::now().date();
    // The dialog goes in twice, as the widget and as the DatedFilterRow whose pickers, search
    // field and category query() reads. The date passed is the first of the current month: on 17
    // May it is 1 May.
    QHBoxLayout* filter = reports::buildFilterRow(this, *this,
                                                  {reports::RowFilter::ProductSearch, u"产品编号："_s,
                                                   QDate(today.year(), today.month(), 1), [this] { query(); },
                                                   [this] { print(); }, [this] { exportGrid(); }});

    DBGridEh1->setDataSet(CDS_Mx);
    DBGridEh1->setColumns(reports::productSaleColumns(u"日期"_s, m_costs));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(DBGridEh1, 1);
    resize(1000, 560);
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);
}

void TF_Spxstj::query()
{
    zd::HourglassGuard hourglass;
    // Without the cost right the costs never leave the server.
    Select_SQL(productSalesDetailSql(DateTimePicker1->date(), DateTimePicker2->date(), Edit1->text(),
                                     Category->inList(), Chain_ID, m_costs),
               *CDS_Mx);
}

void TF_Spxstj::print()
{
    PrintGrid(DBGridEh1, windowTitle());
}

void TF_Spxstj::exportGrid()
{
    SaveExcel(DBGridEh1);
}

// Runs for accept() and reject() alike, so the layout is stored whichever way the dialog ends.
void TF_Spxstj::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
