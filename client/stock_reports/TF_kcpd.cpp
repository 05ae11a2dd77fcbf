/*
 * Collects counted quantities of the branch's products, compares them with the booked stock and
 * sends the list to the server as a correction. search() or the panel fills CDS_Spxx,
 * pickProduct() copies one of its rows into m_held, and confirmCount() turns m_held and the
 * quantity in Edit2 into a row of ClientDataSet1. That data set is created in memory by the
 * constructor and holds the counts until correct() has sent them. Until then they exist only in
 * this window, so done() asks before it closes with rows left.
 */
#include "client/stock_reports/TF_kcpd.h"

#include "client/core/GridRoutines.h"
#include "client/core/TF_SeTtitle.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "client/payments/RetryRequest.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Currency.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Works on its own copy of the column, so it can wrap a titledColumn() call inside the column
// list.
zd::GridColumn summed(zd::GridColumn c)
{
    c.footerKind = zd::FooterKind::Sum;
    return c;
}

} // namespace

// The inner join drops stock rows whose product is missing, while the left join keeps products
// without a category, with an empty NoteName. Only rows of the given branch are read.
QString stocktakeProductSql(const QString& search, const QString& chainId)
{
    QString sql = u"select a.id,a.P_ID,b.P_Name,c.NoteName,b.P_Tm,b.P_Unit,b.P_Specification,a.P_SL,b.P_Bz "
                  "from Stock a inner join Product b on a.P_ID=b.P_ID left join Product_Lb c on "
                  "b.Product_Lb=c.Child_Num where a.Chain_ID="_s +
                  QuotedStr(chainId);
    const QString text = search.trimmed();
    // The brackets around the "or" tests are needed: "and" binds tighter, so without them a match
    // on name or bar code would bring in rows of other branches. A search of blanks only adds no
    // test and lists every product of the branch.
    if (!text.isEmpty())
        sql += u" and ("_s + containsSql(u"a.P_ID"_s, text) + u" or "_s + containsSql(u"b.P_Name"_s, text) +
               u" or "_s + containsSql(u"b.P_Name_Code"_s, text) + u" or "_s +
               containsSql(u"b.P_Tm"_s, text) + u')';
    return sql;
}

