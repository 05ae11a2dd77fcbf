/*
 * Builds the SQL for a range of stock movements and shows the result in a dialog with a filter
 * row, a grid and a status bar. query() reads the date pickers, the search box, the chosen
 * category and the global Chain_ID, has movementQuerySql turn them into one statement, and
 * Select_SQL fills CDS_Change, the data set the grid is bound to. The constructor fetches nothing,
 * so the grid stays empty until query() runs. Window and grid layout are restored at construction
 * and saved in done().
 */
#include "client/stock_reports/TFspChange.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/CategoryChooser.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kRightCosts = 8;
}

// Each optional filter is appended with a leading " and ", which works only because the fixed text
// already ends in a where clause with both date bounds.
QString movementQuerySql(const QDate& from, const QDate& to, const QString& search, const QString& chainId,
                         const QString& categories)
{
    const QString format = QString::fromLatin1(kDateFormat);
    // The signed quantity sl is split in two: sl = -3 gives OUT_SL 3 and IN_SL 0, and sl = 3 the
    // reverse. zje uses abs(sl), so amounts of incoming and outgoing goods are both positive as
    // long as dj and dzl are. The inner joins drop a movement whose product or category row no
    // longer exists.
    QString sql =
        u"select a.Date_Time,a.zt,a.ztsm,a.p_id,b.P_Name,b.Product_Lb,b.P_Unit,b.P_Specification,a.dj,"
        "a.dj*abs(a.sl)*a.dzl as zje,a.u_name,a.kc_sl,a.Chain_ID,a.Chain_Name,c.NoteName,"
        "case when a.sl<=0 then -a.sl else 0 end as OUT_SL,case when a.sl>=0 then a.sl else 0 end as IN_SL "
        "from StockChange a inner join Product b on a.p_id=b.P_ID inner join Product_Lb c on "
        "b.Product_Lb=c.Child_Num where a.Date_Time>="_s +
        QuotedStr(from.toString(format)) + u" and a.Date_Time<"_s + QuotedStr(to.addDays(1).toString(format));
    if (chainId != u"01"_s)
        sql += u" and a.Chain_ID="_s + QuotedStr(chainId);
    // An empty list must add no condition, because "in ()" is not valid SQL.
    if (!categories.isEmpty())
        sql += u" and b.Product_Lb in ("_s + categories + u')';
    // The parentheses hold the three alternatives together: "and" binds tighter than "or", so
    // without them a match on the name would bring in rows outside the dates and the branch. A
    // search of blanks alone counts as no search.
    if (!search.trimmed().isEmpty())
        sql += u" and ("_s + containsSql(u"b.P_ID"_s, search) + u" or "_s +
               containsSql(u"b.P_Name"_s, search) + u" or "_s + containsSql(u"b.P_Name_Code"_s, search) +
               u')';
    return sql + u" order by a.Date_Time desc"_s;
}

