/*
 * Lists the items a scheme can be set for, shows the rules of the current one beneath and opens
 * the editor on them. Moving through the item list reloads the details, falling back on default
 * rows when nothing is stored, and an accepted editor reloads them once more. Where the
 * configuration asks for it, a second tab searches the stored schemes by date and text; without
 * that tab its controls are null. Both kinds of scheme run through this one window and differ only
 * by the configuration passed in.
 */
#include "client/masterdata/SchemeWindow.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/masterdata/MasterList.h"
#include "client/masterdata/SchemeEditor.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/ModalRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These keys mirror the query page branches of keyPressEvent, so the two have to be changed
// together.
const QString kQueryStatus = QStringLiteral("F5-打印 F6-导出 Esc-退出");

// Builds one select per item kind, since each kind keeps its items in its own table, and joins
// them with union all. Every select must therefore give the same columns in the same order. The
// inner join drops schemes whose item is not in that table.
QString storedSchemesSql(const SchemeConfig& config, const QString& from, const QString& to,
                         const QString& text, bool expired, const QString& today)
{
    QStringList parts;
    for (const SchemeItemKind& k : config.kinds) {
        // Only the first ten characters of Promotions_RQ count, so a time after them does not push
        // a row past the last day; both ends are included. These are text comparisons, which needs
        // kDateFormat to give text that sorts by time. The test on zt keeps apart items of
        // different kinds that share a code.
        QString sql =
            QStringLiteral("select left(a.Promotions_RQ,10) as RQ,a.T_ID as T_ID,b.") + k.nameColumn +
            QStringLiteral(" as T_Name,a.C_ID as C_ID,a.C_Name as C_Name,b.") + k.priceColumn +
            QStringLiteral(" as T_Price,case when isnull(a.Date_Begin,'')='' then '无期限' else "
                           "a.Date_Begin+'至'+a.Date_End end as Period,a.Promotions_bz as Promotions_bz "
                           "from Promotions a join ") +
            k.table + QStringLiteral(" b on b.") + k.codeColumn + QStringLiteral("=a.T_ID where a.zt=") +
            QString::number(k.zt) + QStringLiteral(" and left(a.Promotions_RQ,10)>=") + QuotedStr(from) +
            QStringLiteral(" and left(a.Promotions_RQ,10)<=") + QuotedStr(to);
        if (!text.isEmpty()) {
            // The percent signs are added before quoting so that the whole pattern is one literal.
            // The brackets around the three tests keep the "or" from bypassing the conditions on
            // kind and date.
            const QString like = QuotedStr(u'%' + text + u'%');
            sql += QStringLiteral(" and (b.") + k.codeColumn + QStringLiteral(" like ") + like +
                   QStringLiteral(" or b.") + k.nameColumn + QStringLiteral(" like ") + like +
                   QStringLiteral(" or b.") + k.nameCodeColumn + QStringLiteral(" like ") + like + u')';
        }
        // A scheme without an end date does not expire, and one that ends today still counts as
        // running.
        if (!expired)
            sql += QStringLiteral(" and (isnull(a.Date_End,'')='' or a.Date_End>=") + QuotedStr(today) + u')';
        parts << sql;
    }
    return parts.join(QStringLiteral(" union all "));
}

QList<zd::GridColumn> itemColumns()
{
    QList<zd::GridColumn> c = {listColumn("T_ID", "编号", 90), listColumn("T_Lb", "所属类别", 90),
                               listColumn("T_Name", "名称", 160), listColumn("T_Price", "售价", 90, "0.00"),
                               listColumn("T_Bz", "备注", 240)};
    // The footers are set by position: the label goes under the code and the count under the name.
    // Moving a column in the list means adjusting these indexes.
    c[0].footerKind = zd::FooterKind::Text;
    c[0].footerText = QStringLiteral("记录数：");
    c[2].footerKind = zd::FooterKind::Count;
    return c;
}