TF_kcpd::TF_kcpd(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1")),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1")), Label3(makeControl<QLabel>("Label3", u"0"_s)),
      Edit2(makeControl<zd::NumberEdit>("Edit2", 3)), BitBtn1(makeControl<QPushButton>("BitBtn1", u"确定"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"删除"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"修正"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"打印"_s)),
      BitBtn5(makeControl<QPushButton>("BitBtn5", u"导出"_s)),
      BitBtn6(makeControl<QPushButton>("BitBtn6", u"退出"_s)), Panel1(makeControl<QWidget>("Panel1")),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_Spxx(new zd::ClientDataSet(this)),
      BitBtn7(makeControl<QPushButton>("BitBtn7", u"选中"_s)),
      BitBtn8(makeControl<QPushButton>("BitBtn8", u"取消"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), ClientDataSet1(new zd::ClientDataSet(this)),
      PopupMenu1(new QMenu(this)), m_request(new RetryRequest)
{
    setObjectName(u"F_kcpd"_s);
    setWindowTitle(u"库存盘点"_s);
    CDS_Spxx->setObjectName(u"CDS_Spxx"_s);
    ClientDataSet1->setObjectName(u"ClientDataSet1"_s);
    ClientDataSet1->addFieldDef(u"p_id"_s, zd::FieldType::String, 50);
    ClientDataSet1->addFieldDef(u"p_name"_s, zd::FieldType::String, 100);
    ClientDataSet1->addFieldDef(u"lb"_s, zd::FieldType::String, 50);
    ClientDataSet1->addFieldDef(u"tm"_s, zd::FieldType::String, 20);
    ClientDataSet1->addFieldDef(u"dw"_s, zd::FieldType::String, 20);
    ClientDataSet1->addFieldDef(u"kcsl"_s, zd::FieldType::Float);
    ClientDataSet1->addFieldDef(u"pdsl"_s, zd::FieldType::Float);
    ClientDataSet1->addFieldDef(u"tsl"_s, zd::FieldType::Float);
    ClientDataSet1->addFieldDef(u"bz"_s, zd::FieldType::String, 200);
    ClientDataSet1->addFieldDef(u"id"_s, zd::FieldType::Integer);
    // Creates the empty set from the definitions above. confirmCount() fills these fields by name,
    // so a field added there needs a definition here first.
    ClientDataSet1->createDataSet();
    SpeedButton1->setText(u">"_s);
    Edit2->setValue(0);
    BitBtn4->setToolTip(u"F5"_s);
    BitBtn5->setToolTip(u"F6"_s);

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6})
        tools->addWidget(b);
    tools->addStretch();
    auto* entry = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{new QLabel(u"产品编号："_s), Edit1, SpeedButton1,
                                                      new QLabel(u"库存数量："_s), Label3,
                                                      new QLabel(u"盘点数量："_s), Edit2, BitBtn1})
        entry->addWidget(w);
    entry->addStretch();

    auto number = titledColumn(u"P_ID"_s, u"产品编号"_s, 90);
    number.footerKind = zd::FooterKind::Text;
    number.footerText = u"记录数："_s;
    auto name = titledColumn(u"P_Name"_s, u"产品名称"_s, 130);
    name.footerKind = zd::FooterKind::Count;
    DBGridEh2->setDataSet(CDS_Spxx);
    DBGridEh2->setColumns(
        {number, name, titledColumn(u"NoteName"_s, u"产品类别"_s, 90),
         titledColumn(u"P_Tm"_s, u"产品条码"_s, 100), titledColumn(u"P_Unit"_s, u"单位"_s, 50),
         titledColumn(u"P_SL"_s, u"库存数量"_s, 70), titledColumn(u"P_Bz"_s, u"备注"_s, 100)});
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(DBGridEh2, 1);
    panel->addLayout(buttonRow({BitBtn7, BitBtn8}));
    // Stays hidden until search() finds several products or SpeedButton1 opens it.
    Panel1->hide();

    // The two column objects are used again for the counted list. Only the field names change, to
    // those of ClientDataSet1; title, width and footer remain.
    number.fieldName = u"p_id"_s;
    name.fieldName = u"p_name"_s;
    DBGridEh1->setDataSet(ClientDataSet1);
    DBGridEh1->setColumns(
        {number, name, titledColumn(u"lb"_s, u"产品类别"_s, 90), titledColumn(u"tm"_s, u"产品条码"_s, 100),
         titledColumn(u"dw"_s, u"单位"_s, 50), summed(titledColumn(u"kcsl"_s, u"库存数量"_s, 70)),
         summed(titledColumn(u"pdsl"_s, u"盘点数量"_s, 70)),
         summed(titledColumn(u"tsl"_s, u"差异数量"_s, 70)), titledColumn(u"bz"_s, u"备注"_s, 100)});
    PopupMenu1->addAction(u"设置显示列"_s, this, [this] { SeTtitle(DBGridEh1); });
    PopupMenu1->addAction(u"删除"_s, this, &TF_kcpd::deleteCount);
    PopupMenu1->addAction(u"打印"_s, this, &TF_kcpd::print);
    PopupMenu1->addAction(u"导出"_s, this, &TF_kcpd::exportGrid);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position relative to the grid, while popup() needs it relative to the
    // screen.
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGridEh1->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(entry);
    layout->addWidget(Panel1, 2);
    layout->addWidget(DBGridEh1, 3);
    resize(900, 560);
    SetDBGrid(this);

    connect(SpeedButton1, &QToolButton::clicked, this, &TF_kcpd::togglePanel);
    connect(Edit1, &QLineEdit::returnPressed, this, &TF_kcpd::search);
    connect(Edit2, &QLineEdit::returnPressed, this, &TF_kcpd::confirmCount);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_kcpd::confirmCount);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_kcpd::deleteCount);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_kcpd::correct);
    connect(BitBtn4, &QPushButton::clicked, this, &TF_kcpd::print);
    connect(BitBtn5, &QPushButton::clicked, this, &TF_kcpd::exportGrid);
    connect(BitBtn6, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn7, &QPushButton::clicked, this, &TF_kcpd::pickProduct);
    connect(BitBtn8, &QPushButton::clicked, Panel1, &QWidget::hide);
    connect(DBGridEh2, &zd::DataGrid::cellDoubleClicked, this, [this] { pickProduct(); });
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { pickProduct(); });
    // Enter belongs to the fields, never to a default button.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    onEnter({DBGridEh2}, [this] { pickProduct(); });
    Edit1->setFocus();
}

