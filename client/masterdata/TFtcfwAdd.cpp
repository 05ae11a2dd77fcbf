/*
 * Edits one item of a package, a service on one page or a product on the other. Both pages are
 * built from the same parts: an ItemSearch holds the controls, dataset and query of a search, and
 * an ItemAmounts keeps count, unit price and total in step. A found row is copied into the labels
 * and price fields by takeService or takeProduct. After OK, editPackageItem has the page's values
 * written into the caller's dataset as a new row or over the current one; until then that dataset
 * is not changed.
 */
#include "client/masterdata/TFtcfwAdd.h"

#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/masterdata/MasterList.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using zd::Currency;

namespace {

// These are tab indexes and also the values stored in Package_LX, so reordering the tabs would
// change the meaning of stored rows.
constexpr int kServicePage = 0;
constexpr int kProductPage = 1;

// Ends in a where clause because search() appends its condition with "and". The inner join leaves
// out a service whose category code is not in Services_Lb.
const QString kServicesSql =
    QStringLiteral("select S_ID,S_Name,NoteName,S_Price,S_Hlzq from Services inner join Services_Lb on "
                   "Services.Services_Lb=Services_Lb.Child_Num where S_zt=0");
// As with the services, the closing where clause takes further conditions, and a product without a
// matching category is not offered.
const QString kProductsSql =
    QStringLiteral("select P_ID,P_Name,P_Unit,NoteName,P_S_Price from Product inner join Product_Lb on "
                   "Product.Product_Lb=Product_Lb.Child_Num where P_ZT=0");

// The results' second column counts the rows.
QList<zd::GridColumn> counted(QList<zd::GridColumn> columns)
{
    // The list must have at least two columns. It is passed by value, so the caller's columns stay
    // unchanged.
    columns[1].footerKind = zd::FooterKind::Count;
    return columns;
}

QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* label = makeControl<QLabel>(name, parent);
    label->setMinimumWidth(160);
    return label;
}

// Each call goes into the row after the last one, so the captions appear in the order of the
// calls.
void addLine(QGridLayout* rows, const QString& caption, QWidget* field)
{
    const int row = rows->rowCount();
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    rows->addWidget(label, row, 0);
    rows->addWidget(field, row, 1);
}

// The count taken from a search is typed over, not after: "10" typed into "0" gives 10.
void focusCount(QLineEdit* count)
{
    count->setFocus();
    count->selectAll();
}

// A list price text of a label as money; an empty or unreadable one is 0.
Currency priceOf(const QLabel* label)
{
    return Currency::parse(label->text()).value_or(Currency());
}

} // namespace

// The count reacts to textChanged, so a count set by the program also updates the total. The two
// money fields react to textEdited, which Qt sends for typing only. A value written into one of
// them by the code therefore does not start a calculation back in the other direction.
ItemAmounts::ItemAmounts(zd::NumberEdit* count, zd::NumberEdit* unitPrice, zd::NumberEdit* total,
                         QObject* parent)
    : QObject(parent), m_count(count), m_price(unitPrice), m_total(total)
{
    connect(m_count, &QLineEdit::textChanged, this, &ItemAmounts::countChanged);
    connect(m_price, &QLineEdit::textEdited, this, &ItemAmounts::unitPriceTyped);
    connect(m_total, &QLineEdit::textEdited, this, &ItemAmounts::totalTyped);
}

// Stores the price before showing the total, which is worked out from m_unitPrice and not from the
// field.
void ItemAmounts::setUnitPrice(Currency price)
{
    m_unitPrice = price;
    m_price->setValue(price);
    showTotal();
}

// The total follows through textChanged; when the text stays the same there is no signal and the
// total is left as it is.
void ItemAmounts::setCount(int count)
{
    m_count->setValue(count);
}

// With a unit price of 25 and a count of 4 this shows 100; an empty or zero count shows 0.
void ItemAmounts::showTotal()
{
    m_total->setValue(m_unitPrice * m_count->intValue());
}