QList<zd::GridColumn> schemeColumns()
{
    // The field names have to match the aliases selected in storedSchemesSql. C_ID is selected
    // there as well but has no column here.
    QList<zd::GridColumn> c = {listColumn("RQ", "日期", 90),
                               listColumn("T_ID", "编号", 90),
                               listColumn("T_Name", "名称", 160),
                               listColumn("C_Name", "会员卡类型", 110),
                               listColumn("T_Price", "售价", 90, "0.00"),
                               listColumn("Period", "促销时间", 180),
                               listColumn("Promotions_bz", "备注", 260)};
    c[0].footerKind = zd::FooterKind::Text;
    c[0].footerText = QStringLiteral("记录数：");
    c[2].footerKind = zd::FooterKind::Count;
    return c;
}

} // namespace

// Everything belonging to the query page is created only if the configuration has one, and a null
// PageControl1 is the sign for its absence later. The configuration is held by reference and must
// outlive the window.
SchemeWindow::SchemeWindow(const SchemeConfig& config, QWidget* parent)
    : QDialog(parent), PageControl1(config.queryPage ? makeControl<QTabWidget>("PageControl1") : nullptr),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), Edit1(makeControl<QLineEdit>("Edit1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("查询"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("设置"))),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      Label_Detail(makeControl<QLabel>("Label_Detail", config.detailTitle)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")),
      DateEdit1(config.queryPage ? makeControl<QDateEdit>("DateEdit1") : nullptr),
      DateEdit2(config.queryPage ? makeControl<QDateEdit>("DateEdit2") : nullptr), SpeedButton1(nullptr),
      Edit2(config.queryPage ? makeControl<QLineEdit>("Edit2") : nullptr),
      BitBtn3(config.queryPage ? makeControl<QPushButton>("BitBtn3", QStringLiteral("查询")) : nullptr),
      CheckBox1(config.queryPage ? makeControl<QCheckBox>("CheckBox1", QStringLiteral("显示已过期的促销"))
                                 : nullptr),
      DBGridEh3(config.queryPage ? makeControl<zd::DataGrid>("DBGridEh3") : nullptr),
      StatusText(makeControl<QLabel>("StatusText", config.statusText)), CDS_Item(new zd::ClientDataSet(this)),
      CDS_Detail(new zd::ClientDataSet(this)), CDS_Query(new zd::ClientDataSet(this)), m_config(config)
{
    setObjectName(config.windowName);
    setWindowTitle(config.windowCaption);
    // The entry for all kinds takes position 0, so each kind sits one place after its index in
    // config.kinds; query relies on that shift.
    ComboBox1->addItem(QStringLiteral("所有"));
    for (const SchemeItemKind& k : config.kinds)
        ComboBox1->addItem(k.caption);
    Edit1->setToolTip(QStringLiteral("可以输入编号、名称、名称简码查询"));

    DBGridEh1->setDataSet(CDS_Item);
    DBGridEh1->setColumns(itemColumns());
    DBGridEh2->setDataSet(CDS_Detail);
    DBGridEh2->setColumns(config.detailColumns);

    auto* schemePage = new QWidget;
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("所属类别：")));
    filters->addWidget(ComboBox1);
    filters->addWidget(new QLabel(QStringLiteral("请输入查询条件：")));
    filters->addWidget(Edit1, 1);
    filters->addWidget(BitBtn1);
    filters->addWidget(BitBtn2);
    auto* schemeBox = new QVBoxLayout(schemePage);
    schemeBox->addLayout(filters);
    schemeBox->addWidget(DBGridEh1, 3);
    schemeBox->addWidget(Label_Detail);
    schemeBox->addWidget(DBGridEh2, 2);

    auto* status = makeControl<QStatusBar>("StatusBar1");
    status->setSizeGripEnabled(false);
    status->addWidget(StatusText, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (PageControl1) {
        PageControl1->addTab(schemePage, config.pageCaption);
        auto* queryPage = new QWidget;
        DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
        for (QDateEdit* picker : {DateEdit1, DateEdit2}) {
            picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
            picker->setCalendarPopup(true);
            picker->setDate(QDate::currentDate());
        }
        // Created here and not in the initializer list because it is handed the two pickers and
        // the query button, which must exist first.
        SpeedButton1 = dateRangeButton(this, "SpeedButton1", DateEdit1, DateEdit2, BitBtn3);
        SpeedButton1->setToolTip(QStringLiteral("更新查询日期"));
        SpeedButton1->setText(QStringLiteral("…"));
        DBGridEh3->setDataSet(CDS_Query);
        DBGridEh3->setColumns(schemeColumns());
        auto* bar = new QHBoxLayout;
        bar->addWidget(new QLabel(QStringLiteral("查询日期：")));
        bar->addWidget(DateEdit1);
        bar->addWidget(new QLabel(QStringLiteral("至")));
        bar->addWidget(DateEdit2);
        bar->addWidget(SpeedButton1);
        bar->addWidget(new QLabel(QStringLiteral("请输入查询条件：")));
        bar->addWidget(Edit2, 1);
        bar->addWidget(BitBtn3);
        bar->addWidget(CheckBox1);
        auto* queryBox = new QVBoxLayout(queryPage);
        queryBox->addLayout(bar);
        queryBox->addWidget(DBGridEh3, 1);
        PageControl1->addTab(queryPage, QStringLiteral("促销方案查询"));
        layout->addWidget(PageControl1, 1);
        // The status line follows the tab, as different keys work on each page.
        connect(PageControl1, &QTabWidget::currentChanged, this,
                [this](int page) { StatusText->setText(page == 0 ? m_config.statusText : kQueryStatus); });
        connect(BitBtn3, &QPushButton::clicked, this, &SchemeWindow::querySchemes);
        connect(Edit2, &QLineEdit::returnPressed, this, &SchemeWindow::querySchemes);
        // Ticking the box searches again at once, whereas a changed date or text waits for the
        // button or the Enter key.
        connect(CheckBox1, &QCheckBox::toggled, this, &SchemeWindow::querySchemes);
    } else {
        layout->addWidget(schemePage, 1);
    }
    layout->addWidget(status);
    resize(1000, 640);
    setWindowState(windowState() | Qt::WindowMaximized);
    SetDBGrid(this);
    // Runs once the widgets and columns are in place; done saves the counterpart when the window
    // closes.
    zd::GridLayout::restoreWindow(*this);

    connect(ComboBox1, &QComboBox::activated, this, &SchemeWindow::query);
    connect(Edit1, &QLineEdit::returnPressed, this, &SchemeWindow::query);
    connect(BitBtn1, &QPushButton::clicked, this, &SchemeWindow::query);
    connect(BitBtn2, &QPushButton::clicked, this, &SchemeWindow::setScheme);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &SchemeWindow::setScheme);
    // The details follow the current item, by click or by key.
    connect(CDS_Item, &zd::ClientDataSet::currentChanged, this, [this] {
        // While query fills the list the cursor may move; without this test such a move would
        // start a details query of its own.
        if (!m_loading)
            loadDetails();
    });
    // Comes last, when the grids and connections are ready for the result.
    if (config.queryOnOpen)
        query();
}

