/*
 * Shows staff performance over a day range on three pages: an overall summary, product lines and
 * service lines. The summary comes from a server method as a packet, while the two line pages come
 * from SQL sent through Select_SQL. The filter row calls back into query(), print() and
 * exportGrid(), and all three act on the page in front, so the order in which the tabs are added
 * must match the page numbers in query() and gridInFront(). The column layouts of the first two
 * grids are restored in the constructor and saved in done().
 */
#include "client/stock_reports/TF_ygyj.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "client/stock_reports/StaffProductQueries.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Both line pages have the same fields, since staffLinesSql() feeds each of them, so one list
// serves both and only captions differ. For example, sl is headed "服务次数" when services is true and
// "消费数量" when it is false.
QList<zd::GridColumn> staffLineColumns(bool services)
{
    return {titledColumn(u"Date_Time"_s, u"消费日期"_s, 140),
            titledColumn(u"T_ID"_s, services ? u"服务编号"_s : u"产品编号"_s, 90),
            reports::footedColumn(u"T_Name"_s, services ? u"项目名称"_s : u"产品名称"_s, 130,
                                  zd::FooterKind::Count),
            reports::footedColumn(u"dj"_s, u"单价"_s, 70, zd::FooterKind::None, u"0.00"_s),
            reports::footedColumn(u"sl"_s, services ? u"服务次数"_s : u"消费数量"_s, 70, zd::FooterKind::Sum),
            reports::footedColumn(u"zje"_s, services ? u"服务金额"_s : u"消费金额"_s, 80, zd::FooterKind::Sum,
                                  u"0.00"_s),
            titledColumn(u"tcyg"_s, services ? u"服务员工"_s : u"销售员工"_s, 160)};
}

} // namespace

TF_ygyj::TF_ygyj(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Ygyj(new zd::ClientDataSet(this)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_Cp(new zd::ClientDataSet(this)),
      DBGridEh3(makeControl<zd::DataGrid>("DBGridEh3")), CDS_Fw(new zd::ClientDataSet(this))
{
    setObjectName(u"F_ygyj"_s);
    setWindowTitle(u"员工业绩查询"_s);
    CDS_Ygyj->setObjectName(u"CDS_Ygyj"_s);
    CDS_Cp->setObjectName(u"CDS_Cp"_s);
    CDS_Fw->setObjectName(u"CDS_Fw"_s);
    QHBoxLayout* filter = reports::buildFilterRow(this, *this,
                                                  {reports::RowFilter::StaffChoice,
                                                   {},
                                                   zd::Clock::now().date(),
                                                   [this] { query(); },
                                                   [this] { print(); },
                                                   [this] { exportGrid(); }});

    DBGridEh1->setDataSet(CDS_Ygyj);
    DBGridEh1->setColumns(
        {titledColumn(u"ygmc"_s, u"员工姓名"_s, 120),
         reports::footedColumn(u"fwcs"_s, u"服务次数"_s, 80, zd::FooterKind::Sum),
         reports::footedColumn(u"fwje"_s, u"服务金额"_s, 100, zd::FooterKind::Sum, u"0.00"_s),
         reports::footedColumn(u"cpze"_s, u"销售产品总额"_s, 110, zd::FooterKind::Sum, u"0.00"_s),
         reports::footedColumn(u"tcze"_s, u"销售套餐总额"_s, 110, zd::FooterKind::Sum, u"0.00"_s),
         reports::footedColumn(u"hykze"_s, u"销售会员卡总额"_s, 120, zd::FooterKind::Sum, u"0.00"_s)});
    DBGridEh2->setDataSet(CDS_Cp);
    DBGridEh2->setColumns(staffLineColumns(false));
    DBGridEh3->setDataSet(CDS_Fw);
    DBGridEh3->setColumns(staffLineColumns(true));
    PageControl1->addTab(DBGridEh1, u"员工综合业绩"_s);
    PageControl1->addTab(DBGridEh2, u"员工产品业绩"_s);
    PageControl1->addTab(DBGridEh3, u"员工服务业绩"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(PageControl1, 1);
    resize(960, 560);
    SetDBGrid(this);
    // The third grid keeps its own layout: only the first two are stored.
    zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kGrid)));
    // The layouts are restored after setColumns(), when the columns they apply to exist. The
    // window's object name is passed both here and in done(), so changing it would separate the
    // window from layouts already stored.
    zd::GridLayout::restore(*DBGridEh1, ini, objectName());
    zd::GridLayout::restore(*DBGridEh2, ini, objectName());
    PageControl1->setCurrentIndex(0);
}

QString TF_ygyj::staffArgument() const
{
    // Entry 0 stands for everybody, so only an index above 0 is a single person. An index of -1,
    // with nothing selected, is treated like entry 0.
    if (ComboBox1->currentIndex() > 0)
        return ComboBox1->currentText();
    QString names;
    // Starts at 1 to leave out the entry for everybody. With 张三 and 李四 listed after it, the result
    // is "张三\r\n李四\r\n": the last name has its line break too, while a single chosen name is
    // returned without one. A list with no staff gives an empty string.
    for (int i = 1; i < ComboBox1->count(); ++i)
        names += ComboBox1->itemText(i) + u"\r\n"_s;
    return names;
}

// The pages that are not in front keep their earlier rows, so after a change of dates or staff
// each page needs its own query.
void TF_ygyj::query()
{
    const QDate from = DateTimePicker1->date();
    const QDate to = DateTimePicker2->date();
    const QString format = QString::fromLatin1(kDateFormat);
    // The line pages get an empty name when no single person is chosen, unlike the summary, which
    // gets the whole list of names from staffArgument().
    const QString staff = ComboBox1->currentIndex() > 0 ? ComboBox1->currentText() : QString();
    switch (PageControl1->currentIndex()) {
    case 0: {
        Variant packet;
        // The packet is decoded only when the call succeeds, so a failed call leaves the previous
        // summary on screen.
        if (callServer(&TServerMethods1Client::Select_Ygyj, from.toString(format), to.toString(format),
                       staffArgument(), packet))
            CDS_Ygyj->loadPacket(zd::DataPacket::fromCbor(packet));
        break;
    }
    case 1: {
        zd::HourglassGuard hourglass;
        Select_SQL(staffLinesSql(from, to, staff, false), *CDS_Cp);
        break;
    }
    default: {
        zd::HourglassGuard hourglass;
        Select_SQL(staffLinesSql(from, to, staff, true), *CDS_Fw);
        break;
    }
    }
}

// Pairs the page numbers with the grids in the same way as query() pairs them with the datasets. A
// new page needs a case in both, or it would fall into the default and be treated as the service
// page.
zd::DataGrid* TF_ygyj::gridInFront() const
{
    switch (PageControl1->currentIndex()) {
    case 0:
        return DBGridEh1;
    case 1:
        return DBGridEh2;
    default:
        return DBGridEh3;
    }
}

void TF_ygyj::print()
{
    // The tab's caption serves as the title, so the printout is named after the page it shows.
    PrintGrid(gridInFront(), PageControl1->tabText(PageControl1->currentIndex()));
}

void TF_ygyj::exportGrid()
{
    SaveExcel(gridInFront());
}

// Accepting, rejecting and closing a visible dialog all pass through done() in Qt, which makes it
// the one place to save the layouts. They are saved before the base class hides the window.
void TF_ygyj::done(int result)
{
    zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kGrid)));
    zd::GridLayout::save(*DBGridEh1, ini, objectName());
    zd::GridLayout::save(*DBGridEh2, ini, objectName());
    QDialog::done(result);
}