TFspChange::TFspChange(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1")),
      Category(makeControl<CategoryChooser>("Category")),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1")),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2")),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1")), PopupMenu1(nullptr),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"查询"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"打印"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"导出"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"退出"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Change(new zd::ClientDataSet(this)),
      StatusBar1(makeControl<QStatusBar>("StatusBar1"))
{
    setObjectName(u"FspChange"_s);
    setWindowTitle(u"产品变动查询"_s);
    CDS_Change->setObjectName(u"CDS_Change"_s);
    Edit1->setToolTip(u"请输入商品编号、商品名称或简码查询"_s);
    Edit1->setMinimumWidth(200);

    const QDate today = zd::Clock::now().date();
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
        picker->setCalendarPopup(true);
    }
    // The range starts as the current month so far: opened on 17 May, it shows 1 May to 17 May.
    DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    DateTimePicker2->setDate(today);
    SpeedButton1->setText(u"▼"_s);
    // The menu is given both pickers and the query button, so it can be made only after those
    // controls exist; until here PopupMenu1 is null.
    PopupMenu1 = dateRangeMenu(this, DateTimePicker1, DateTimePicker2, BitBtn1);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { PopupMenu1->popup(SpeedButton1->mapToGlobal(QPoint(0, SpeedButton1->height()))); });

    auto* filter = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{
             new QLabel(u"产品编号："_s), Edit1, new QLabel(u"查询日期："_s), DateTimePicker1,
             new QLabel(u"至"_s), DateTimePicker2, SpeedButton1, new QLabel(u"产品类型："_s), Category,
             BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        filter->addWidget(w);
    filter->addStretch();

    DBGridEh1->setDataSet(CDS_Change);
    auto day = titledColumn(u"Date_Time"_s, u"日期"_s, 140);
    // The footers of the first two columns read as one phrase: the date column carries the caption
    // for the number of records, and the next column the count itself.
    day.footerKind = zd::FooterKind::Text;
    day.footerText = u"记录数："_s;
    auto kind = titledColumn(u"ztsm"_s, u"变动说明"_s, 80);
    kind.footerKind = zd::FooterKind::Count;
    auto price = titledColumn(u"dj"_s, u"单价"_s, 70);
    price.displayFormat = u"0.00"_s;
    auto in = titledColumn(u"IN_SL"_s, u"入库数量"_s, 70);
    in.footerKind = zd::FooterKind::Sum;
    auto out = titledColumn(u"OUT_SL"_s, u"出库数量"_s, 70);
    out.footerKind = zd::FooterKind::Sum;
    auto amount = titledColumn(u"zje"_s, u"总金额"_s, 80);
    amount.displayFormat = u"0.00"_s;
    amount.footerKind = zd::FooterKind::Sum;
    // Prices and amounts tell the costs: only with Stock 8.
    const bool costs = HasRight(Rights::Stock, kRightCosts);
    price.visible = costs;
    amount.visible = costs;
    DBGridEh1->setColumns(
        {day, kind, titledColumn(u"p_id"_s, u"产品编号"_s, 90), titledColumn(u"P_Name"_s, u"产品名称"_s, 130),
         titledColumn(u"NoteName"_s, u"所属类别"_s, 90), titledColumn(u"P_Unit"_s, u"单位"_s, 50), price, in,
         out, amount, titledColumn(u"u_name"_s, u"操作员"_s, 70)});
    StatusBar1->showMessage(u"F5-打印 F6-导出 Esc-退出"_s);
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    // Adding the filter row to the dialog's own layout makes the dialog the parent of the row's
    // widgets, including the caption labels created without one, so they are deleted with it.
    layout->addLayout(filter);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(StatusBar1);
    resize(960, 540);
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);
    // The cost columns are hidden a second time because SetDBGrid and restoreWindow have run since
    // the columns were set; whatever layout those leave behind, a user without the right ends up
    // with both columns hidden.
    if (!costs) {
        DBGridEh1->setColumnVisible(DBGridEh1->findColumn(u"dj"_s), false);
        DBGridEh1->setColumnVisible(DBGridEh1->findColumn(u"zje"_s), false);
    }

    connect(Edit1, &QLineEdit::returnPressed, this, &TFspChange::query);
    // Choosing a category queries at once and puts the cursor back in the search box, ready for
    // the next product.
    connect(Category, &CategoryChooser::chosen, this, [this] {
        query();
        Edit1->setFocus();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TFspChange::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TFspChange::print);
    connect(BitBtn3, &QPushButton::clicked, this, &TFspChange::exportGrid);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->setFocus();
}

void TFspChange::query()
{
    // The guard lives to the end of the function, so it spans both building the statement and
    // fetching the rows.
    zd::HourglassGuard hourglass;
    Select_SQL(movementQuerySql(DateTimePicker1->date(), DateTimePicker2->date(), Edit1->text(), Chain_ID,
                                Category->inList()),
               *CDS_Change);
}

void TFspChange::print()
{
    PrintGrid(DBGridEh1, u"产品变动查询"_s);
}

void TFspChange::exportGrid()
{
    SaveExcel(DBGridEh1);
}

void TFspChange::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F5:
        print();
        return;
    case Qt::Key_F6:
        PopupMenu1->popup(SpeedButton1->mapToGlobal(QPoint(0, SpeedButton1->height())));
        return;
    // Other keys must reach QDialog, which closes the dialog on Escape.
    default:
        QDialog::keyPressEvent(event);
    }
}

// Escape, the exit button and the window's close box all arrive here through reject(), so this one
// override covers them. The layout is saved first, while the window is still shown, because
// QDialog::done hides it.
void TFspChange::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