void ItemAmounts::countChanged()
{
    showTotal();
}

void ItemAmounts::unitPriceTyped()
{
    m_unitPrice = m_price->value();
    showTotal();
}

// Works backwards from an agreed total: 100 for a count of 4 makes the unit price 25. The total
// keeps the typed text, because showTotal() is not called here.
void ItemAmounts::totalTyped()
{
    const int count = m_count->intValue();
    // Without a count there is nothing to divide by, so the unit price stays as it was.
    if (count == 0)
        return;
    m_unitPrice = m_total->value() / count;
    m_price->setValue(m_unitPrice);
}

// The order matters. The searches are filled first, because the page builders work on them, and
// the panels exist before the tab signal that hides them is connected.
TFtcfwAdd::TFtcfwAdd(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1", this)), TabSheet1(nullptr),
      TabSheet2(nullptr), Edit1(makeControl<QLineEdit>("Edit1", this)),
      SpeedButton1(makeControl<QPushButton>("SpeedButton1", QStringLiteral("..."), this)),
      Label5(valueLabel("Label5", this)), Label6(valueLabel("Label6", this)),
      Label7(valueLabel("Label7", this)), Label8(valueLabel("Label8", this)),
      Edit2(makeControl<zd::NumberEdit>("Edit2", 0, this)),
      Edit3(makeControl<zd::NumberEdit>("Edit3", 0, this)),
      Edit4(makeControl<zd::NumberEdit>("Edit4", 2, this)),
      Edit5(makeControl<zd::NumberEdit>("Edit5", 2, this)), Edit6(makeControl<QLineEdit>("Edit6", this)),
      Panel1(nullptr), DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1", this)),
      CDS_Fw(makeControl<zd::ClientDataSet>("CDS_Fw", this)), Edit7(makeControl<QLineEdit>("Edit7", this)),
      SpeedButton2(makeControl<QPushButton>("SpeedButton2", QStringLiteral("..."), this)),
      Label15(valueLabel("Label15", this)), Label16(valueLabel("Label16", this)),
      Label17(valueLabel("Label17", this)), Label18(valueLabel("Label18", this)),
      Edit8(makeControl<zd::NumberEdit>("Edit8", 0, this)),
      Edit9(makeControl<zd::NumberEdit>("Edit9", 2, this)),
      Edit10(makeControl<zd::NumberEdit>("Edit10", 2, this)),
      Edit11(makeControl<zd::NumberEdit>("Edit11", 2, this)), Edit12(makeControl<QLineEdit>("Edit12", this)),
      Panel2(nullptr), DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2", this)),
      CDS_Cp(makeControl<zd::ClientDataSet>("CDS_Cp", this)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("确定"), this)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("Ftcfwadd"));
    setWindowTitle(QStringLiteral("添加套餐包含服务项目或产品"));

    // The two null places are the panel and the page; buildResultPanel and buildPage fill them in.
    m_services = {
        Edit1,        SpeedButton1,
        nullptr,      nullptr,
        DBGridEh1,    CDS_Fw,
        kServicesSql, {QStringLiteral("S_ID"), QStringLiteral("S_Name"), QStringLiteral("S_Name_Code")}};
    m_products = {
        Edit7,        SpeedButton2,
        nullptr,      nullptr,
        DBGridEh2,    CDS_Cp,
        kProductsSql, {QStringLiteral("P_ID"), QStringLiteral("P_Name"), QStringLiteral("P_Name_Code")}};
    m_serviceAmounts = new ItemAmounts(Edit2, Edit4, Edit5, this);
    m_productAmounts = new ItemAmounts(Edit8, Edit10, Edit11, this);

    TabSheet1 = buildServicePage();
    TabSheet2 = buildProductPage();
    PageControl1->addTab(TabSheet1, QStringLiteral("添加服务项目"));
    PageControl1->addTab(TabSheet2, QStringLiteral("添加产品"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));

    SetDBGrid(this);
    // The original price is shown for comparison; the price to be charged is typed into Edit10.
    Edit9->setReadOnly(true);
    // Enter belongs to the search boxes and the fields, never to a button.
    SpeedButton1->setAutoDefault(false);
    SpeedButton2->setAutoDefault(false);
    Edit1->installEventFilter(this);
    Edit7->installEventFilter(this);

    // Enter walks the fields of the page in front (the other page's are not visible); in the
    // remark it is "确定". The service page's total goes on to the remark.
    setWindowKeys(this, {Edit2, Edit4, Edit6, Edit8, Edit10, Edit11, Edit12}, [this] { accept(); });
    // Edit5 is not in the list above, so eventFilter moves Enter on to the remark.
    Edit5->installEventFilter(this);

    connect(Edit1, &QLineEdit::returnPressed, this, &TFtcfwAdd::searchServices);
    connect(Edit7, &QLineEdit::returnPressed, this, &TFtcfwAdd::searchProducts);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFtcfwAdd::listServices);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFtcfwAdd::listProducts);
    // A panel left open would be there again on return to its page, and Enter in the search box
    // would take its row instead of searching.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        Panel1->hide();
        Panel2->hide();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 420);
}