bool SchemeWindow::onQueryPage() const
{
    return PageControl1 && PageControl1->currentIndex() == 1;
}

// Reloads the item list for the chosen kind and text, then the details of its current row. The
// result tells only whether the list was loaded.
bool SchemeWindow::query()
{
    const int choice = ComboBox1->currentIndex();
    // Position 0, or no selection at all, gives zt 0 for every kind; position 2 gives the zt of
    // kinds[1].
    const int zt = choice <= 0 ? 0 : m_config.kinds.at(choice - 1).zt;
    bool ok = false;
    {
        zd::HourglassGuard hourglass;
        m_loading = true;
        ok = Select_SQL(m_config.itemSql(zt, Edit1->text().trimmed()), *CDS_Item);
        m_loading = false;
    }
    // Needed explicitly because the cursor signals were ignored during the load. It also clears
    // the old details when the new list is empty.
    loadDetails();
    return ok;
}

// Expects a current row, which both callers check beforehand. The values are listed in the order
// of SchemeItem's fields, so reordering that struct would mix them up.
SchemeItem SchemeWindow::currentItem() const
{
    return {int(CDS_Item->fieldByName(u"zt").asInteger()), CDS_Item->fieldByName(u"T_ID").asString(),
            CDS_Item->fieldByName(u"T_Name").asString(), CDS_Item->fieldByName(u"T_Price").asCurrency(),
            CDS_Item->fieldByName(u"T_Category").asString()};
}

