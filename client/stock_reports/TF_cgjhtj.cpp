/*
 * Reports purchases over a range of days, summed per supplier on one page and line by line on the
 * other. Both statements take their joins and conditions from purchaseConditions(), so the two
 * pages cover the same movements and their totals agree. query() reads the filter fields once and
 * fills both data sets. Double-clicking a supplier writes its name into the filter, runs the query
 * again and turns to the detail page. Printing and exporting act on the page in front.
 */
#include "client/stock_reports/TF_cgjhtj.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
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
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// What both statements share after their select lists.
QString purchaseConditions(const QDate& from, const QDate& to, const QString& supplier,
                           const QString& product)
{
    // The last day counts in full: for the 1st to the 3rd the test runs from the 1st up to, but
    // not including, the 4th, so a movement late on the 3rd is still found. A plain "<=" on the
    // 3rd would stop at its midnight.
    const QString format = QString::fromLatin1(kDateFormat);
    // Starts at "from", so a caller puts only a select list before it and must use the aliases a,
    // b and c. The left joins keep movements whose product or supplier has no row. Only rows with
    // zt 2 or 3 count.
    QString sql = u" from StockChange a left join Product b on a.P_ID=b.P_ID left join ProvideBasic c on "
                  "a.dw_id=c.Provide_id where a.zt in (2,3) and a.Date_Time>="_s +
                  QuotedStr(from.toString(format)) + u" and a.Date_Time<"_s +
                  QuotedStr(to.addDays(1).toString(format));
    // A movement without a supplier row has no name to match, so it drops out once a supplier is
    // given.
    if (!supplier.isEmpty())
        sql += u" and "_s + containsSql(u"c.Provide_Name"_s, supplier);
    // The brackets hold the three alternatives together; without them the date and zt conditions
    // would not bind the later ones.
    if (!product.isEmpty())
        sql += u" and ("_s + containsSql(u"a.P_ID"_s, product) + u" or "_s +
               containsSql(u"b.P_Name"_s, product) + u" or "_s + containsSql(u"b.P_Name_Code"_s, product) +
               u')';
    return sql;
}

// Works on its own copy of the column and sets all three values, so a format or footer text left
// out is cleared, not kept.
zd::GridColumn with(zd::GridColumn c, zd::FooterKind kind, const QString& format = {},
                    const QString& text = {})
{
    c.footerKind = kind;
    c.displayFormat = format;
    c.footerText = text;
    return c;
}

} // namespace

// Grouped by id as well as name, so two suppliers of the same name stay separate rows. Purchases
// of 10 at 2.00 and 5 at 3.00 give tsl 15 and tje 35.00.
QString purchaseSummarySql(const QDate& from, const QDate& to, const QString& supplier,
                           const QString& product)
{
    return u"select a.dw_id,c.Provide_Name,sum(a.sl) as tsl,sum(a.sl*a.dj) as tje"_s +
           purchaseConditions(from, to, supplier, product) + u" group by a.dw_id,c.Provide_Name"_s;
}

// One row per movement without grouping; zje is the line's share of the supplier's tje.
QString purchaseDetailSql(const QDate& from, const QDate& to, const QString& supplier, const QString& product)
{
    return u"select a.P_ID,b.P_Name,b.p_unit,a.sl,a.dj,a.sl*a.dj as zje,a.Date_Time,c.Provide_Name,a.u_name,"
           "a.Chain_Name"_s +
           purchaseConditions(from, to, supplier, product);
}

