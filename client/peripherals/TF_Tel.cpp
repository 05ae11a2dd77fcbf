/*
 * Searches the call log by day range and text and shows the result in a grid. The filter fields
 * are read only when a query runs; telQuerySql turns them into one statement, whose rows go into
 * CDS_Tel, the data set behind the grid. Print and export work on the grid, so they give the last
 * result even if the filter has been changed since.
 */
#include "client/peripherals/TF_Tel.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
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

// Compares only the first ten characters of Date_Time, as text, so kDateFormat has to match the
// way the column begins. Both ends count: the same day twice lists that whole day, while a start
// after the end finds nothing.
QString telQuerySql(const QDate& from, const QDate& to, const QString& search)
{
    const QString format = QString::fromLatin1(kDateFormat);
    QString sql = u"select * from Tel_Record where left(Date_Time,10) between "_s +
                  QuotedStr(from.toString(format)) + u" and "_s + QuotedStr(to.toString(format));
    const QString text = search.trimmed();
    if (!text.isEmpty()) {
        // The brackets hold the three alternatives together. As "and" binds tighter than "or", a
        // match on name or number would otherwise ignore the day range.
        sql += u" and ("_s + containsSql(u"M_id"_s, text) + u" or "_s + containsSql(u"M_Name"_s, text) +
               u" or "_s + containsSql(u"Tel_HM"_s, text) + u')';
    }
    return sql;
}

TF_Tel::TF_Tel(QWidget* parent)
    : QDialog(parent), DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1")),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2")), SpeedButton1(nullptr), PopupMenu1(nullptr),
      Edit1(makeControl<QLineEdit>("Edit1")), BitBtn1(makeControl<QPushButton>("BitBtn1", u"查询"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"打印"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"导出"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"退出"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Tel(new zd::ClientDataSet(this))
{
    setObjectName(u"F_Tel"_s);
    setWindowTitle(u"来电记录查询"_s);
    CDS_Tel->setObjectName(u"CDS_Tel"_s);

    // Read once for both pickers, so they cannot differ when the window opens around midnight.
    const QDate today = zd::Clock::now().date();
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
        picker->setCalendarPopup(true);
        picker->setDate(today);
    }
    // Made here and not in the initialiser list, since it works on the two pickers and the query
    // button; the menu then comes from the finished button.
    SpeedButton1 = dateRangeButton(this, "SpeedButton1", DateTimePicker1, DateTimePicker2, BitBtn1);
    PopupMenu1 = SpeedButton1->menu();
    PopupMenu1->setObjectName(u"PopupMenu1"_s);

    auto* filter = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{new QLabel(u"查询日期："_s), DateTimePicker1, new QLabel(u"至"_s),
                                         DateTimePicker2, SpeedButton1, new QLabel(u"查询信息："_s), Edit1}) {
        filter->addWidget(w);
    }
    Edit1->setMinimumWidth(160);
    filter->addStretch();

    DBGridEh1->setDataSet(CDS_Tel);
    DBGridEh1->setColumns(
        {titledColumn(u"M_id"_s, u"会员卡号"_s, 100), titledColumn(u"M_Name"_s, u"会员姓名"_s, 100),
         titledColumn(u"Date_Time"_s, u"来电时间"_s, 150), titledColumn(u"Tel_HM"_s, u"来电号码"_s, 130)});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2, BitBtn3, BitBtn4}));
    resize(640, 440);
    // By now the layout has made the grid a child of this dialog, which is all SetDBGrid is given
    // to work from.
    SetDBGrid(this);

    connect(BitBtn1, &QPushButton::clicked, this, &TF_Tel::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_Tel::print);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_Tel::exportGrid);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::returnPressed, this, &TF_Tel::query);
    Edit1->setFocus();
}

// The guard lasts until the end of the function and so covers the whole database call.
void TF_Tel::query()
{
    zd::HourglassGuard hourglass;
    Select_SQL(telQuerySql(DateTimePicker1->date(), DateTimePicker2->date(), Edit1->text()), *CDS_Tel);
}

void TF_Tel::print()
{
    PrintGrid(DBGridEh1, u"会员来电记录"_s);
}

void TF_Tel::exportGrid()
{
    SaveExcel(DBGridEh1);
}