// Connects a search's grid to its dataset and frames it with two buttons. The button for taking, a
// double click and, through the event filter, Enter in the grid lead to the same action. Must run
// before buildPage, which gives the panel its final parent.
QFrame* TFtcfwAdd::buildResultPanel(const char* name, ItemSearch& search,
                                    const QList<zd::GridColumn>& columns, const std::function<void()>& take)
{
    auto* panel = makeControl<QFrame>(name, this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    search.grid->setDataSet(search.results);
    search.grid->setColumns(counted(columns));
    auto* pick = makeControl<QPushButton>("Take", QStringLiteral("选中"), panel);
    auto* cancel = makeControl<QPushButton>("Cancel", QStringLiteral("取消"), panel);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(search.grid, 1);
    layout->addLayout(buttonRow({pick, cancel}));
    connect(pick, &QPushButton::clicked, this, take);
    connect(cancel, &QPushButton::clicked, panel, &QWidget::hide);
    connect(search.grid, &zd::DataGrid::cellDoubleClicked, this, take);
    search.grid->view()->installEventFilter(this);
    // An explicit hide is needed, since Qt shows the other children together with their parent.
    panel->hide();
    search.panel = panel;
    return panel;
}

// A group box of captioned rows.
QGroupBox* TFtcfwAdd::captionedGroup(const char* name, const QString& caption,
                                     const QList<std::pair<QString, QWidget*>>& lines, QWidget* page)
{
    // The fields are created as children of the dialog; adding them to this layout makes them
    // children of the group.
    auto* group = makeControl<QGroupBox>(name, caption, page);
    auto* rows = new QGridLayout(group);
    for (const auto& [text, field] : lines)
        addLine(rows, text, field);
    return group;
}

// Search row, result panel, the picked item's group and the fields' group, top to bottom.
QWidget* TFtcfwAdd::buildPage(ItemSearch& search, QFrame* panel, QGroupBox* info, QGroupBox* fields)
{
    auto* page = new QWidget(this);
    search.edit->setToolTip(QStringLiteral("可以输入项目编号、名称或简码查询"));
    search.edit->setPlaceholderText(search.edit->toolTip());
    search.button->setToolTip(QStringLiteral("查询服务项目"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(search.edit, 1);
    searchRow->addWidget(search.button);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(searchRow);
    layout->addWidget(info);
    layout->addWidget(fields);
    layout->addStretch();
    // The results cover the page's groups rather than squeezing in between them.
    panel->setParent(page);
    panel->hide();
    search.page = page;
    // Installed after search.page and search.panel are set, because a resize of the page leads
    // straight to placePanel.
    page->installEventFilter(this);
    return page;
}

// The panel is in no layout, so its place is calculated here, in the coordinates of the page. It
// starts just below the search box and reaches to the page's margins. With margins of 9, a box
// ending at 31 and a page of 540 by 380, top is 31+4+1=36, the width 522 and the height 335.
void TFtcfwAdd::placePanel(const ItemSearch& s)
{
    const QMargins margins = s.page->layout()->contentsMargins();
    const int top = s.edit->geometry().bottom() + margins.top() / 2 + 1;
    s.panel->setGeometry(margins.left(), top, s.page->width() - margins.left() - margins.right(),
                         s.page->height() - top - margins.bottom());
    // The groups are siblings of the panel and could otherwise be drawn over it.
    s.panel->raise();
}

// The panel is built in a statement of its own, so that Panel1 and m_services.panel are set when
// buildPage receives them.
QWidget* TFtcfwAdd::buildServicePage()
{
    Panel1 =
        buildResultPanel("Panel1", m_services,
                         {listColumn("S_ID", "项目编号", 80), listColumn("S_Name", "项目名称", 150),
                          listColumn("NoteName", "所属类别", 100), listColumn("S_Price", "单价", 70, "0.00"),
                          listColumn("S_Hlzq", "护理周期", 70)},
                         [this] { takeService(); });
    return buildPage(m_services, Panel1,
                     captionedGroup("GroupBox1", QStringLiteral("服务项目信息"),
                                    {{QStringLiteral("项目编号："), Label5},
                                     {QStringLiteral("项目名称："), Label6},
                                     {QStringLiteral("所属类别："), Label7},
                                     {QStringLiteral("单    价："), Label8}},
                                    this),
                     captionedGroup("GroupBox2", QStringLiteral("服务次数设置"),
                                    {{QStringLiteral("服务次数："), Edit2},
                                     {QStringLiteral("护理周期："), Edit3},
                                     {QStringLiteral("优惠单价："), Edit4},
                                     {QStringLiteral("价格合计："), Edit5},
                                     {QStringLiteral("备注信息："), Edit6}},
                                    this));
}

QWidget* TFtcfwAdd::buildProductPage()
{
    Panel2 = buildResultPanel("Panel2", m_products,
                              {listColumn("P_ID", "产品编号", 80), listColumn("P_Name", "产品名称", 150),
                               listColumn("P_Unit", "单位", 50), listColumn("NoteName", "所属类别", 100),
                               listColumn("P_S_Price", "单价", 70, "0.00")},
                              [this] { takeProduct(); });
    return buildPage(m_products, Panel2,
                     captionedGroup("GroupBox3", QStringLiteral("产品信息"),
                                    {{QStringLiteral("产品编号："), Label15},
                                     {QStringLiteral("产品名称："), Label16},
                                     {QStringLiteral("所属类别："), Label17},
                                     {QStringLiteral("单    价："), Label18}},
                                    this),
                     captionedGroup("GroupBox4", QStringLiteral("可用数量设置"),
                                    {{QStringLiteral("可用数量："), Edit8},
                                     {QStringLiteral("原始单价："), Edit9},
                                     {QStringLiteral("优惠单价："), Edit10},
                                     {QStringLiteral("价格合计："), Edit11},
                                     {QStringLiteral("备注信息："), Edit12}},
                                    this));
}

int TFtcfwAdd::page() const
{
    return PageControl1->currentIndex();
}

void TFtcfwAdd::setPage(int page)
{
    PageControl1->setCurrentIndex(page);
}

// Enter in a search box has two meanings. While the result panel is open it takes the current row
// and ignores the text; otherwise it searches for the text and takes the first match at once,
// without opening the panel. False means that nothing was searched, the query failed or nothing
// was found.
bool TFtcfwAdd::search(ItemSearch& s, const std::function<void()>& take, QLineEdit* next)
{
    if (s.panel->isVisible()) {
        take();
        return true;
    }
    const QString text = s.edit->text().trimmed();
    if (text.isEmpty())
        return false;
    // The query runs into a dataset of its own, so a failed or empty search leaves the earlier
    // results and the fields as they were.
    zd::ClientDataSet found;
    if (!Select_SQL(s.baseSql + QStringLiteral(" and ") + containsCondition(s.searchColumns, text), found) ||
        found.isEmpty())
        return false;
    s.results->loadPacket(found.toPacket());
    s.results->first();
    take();
    focusCount(next);
    return true;
}

// Opens the panel before the query runs, so it is shown even if the query fails. The focus goes to
// the search box, where Up, Down and Enter then work on the listed rows.
bool TFtcfwAdd::listAll(ItemSearch& s)
{
    placePanel(s);
    s.panel->show();
    s.edit->setFocus();
    return Select_SQL(s.baseSql, *s.results);
}

bool TFtcfwAdd::searchServices()
{
    return search(
        m_services, [this] { takeService(); }, Edit2);
}

bool TFtcfwAdd::searchProducts()
{
    return search(
        m_products, [this] { takeProduct(); }, Edit8);
}

bool TFtcfwAdd::listServices()
{
    return listAll(m_services);
}

bool TFtcfwAdd::listProducts()
{
    return listAll(m_products);
}

// Without a current row it returns before hiding, so an open empty panel stays open.
void TFtcfwAdd::takeService()
{
    if (!CDS_Fw->active() || CDS_Fw->isEmpty())
        return;
    Panel1->hide();
    const QString code = CDS_Fw->fieldByName(u"S_ID").asString();
    // Replaces the search text by the code found. The code that is saved later comes from Label5,
    // so further typing in the box does not alter the picked service.
    Edit1->setText(code);
    Label5->setText(code);
    Label6->setText(CDS_Fw->fieldByName(u"S_Name").asString());
    Label7->setText(CDS_Fw->fieldByName(u"NoteName").asString());
    Label8->setText(CDS_Fw->fieldByName(u"S_Price").asString());
    Edit3->setValue(int(CDS_Fw->fieldByName(u"S_Hlzq").asInteger()));
    // Sets the discounted price to the list price as a starting point and recalculates the total
    // with the present count.
    m_serviceAmounts->setUnitPrice(CDS_Fw->fieldByName(u"S_Price").asCurrency());
    focusCount(Edit2);
}

void TFtcfwAdd::takeProduct()
{
    if (!CDS_Cp->active() || CDS_Cp->isEmpty())
        return;
    Panel2->hide();
    // Kept in a member because writeRow takes the code from here and not from the search box,
    // which can still be typed in.
    Labelcpbh = CDS_Cp->fieldByName(u"P_ID").asString();
    Edit7->setText(Labelcpbh);
    Label15->setText(Labelcpbh);
    Label16->setText(CDS_Cp->fieldByName(u"P_Name").asString());
    Label17->setText(CDS_Cp->fieldByName(u"NoteName").asString());
    Label18->setText(CDS_Cp->fieldByName(u"P_S_Price").asString());
    const Currency price = CDS_Cp->fieldByName(u"P_S_Price").asCurrency();
    Edit9->setValue(price);
    // The discounted price starts out equal to the original price in Edit9, and the total follows.
    m_productAmounts->setUnitPrice(price);
    focusCount(Edit8);
}

// Fills the editor from the current row for a change. The item itself is fixed, so the search box
// and its button are hidden and the other tab is taken away; the amounts and the remark remain to
// be edited.
void TFtcfwAdd::prepareChange(const zd::ClientDataSet& row)
{
    const bool product = row.fieldByName(u"Package_LX").asInteger() == kProductPage;
    setWindowTitle(product ? QStringLiteral("修改套餐包含产品") : QStringLiteral("修改套餐包含服务项目"));
    // The wanted page is brought to the front first, so that the tab hidden next is not the
    // current one.
    setPage(product ? kProductPage : kServicePage);
    PageControl1->setTabVisible(product ? kServicePage : kProductPage, false);
    const QString code = row.fieldByName(u"S_ID").asString();
    const QString name = row.fieldByName(u"S_Name").asString();
    const QString category = row.fieldByName(u"Services_lb").asString();
    const QString listPrice = row.fieldByName(u"S_Price").asString();
    const int count = int(row.fieldByName(u"Package_CS").asInteger());
    const Currency unitPrice = row.fieldByName(u"Package_DJ").asCurrency();
    if (product) {
        Edit7->hide();
        SpeedButton2->hide();
        Labelcpbh = code;
        Label15->setText(code);
        Label16->setText(name);
        Label17->setText(category);
        Label18->setText(listPrice);
        Edit9->setValue(row.fieldByName(u"S_Price").asCurrency());
        // The total is worked out again from count and unit price; the stored ZJE is not read.
        // Setting the count may first show a total with the old price, which setUnitPrice then
        // corrects.
        m_productAmounts->setCount(count);
        m_productAmounts->setUnitPrice(unitPrice);
        Edit12->setText(row.fieldByName(u"BZ").asString());
        return;
    }
    Edit1->hide();
    SpeedButton1->hide();
    Label5->setText(code);
    Label6->setText(name);
    Label7->setText(category);
    Label8->setText(listPrice);
    m_serviceAmounts->setCount(count);
    m_serviceAmounts->setUnitPrice(unitPrice);
    Edit3->setValue(int(row.fieldByName(u"Package_ZQ").asInteger()));
    Edit6->setText(row.fieldByName(u"BZ").asString());
}

// Expects rows to be in append or edit state already, and leaves posting to the caller. Package_LX
// and Lx are not touched here, so a change cannot turn a service into a product.
void TFtcfwAdd::writeRow(zd::ClientDataSet& rows, int kind) const
{
    const bool product = kind == kProductPage;
    const ItemAmounts& amounts = product ? *m_productAmounts : *m_serviceAmounts;
    rows.fieldByName(u"S_ID").setAsString(product ? Labelcpbh : Label5->text());
    rows.fieldByName(u"S_Name").setAsString((product ? Label16 : Label6)->text());
    rows.fieldByName(u"Services_lb").setAsString((product ? Label17 : Label7)->text());
    // The service page has no field for the original price, so it is read back from the label's
    // text, where an unreadable text counts as 0.
    rows.fieldByName(u"S_Price").setAsFloat(product ? Edit9->value().toDouble() : priceOf(Label8).toDouble());
    rows.fieldByName(u"Package_CS").setAsInteger((product ? Edit8 : Edit2)->intValue());
    // Taken from ItemAmounts, which holds the price the total was calculated with, and not from
    // the text of the price field.
    rows.fieldByName(u"Package_DJ").setAsFloat(amounts.unitPrice().toDouble());
    // Takes the total as shown, so one typed by the user is stored as typed, even where count
    // times unit price would differ slightly.
    rows.fieldByName(u"ZJE").setAsFloat((product ? Edit11 : Edit5)->value().toDouble());
    // Only services have a care cycle; a product is stored with 0.
    rows.fieldByName(u"Package_ZQ").setAsInteger(product ? 0 : Edit3->intValue());
    rows.fieldByName(u"BZ").setAsString((product ? Edit12 : Edit6)->text());
}

// The page in front decides the kind, and Package_LX and its readable form Lx are written together
// so that they agree.
void TFtcfwAdd::Add_Package(zd::ClientDataSet& rows) const
{
    const int kind = page();
    if (kind != kServicePage && kind != kProductPage)
        return;
    rows.append();
    writeRow(rows, kind);
    rows.fieldByName(u"Package_LX").setAsInteger(kind);
    rows.fieldByName(u"Lx").setAsString(kind == kProductPage ? QStringLiteral("产品")
                                                             : QStringLiteral("服务"));
    rows.post();
}

void TFtcfwAdd::Modify_Package(zd::ClientDataSet& rows) const
{
    // There is no current row to change in a closed or empty dataset, so nothing is written.
    if (!rows.active() || rows.isEmpty())
        return;
    // The kind comes from the row itself and not from the page in front. A row of another kind is
    // left unchanged.
    const int kind = int(rows.fieldByName(u"Package_LX").asInteger());
    if (kind != kServicePage && kind != kProductPage)
        return;
    rows.edit();
    writeRow(rows, kind);
    rows.post();
}

// In a change the search box was hidden by prepareChange, so the focus goes to the count instead.
// isHidden() reports that explicit hide, which is why prepareChange has to run before the dialog
// is shown.
void TFtcfwAdd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (page() == kProductPage)
        (Edit7->isHidden() ? static_cast<QWidget*>(Edit8) : Edit7)->setFocus();
    else
        (Edit1->isHidden() ? static_cast<QWidget*>(Edit2) : Edit1)->setFocus();
}

bool TFtcfwAdd::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps a result panel fitted to its page. The event is not consumed: it goes on to QDialog
    // below.
    if (event->type() == QEvent::Resize) {
        for (const ItemSearch* p : {&m_services, &m_products}) {
            if (watched == p->page)
                placePanel(*p);
        }
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    ItemSearch* s = watched == Edit1 ? &m_services : watched == Edit7 ? &m_products : nullptr;
    // Moves through the results while the focus stays in the search box. The key is consumed even
    // if there are no results yet.
    if (s && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (s->results->active())
            key == Qt::Key_Up ? s->results->prior() : s->results->next();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (watched == Edit5) {
            Edit6->setFocus();
            return true;
        }
        // Enter in a result grid takes its row.
        if (watched == DBGridEh1->view()) {
            takeService();
            return true;
        }
        if (watched == DBGridEh2->view()) {
            takeProduct();
            return true;
        }
    }
    // Enter in a search box also gets here, so the line edit still sends returnPressed and the
    // search starts.
    return QDialog::eventFilter(watched, event);
}

// The fields a package dataset needs for this editor. The names must match those used in writeRow,
// Add_Package and prepareChange; S_ID, S_Name and S_Price hold the values of a product as well.
QList<zd::FieldDef> packageItemFields()
{
    using zd::FieldType;
    return {{QStringLiteral("S_ID"), FieldType::String, 20},
            {QStringLiteral("S_Name"), FieldType::String, 100},
            {QStringLiteral("S_Price"), FieldType::Float, 0},
            {QStringLiteral("Package_CS"), FieldType::Integer, 0},
            {QStringLiteral("Package_DJ"), FieldType::Float, 0},
            {QStringLiteral("ZJE"), FieldType::Float, 0},
            {QStringLiteral("Package_ZQ"), FieldType::Integer, 0},
            {QStringLiteral("BZ"), FieldType::String, 100},
            {QStringLiteral("Package_LX"), FieldType::Integer, 0},
            {QStringLiteral("Lx"), FieldType::String, 20},
            {QStringLiteral("Services_lb"), FieldType::String, 50}};
}

// Runs the editor modally and returns true after OK, false when it was cancelled or there was no
// row to change. rows must have the fields of packageItemFields(). Its current row must stay the
// same while the dialog is open, because Modify_Package writes to whichever row is current
// afterwards.
bool editPackageItem(QWidget* parent, zd::ClientDataSet& rows, bool changeCurrent)
{
    if (changeCurrent && (!rows.active() || rows.isEmpty()))
        return false;
    TFtcfwAdd editor(parent);
    if (changeCurrent)
        editor.prepareChange(rows);
    if (zd::execModal(editor) != QDialog::Accepted)
        return false;
    if (changeCurrent)
        editor.Modify_Package(rows);
    else
        editor.Add_Package(rows);
    return true;
}

// Puts editPackageItem into the caller's hook, so code holding the hook can open the editor
// without knowing this dialog class.
void registerPackageItemEditor(PackageItemEditor& hook)
{
    hook = editPackageItem;
}