TF_cgjhtj::TF_cgjhtj(QWidget* parent)
    : QDialog(parent), ComboBox1(makeControl<QComboBox>("ComboBox1")), Edit1(makeControl<QLineEdit>("Edit1")),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1")),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2")), SpeedButton1(nullptr), PopupMenu1(nullptr),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"查询"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"打印"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"导出"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"退出"_s)),
      PageControl1(makeControl<QTabWidget>("PageControl1")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Hz(new zd::ClientDataSet(this)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_Mx(new zd::ClientDataSet(this))
{
    setObjectName(u"F_cgjhtj"_s);
    setWindowTitle(u"采购进货统计"_s);
    CDS_Hz->setObjectName(u"CDS_Hz"_s);
    CDS_Mx->setObjectName(u"CDS_Mx"_s);
    ComboBox1->setEditable(true);
    // Part of a name is enough for the search, so the box accepts free text. NoInsert keeps such
    // text from joining the suppliers when Enter is pressed.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(140);
    Edit1->setToolTip(u"请输入商品编号、商品名称或简码查询"_s);
    const QDate today = zd::Clock::now().date();
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
        picker->setCalendarPopup(true);
        picker->setDate(today);
    }
    // Built here and not in the initialiser list because it is handed the pickers and the query
    // button, which must exist first. PopupMenu1 is the button's own menu.
    SpeedButton1 = dateRangeButton(this, "SpeedButton1", DateTimePicker1, DateTimePicker2, BitBtn1);
    PopupMenu1 = SpeedButton1->menu();
    PopupMenu1->setObjectName(u"PopupMenu1"_s);

    auto* filter = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{
             new QLabel(u"供货商："_s), ComboBox1, new QLabel(u"产品编号："_s), Edit1,
             new QLabel(u"查询日期："_s), DateTimePicker1, new QLabel(u"至"_s), DateTimePicker2, SpeedButton1,
             BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        filter->addWidget(w);
    filter->addStretch();

    DBGridEh1->setDataSet(CDS_Hz);
    DBGridEh1->setColumns(
        {with(titledColumn(u"dw_id"_s, u"供货商编号"_s, 90), zd::FooterKind::Text, {}, u"记录数："_s),
         with(titledColumn(u"Provide_Name"_s, u"供货商名称"_s, 160), zd::FooterKind::Count),
         with(titledColumn(u"tsl"_s, u"进货总数"_s, 90), zd::FooterKind::Sum),
         with(titledColumn(u"tje"_s, u"进货总额"_s, 100), zd::FooterKind::Sum, u"0.00"_s)});
    DBGridEh2->setDataSet(CDS_Mx);
    DBGridEh2->setColumns(
        {titledColumn(u"Date_Time"_s, u"日期"_s, 140), titledColumn(u"P_ID"_s, u"产品编号"_s, 90),
         titledColumn(u"P_Name"_s, u"产品名称"_s, 130), titledColumn(u"p_unit"_s, u"单位"_s, 50),
         with(titledColumn(u"dj"_s, u"单价"_s, 70), zd::FooterKind::None, u"0.00"_s),
         with(titledColumn(u"sl"_s, u"入库数量"_s, 70), zd::FooterKind::Sum),
         with(titledColumn(u"zje"_s, u"总金额"_s, 80), zd::FooterKind::Sum, u"0.00"_s),
         titledColumn(u"u_name"_s, u"操作员"_s, 70), titledColumn(u"Provide_Name"_s, u"供货商名称"_s, 120),
         titledColumn(u"Chain_Name"_s, u"分店名称"_s, 90)});
    PageControl1->addTab(DBGridEh1, u"供货商进货汇总"_s);
    PageControl1->addTab(DBGridEh2, u"采购进货明细"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(PageControl1, 1);
    resize(1000, 560);
    SetDBGrid(this);

    zd::ClientDataSet suppliers;
    // Only suppliers with Provide_Stop 0 are offered, but the query does not test that flag, so
    // the purchases of others can be found by typing their name. If loading fails, the list is
    // empty and typing still works.
    if (Select_SQL(u"select Provide_Name from ProvideBasic where Provide_Stop=0"_s, suppliers))
        for (suppliers.first(); !suppliers.eof(); suppliers.next())
            ComboBox1->addItem(suppliers.fieldByName(u"Provide_Name").asString());
    // An empty combo box selects the first item added to it. Clearing the choice and the text
    // keeps the first query from being limited to that supplier.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    zd::GridLayout::restoreWindow(*this);
    // Set after the restore, so the window opens on the summary page in any case.
    PageControl1->setCurrentIndex(0);

    // lineEdit() exists only because the box was made editable above; for a plain list it returns
    // null.
    connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, &TF_cgjhtj::query);
    connect(Edit1, &QLineEdit::returnPressed, this, &TF_cgjhtj::query);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_cgjhtj::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_cgjhtj::print);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_cgjhtj::exportGrid);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { showSupplier(); });
    // Enter belongs to the fields, never to a default button.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
}

// Surrounding spaces are dropped, so a field of spaces sets no condition. The constructor does not
// call this, unlike a double click on a supplier, which does.
void TF_cgjhtj::query()
{
    zd::HourglassGuard hourglass;
    const QString supplier = ComboBox1->currentText().trimmed();
    const QString product = Edit1->text().trimmed();
    Select_SQL(purchaseSummarySql(DateTimePicker1->date(), DateTimePicker2->date(), supplier, product),
               *CDS_Hz);
    Select_SQL(purchaseDetailSql(DateTimePicker1->date(), DateTimePicker2->date(), supplier, product),
               *CDS_Mx);
}

// Needs a row in the summary. The query fills both pages, so the summary shrinks to the chosen
// supplier as well. The name is searched as a part, so a supplier whose longer name contains it is
// listed too.
void TF_cgjhtj::showSupplier()
{
    if (CDS_Hz->isEmpty())
        return;
    ComboBox1->setEditText(CDS_Hz->fieldByName(u"Provide_Name").asString());
    query();
    PageControl1->setCurrentIndex(1);
}

void TF_cgjhtj::print()
{
    // The tab's caption serves as the title of the printout, so renaming a tab renames that too.
    PrintGrid(PageControl1->currentIndex() == 0 ? DBGridEh1 : DBGridEh2,
              PageControl1->tabText(PageControl1->currentIndex()));
}

void TF_cgjhtj::exportGrid()
{
    // Index 0 is the summary because its tab is added first; swapping the addTab calls would swap
    // what is exported and printed.
    SaveExcel(PageControl1->currentIndex() == 0 ? DBGridEh1 : DBGridEh2);
}

void TF_cgjhtj::done(int result)
{
    // Saved before the base call hides the window; the exit button and Esc both come through here.
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
