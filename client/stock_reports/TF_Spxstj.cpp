#include "client/stock_reports/TF_Spxstj.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/CategoryChooser.h"
#include "client/stock_reports/ReportGrid.h"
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
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1")),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1")),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2")),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1")), PopupMenu1(nullptr),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"查询"_s)),
      Category(makeControl<CategoryChooser>("Category")),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"打印"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"导出"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"退出"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Mx(new zd::ClientDataSet(this)),
      m_costs(HasRight(Rights::Stock, kRightSaleCosts))
{
    setObjectName(u"F_Spxstj"_s);
    setWindowTitle(u"商品销售统计"_s);
    CDS_Mx->setObjectName(u"CDS_Mx"_s);
    Edit1->setToolTip(u"请输入商品编号、商品名称或简码查询"_s);
    const QDate today = zd::Clock::now().date();
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
        picker->setCalendarPopup(true);
    }
    DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    DateTimePicker2->setDate(today);
    PopupMenu1 = setDateRangeButton(SpeedButton1, DateTimePicker1, DateTimePicker2, BitBtn1);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);

    auto* filter = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{
             new QLabel(u"产品编号："_s), Edit1, new QLabel(u"查询日期："_s), DateTimePicker1,
             new QLabel(u"至"_s), DateTimePicker2, SpeedButton1, BitBtn1, new QLabel(u"产品类型："_s),
             Category, BitBtn2, BitBtn3, BitBtn4})
        filter->addWidget(w);
    filter->addStretch();

    DBGridEh1->setDataSet(CDS_Mx);
    DBGridEh1->setColumns(productSaleColumns(u"日期"_s, m_costs));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(DBGridEh1, 1);
    resize(1000, 560);
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);

    connect(Edit1, &QLineEdit::returnPressed, this, &TF_Spxstj::query);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Spxstj::query);
    connect(Category, &CategoryChooser::chosen, this, [this] {
        query();
        Edit1->setFocus();
    });
    setReportKeys(
        this, BitBtn2, BitBtn3, BitBtn4, [this] { print(); }, [this] { exportGrid(); });
    Edit1->setFocus();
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

void TF_Spxstj::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