// m_request is a plain pointer owned by the window, so it has to be deleted here; the data sets
// and the menu go with the window as its children. It lives as long as the window because a failed
// correction may be sent again later.
TF_kcpd::~TF_kcpd()
{
    delete m_request;
}

// Replaces the contents of CDS_Spxx. The product being counted is not affected, since
// pickProduct() has copied it into m_held.
bool TF_kcpd::loadProducts(const QString& search)
{
    zd::HourglassGuard hourglass;
    return Select_SQL(stocktakeProductSql(search, Chain_ID), *CDS_Spxx);
}

// Opening loads the list afresh and without a search text, whatever Edit1 holds. The panel opens
// even when loading fails.
void TF_kcpd::togglePanel()
{
    if (Panel1->isVisible()) {
        Panel1->hide();
        return;
    }
    loadProducts(QString());
    Panel1->show();
}

// There are three outcomes: no product or a failed query leaves the focus in Edit1 for another
// try, a single product is taken at once, and several open the panel for a choice.
void TF_kcpd::search()
{
    if (!loadProducts(Edit1->text()) || CDS_Spxx->isEmpty()) {
        Edit1->setFocus();
        return;
    }
    if (CDS_Spxx->recordCount() == 1) {
        pickProduct();
        return;
    }
    Panel1->show();
    DBGridEh2->setFocus();
}

// The row is copied as a whole into m_held, because the next search replaces CDS_Spxx while
// confirmCount() still needs these values. An empty list changes nothing, so a product held
// earlier stays.
void TF_kcpd::pickProduct()
{
    if (CDS_Spxx->isEmpty())
        return;
    Panel1->hide();
    Held held;
    held.stockId = CDS_Spxx->fieldByName(u"id").asInteger();
    held.id = CDS_Spxx->fieldByName(u"P_ID").asString();
    held.name = CDS_Spxx->fieldByName(u"P_Name").asString();
    held.category = CDS_Spxx->fieldByName(u"NoteName").asString();
    held.barCode = CDS_Spxx->fieldByName(u"P_Tm").asString();
    held.unit = CDS_Spxx->fieldByName(u"P_Unit").asString();
    held.remark = CDS_Spxx->fieldByName(u"P_Bz").asString();
    held.booked = CDS_Spxx->fieldByName(u"P_SL").asFloat();
    m_held = held;
    // The booked quantity is offered as the count and selected below: typing replaces it, and
    // Enter alone confirms a stock without difference.
    Edit2->setValue(zd::Currency::fromDouble(held.booked));
    Label3->setText(QString::number(held.booked));
    Edit1->setText(held.name);
    Edit2->setFocus();
    Edit2->selectAll();
}

// Dropping m_held makes a second Enter in Edit2 do nothing, so one count is not added twice. The
// focus returns to Edit1 for the next product.
void TF_kcpd::forgetProduct()
{
    m_held.reset();
    Edit1->clear();
    Edit2->setValue(0);
    Label3->setText(u"0"_s);
    Edit1->setFocus();
}