// Returns false when there is no item or a query fails. True does not promise any rows, which is
// why setScheme tests for an empty set itself.
bool SchemeWindow::loadDetails()
{
    if (!CDS_Item->active() || CDS_Item->isEmpty()) {
        if (CDS_Detail->active())
            CDS_Detail->emptyDataSet();
        return false;
    }
    const SchemeItem item = currentItem();
    if (!Select_SQL(m_config.detailSql(item.zt, item.code), *CDS_Detail))
        return false;
    // An item with no stored rule gets the default rows worked out from its price, so the editor
    // has a first row to read.
    if (CDS_Detail->isEmpty() && !Select_SQL(m_config.fallbackSql(item.price), *CDS_Detail))
        return false;
    return true;
}

bool SchemeWindow::setScheme()
{
    if (!CDS_Item->active() || CDS_Item->isEmpty())
        return false;
    // Reads the rules again right before editing, so the editor starts from what the server holds
    // now and not from what the grid loaded earlier.
    if (!loadDetails() || CDS_Detail->isEmpty())
        return false;
    SchemeEditor editor(m_config, this);
    {
        zd::HourglassGuard hourglass;
        // The editor takes its own copy of the rows, so cancelling it leaves the details grid's
        // values alone.
        editor.prepare(currentItem(), *CDS_Detail);
    }
    if (zd::execModal(editor) == QDialog::Accepted)
        loadDetails();
    // True means that the editor was shown, even if the user then cancelled it.
    return true;
}

// Reads the query page's controls, so it may be called only when that page exists. The caller
// supplies the day that decides which schemes have expired.
QString SchemeWindow::schemesSql(const QDate& today) const
{
    const QString format = QString::fromLatin1(kDateFormat);
    return storedSchemesSql(m_config, DateEdit1->date().toString(format), DateEdit2->date().toString(format),
                            Edit2->text().trimmed(), CheckBox1->isChecked(), today.toString(format));
}

bool SchemeWindow::querySchemes()
{
    // Without the query page the date, text and check box pointers are null, so this test must
    // precede schemesSql.
    if (!PageControl1)
        return false;
    zd::HourglassGuard hourglass;
    return Select_SQL(schemesSql(QDate::currentDate()), *CDS_Query);
}

// F2 works on the item page, F5 and F6 on the query page; on the other page they are swallowed
// without effect. Everything else goes to QDialog, which closes the window on Esc.
void SchemeWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        if (!onQueryPage())
            setScheme();
        return;
    case Qt::Key_F5:
        if (onQueryPage())
            PrintGrid(DBGridEh3, QStringLiteral("促销方案查询"));
        return;
    case Qt::Key_F6:
        if (onQueryPage())
            SaveExcel(DBGridEh3);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// accept and reject both end here, so the layout is saved however the dialog is closed, and before
// the base class hides it.
void SchemeWindow::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}

// The window keeps a reference to the scheme returned by promotionScheme(), so that object has to
// live at least as long. With a null parent the caller has to delete the window.
SchemeWindow* newPromotionsWindow(QWidget* parent)
{
    return new SchemeWindow(promotionScheme(), parent);
}

SchemeWindow* newDeductProgramWindow(QWidget* parent)
{
    return new SchemeWindow(commissionScheme(), parent);
}
