/*
 * Shows two logs on two pages. The first builds a statement from the chosen days and operator and
 * loads the rows into CDS, which feeds the grid; the second asks the server for one day's push log
 * as plain text. Clearing needs a right and a confirmation, removes the whole operation log
 * whatever the filter says, and then writes a fresh entry about itself.
 */
#include "client/admin/TF_Log.h"

#include "client/admin/AdminControls.h"
#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Number of the right within the System group, as CheckRight takes it.
constexpr int kRightClearLog = 7;

QPushButton* button(const char* name, const QString& caption)
{
    auto* b = makeControl<QPushButton>(name, caption);
    // Enter in the filter fields is bound to a query; an auto-default button would be clicked by
    // the same key.
    b->setAutoDefault(false);
    return b;
}

QString day(const QDateEdit* picker)
{
    // The same ten characters that logSql cuts from rq. Year first with leading zeros makes text
    // order equal date order: "2024-03-05" sorts before "2024-03-12".
    return picker->date().toString(u"yyyy-MM-dd"_s);
}

} // namespace

QString TF_Log::logSql(const QString& from, const QString& to, const QString& operatorName)
{
    // Both days are included. A row stamped '2024-03-05 10:00:00' is cut to '2024-03-05' and so
    // matches when that is the last day; compared uncut it would sort after the day and be lost.
    QString sql = u"select * from Sys_Log where left(rq,10)>="_s + QuotedStr(from) + u" and left(rq,10)<="_s +
                  QuotedStr(to);
    // No condition at all for an empty name, which gives the rows of every operator.
    if (!operatorName.isEmpty())
        sql += u" and U_Name="_s + QuotedStr(operatorName);
    return sql;
}

TF_Log::TF_Log(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1")),
      DateTimePicker1(makeDayPicker("DateTimePicker1")), DateTimePicker2(makeDayPicker("DateTimePicker2")),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), BitBtn1(button("BitBtn1", u"查询"_s)),
      BitBtn2(button("BitBtn2", u"删除日志"_s)), BitBtn3(button("BitBtn3", u"退出"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS(new zd::ClientDataSet(this)),
      DateTimePicker3(makeDayPicker("DateTimePicker3")), BitBtn4(button("BitBtn4", u"查询"_s)),
      Memo1(makeControl<QPlainTextEdit>("Memo1")),
      StatusBar1(makeControl<QLabel>("StatusBar1", u"  F2-删除日志 Esc-退出"_s))
{
    setObjectName(u"TF_Log"_s);
    setWindowTitle(u"查看日志"_s);
    CDS->setObjectName(u"CDS"_s);

    // Has to stay the first entry, because query() takes index 0 to mean no operator filter.
    ComboBox1->addItem(u"所有操作员"_s);
    Load_U_Name(ComboBox1);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setMinimumWidth(120);

    zd::GridColumn when = titledColumn(u"rq"_s, u"操作时间"_s, 150);
    // The footers of the first two columns read as one: the caption for the record count stands
    // under the time, the number itself under the operator.
    when.footerKind = zd::FooterKind::Text;
    when.footerText = u"记录数："_s;
    zd::GridColumn who = titledColumn(u"U_Name"_s, u"操作员"_s, 90);
    who.footerKind = zd::FooterKind::Count;
    DBGridEh1->setDataSet(CDS);
    DBGridEh1->setColumns({when, who, titledColumn(u"nr"_s, u"操作内容"_s, 480)});

    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(u"查询时间："_s));
    filter->addWidget(DateTimePicker1);
    filter->addWidget(new QLabel(u"至"_s));
    filter->addWidget(DateTimePicker2);
    filter->addWidget(new QLabel(u"操作员："_s));
    filter->addWidget(ComboBox1);
    filter->addWidget(BitBtn1);
    filter->addWidget(BitBtn2);
    filter->addStretch();
    filter->addWidget(BitBtn3);
    auto* logPage = new QWidget;
    logPage->setObjectName(u"TabSheet1"_s);
    auto* logLayout = new QVBoxLayout(logPage);
    logLayout->addLayout(filter);
    // The stretch gives the grid all the spare height, while the filter row keeps its own.
    logLayout->addWidget(DBGridEh1, 1);

    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* pushFilter = new QHBoxLayout;
    pushFilter->addWidget(new QLabel(u"查询时间："_s));
    pushFilter->addWidget(DateTimePicker3);
    pushFilter->addWidget(BitBtn4);
    pushFilter->addStretch();
    auto* pushPage = new QWidget;
    pushPage->setObjectName(u"TabSheet2"_s);
    auto* pushLayout = new QVBoxLayout(pushPage);
    pushLayout->addLayout(pushFilter);
    pushLayout->addWidget(Memo1, 1);

    PageControl1->addTab(logPage, u"操作日志"_s);
    PageControl1->addTab(pushPage, u"公众号推送日志"_s);
    PageControl1->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 4);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(StatusBar1);
    resize(860, 540);
    SetDBGrid(this);

    // Enter in a page's date pickers or operator list runs that page's query.
    onEnter({DateTimePicker1, DateTimePicker2, ComboBox1}, [this] { query(); });
    // The push page has its own binding, so Enter there does not run the operation log's query.
    onEnter({DateTimePicker3}, [this] { queryWeChatLog(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Log::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_Log::deleteLog);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TF_Log::queryWeChatLog);
    DateTimePicker1->setFocus();
}

void TF_Log::keyPressEvent(QKeyEvent* event)
{
    // Only F2 without modifiers, and whichever page is showing. Other keys go on to QDialog, which
    // closes the window on Esc.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        deleteLog();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Log::query()
{
    // Index -1, when nothing is selected, is treated like the first entry: all operators.
    const QString name = ComboBox1->currentIndex() <= 0 ? QString() : ComboBox1->currentText();
    Select_SQL(logSql(day(DateTimePicker1), day(DateTimePicker2), name), *CDS);
}

void TF_Log::deleteLog()
{
    // The right is checked first, so an operator without it is never asked to confirm.
    if (!CheckRight(Rights::System, kRightClearLog))
        return;
    if (!zd::MessageBox::confirm(u"系统提示"_s, u"是否要删除所有日志吗?"_s))
        return;
    // Has no where clause: the days and the operator chosen above do not limit it.
    Exec_SQL(u"delete from Sys_Log"_s);
    // Written whether the delete went through or not, so the log always tells who cleared it.
    InsertRz(u"清除所有日志"_s);
    // Empties the grid, which would otherwise go on showing deleted rows. The new entry appears at
    // the next query.
    CDS->close();
}

void TF_Log::queryWeChatLog()
{
    QString text;
    // The memo changes only when the call succeeds; after a failure the previous day's text stays.
    // It is set as plain text, so markup in the log is shown as written.
    if (callServer(&TServerMethods1Client::FindWeChatLog, day(DateTimePicker3), text))
        Memo1->setPlainText(text);
}