// Keeps one row per product, which the check on p_id ensures. A product counted in several places
// is confirmed several times, and its quantities add up. With 10 booked, a first count of 4 gives
// pdsl 4 and tsl -6; a second of 5 gives pdsl 9 and tsl -1. A negative tsl thus means that fewer
// were found than booked.
void TF_kcpd::confirmCount()
{
    if (!m_held)
        return;
    const double count = Edit2->value().toDouble();
    // A successful locate() also makes the found row the current one, so the reads and the edit
    // below work on it.
    if (ClientDataSet1->locate(u"p_id", m_held->id)) {
        const double counted = ClientDataSet1->fieldByName(u"pdsl").asFloat() + count;
        ClientDataSet1->edit();
        ClientDataSet1->fieldByName(u"pdsl").setAsFloat(counted);
        // Measured against the kcsl stored at the first count, so a row keeps one booked quantity
        // even if the stock is loaded again in between.
        ClientDataSet1->fieldByName(u"tsl").setAsFloat(counted -
                                                       ClientDataSet1->fieldByName(u"kcsl").asFloat());
    } else {
        const double booked = Label3->text().toDouble();
        ClientDataSet1->insert();
        ClientDataSet1->fieldByName(u"p_id").setAsString(m_held->id);
        ClientDataSet1->fieldByName(u"p_name").setAsString(m_held->name);
        ClientDataSet1->fieldByName(u"lb").setAsString(m_held->category);
        ClientDataSet1->fieldByName(u"tm").setAsString(m_held->barCode);
        ClientDataSet1->fieldByName(u"dw").setAsString(m_held->unit);
        ClientDataSet1->fieldByName(u"kcsl").setAsFloat(booked);
        ClientDataSet1->fieldByName(u"pdsl").setAsFloat(count);
        ClientDataSet1->fieldByName(u"tsl").setAsFloat(count - booked);
        ClientDataSet1->fieldByName(u"bz").setAsString(m_held->remark);
        // The id of the Stock row and not of the product; the grid does not show it, but it goes
        // to the server with the list.
        ClientDataSet1->fieldByName(u"id").setAsInteger(m_held->stockId);
    }
    // Ends both branches, the edit as well as the insert.
    ClientDataSet1->post();
    forgetProduct();
}

// Removes the current row with all quantities added to it, not just the last one confirmed.
void TF_kcpd::deleteCount()
{
    if (ClientDataSet1->isEmpty())
        return;
    if (zd::MessageBox::confirm(u"系统提示"_s, u"是否要删除该盘点信息？"_s))
        ClientDataSet1->del();
}

// Sends the whole list in one call. When the call fails, the method returns with the list
// unchanged, so the same counts can be sent again by another press.
void TF_kcpd::correct()
{
    if (ClientDataSet1->isEmpty())
        return;
    const Variant v0 = datasetVariant(*ClientDataSet1);
    {
        // The id is asked for with the bytes of the list itself: an unchanged list gives the same
        // content on a repeat, an edited one a different content.
        CallRequestScope request(m_request->idFor(ClientDataSet1->toPacket().toCborBytes()));
        if (!callServer(&TServerMethods1Client::Update_Stock_Kcpd, U_Name, Chain_ID, Chain_Name, v0))
            return;
    }
    // Reached only after a successful call, and outside the block, so the request scope has
    // already ended.
    m_request->succeeded();
    informationBox(u"修正库存完成！"_s);
    // Clears the counts now on the server, so they are not sent a second time and done() closes
    // without asking.
    ClientDataSet1->emptyDataSet();
}

void TF_kcpd::print()
{
    PrintGrid(DBGridEh1, u"库存查询"_s);
}

void TF_kcpd::exportGrid()
{
    SaveExcel(DBGridEh1);
}

// The two keys end here, as their buttons' tooltips promise; the others go on to QDialog, which
// among other things closes the window on Escape.
void TF_kcpd::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F5:
        print();
        return;
    case Qt::Key_F6:
        exportGrid();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The exit button, Escape and the window's close box all reach this method through reject(), so
// one check covers them. Answering no returns without calling the base method, and the window
// stays open with its counts.
void TF_kcpd::done(int result)
{
    if (!ClientDataSet1->isEmpty() &&
        !zd::MessageBox::confirm(u"系统提示"_s, u"有产品正在盘点，是否确定要退出？"_s))
        return;
    QDialog::done(result);
}
