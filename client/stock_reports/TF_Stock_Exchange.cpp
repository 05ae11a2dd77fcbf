/*
 * Moves stock between branches from a dialog with two tabs. On the entry tab a product search
 * fills CDS_Spxx, the picked row is held in members and labels, confirmed lines gather in the
 * in-memory CDS_Exchange, and saving sends them to the server in one call. The record tab reads
 * stored transfers into CDS_Record by SQL and audits, changes or deletes the current one. The
 * branch boxes are filled in the order of C_List, so a position in a box yields the branch id. The
 * enabled state of the audit, modify and delete buttons also decides whether the matching handlers
 * run from keys, menu or double-click.
 */
#include "client/stock_reports/TF_Stock_Exchange.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/TF_SeTtitle.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "client/payments/RetryRequest.h"
#include "client/stock_reports/TF_Stock_Exchange_Audit.h"
#include "client/stock_reports/TF_Stock_Exchange_XG.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Takes index 0 in both boxes of the record page, which is why queryRecords passes an offset of 1
// to idAt.
const QString kAllBranches = u"所有分店"_s;
const QString kSearchHint = u"可以输入产品编号、名称、名称简码查询"_s;

// The column is taken and returned by value, so the call can wrap titledColumn inside a column
// list. A Text footer under one column followed by a Count footer under the next reads as a single
// "记录数：" total.
zd::GridColumn footed(zd::GridColumn c, zd::FooterKind kind, const QString& text = {})
{
    c.footerKind = kind;
    c.footerText = text;
    return c;
}

// With summed set, the footer kind becomes Sum; otherwise the footer of the column passed in is
// kept.
zd::GridColumn money(zd::GridColumn c, bool summed = false)
{
    c.displayFormat = u"0.00"_s;
    if (summed)
        c.footerKind = zd::FooterKind::Sum;
    return c;
}

// Modify and delete touch an unaudited record of the operator's shipping branch only; a head
// office operator may ship from any branch.
QString recordCondition(qint64 id)
{
    // The state is tested inside the statement that writes, so a record audited after the grid was
    // loaded is left alone and the changed-row count comes back as 0. For id 57 and an operator of
    // "02" the condition is: where id=57 and zt=0 and Chain_ID_C='02'.
    QString sql = u" where id="_s + QString::number(id) + u" and zt=0"_s;
    if (Chain_ID != u"01"_s)
        sql += u" and Chain_ID_C="_s + QuotedStr(Chain_ID);
    return sql;
}

// Exec_SQL answers the rows a statement changed in Result_Str.
bool changedNothing()
{
    // Result_Str is shared, so ask this directly after an Exec_SQL that returned true and before
    // another statement runs.
    return Result_Str.trimmed() == u"0"_s;
}

} // namespace

// An empty search gives every product with p_zt=0; otherwise the text may match the number, the
// name or the name code.
QString transferProductSql(const QString& search)
{
    QString sql = u"select p_id,p_name,Product_Lb,P_Unit,P_Specification,P_S_Price,p_bz from Product "
                  "where p_zt=0"_s;
    // The brackets hold the three alternatives together. Without them "and" would bind tighter
    // than "or", and products with another p_zt would slip in through the name matches.
    if (!search.isEmpty())
        sql += u" and ("_s + containsSql(u"p_id"_s, search) + u" or "_s + containsSql(u"p_name"_s, search) +
               u" or "_s + containsSql(u"p_Name_Code"_s, search) + u')';
    return sql;
}

// Empty branch ids and an empty search add no condition. The value zje is computed from the
// product's present price, not from one stored with the transfer, so a price change also alters
// the totals of old records. Transfers of products whose p_zt is not 0 drop out through the join
// condition.
QString transferRecordSql(const QDate& from, const QDate& to, const QString& search,
                          const QString& shippingId, const QString& receivingId, bool unauditedOnly)
{
    // The upper bound is the day after "to", exclusive, so transfers made at any time on the last
    // day count. With both dates set to 10 May the range runs from 10 May up to, but not
    // including, 11 May.
    const QString format = QString::fromLatin1(kDateFormat);
    QString sql = u"select a.id,a.p_id,b.p_name,a.Chain_ID_C,a.Chain_ID_R,a.Chain_Name_C,a.Chain_Name_R,"
                  "a.U_Name,b.Product_Lb,b.P_Unit,b.P_Specification,b.P_S_Price,a.sl,a.sl*b.P_S_Price as zje,"
                  "a.zt,a.rq from Stock_Exchange a inner join Product b on a.p_id=b.P_ID where b.p_zt=0 and "
                  "a.rq>="_s +
                  QuotedStr(from.toString(format)) + u" and a.rq<"_s +
                  QuotedStr(to.addDays(1).toString(format));
    if (!shippingId.isEmpty())
        sql += u" and a.Chain_ID_C="_s + QuotedStr(shippingId);
    if (!receivingId.isEmpty())
        sql += u" and a.Chain_ID_R="_s + QuotedStr(receivingId);
    if (!search.isEmpty())
        sql += u" and ("_s + containsSql(u"a.p_id"_s, search) + u" or "_s +
               containsSql(u"b.p_name"_s, search) + u" or "_s + containsSql(u"b.p_Name_Code"_s, search) +
               u')';
    if (unauditedOnly)
        sql += u" and a.zt=0"_s;
    return sql;
}

// The controls are created in the initializer list because the two page builders only arrange and
// connect them. SpeedButton2 and PopupMenu1 start as null and are set by buildRecordPage.
TF_Stock_Exchange::TF_Stock_Exchange(QWidget* parent, Page page)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1")),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), ComboBox2(makeControl<QComboBox>("ComboBox2")),
      Edit1(makeControl<QLineEdit>("Edit1")), SpeedButton1(makeControl<QToolButton>("SpeedButton1")),
      Panel1(makeControl<QFrame>("Panel1")), DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      CDS_Spxx(new zd::ClientDataSet(this)), BitBtn8(makeControl<QPushButton>("BitBtn8", u"选中"_s)),
      BitBtn9(makeControl<QPushButton>("BitBtn9", u"取消"_s)), Label_P_ID(makeControl<QLabel>("Label_P_ID")),
      Label_P_Name(makeControl<QLabel>("Label_P_Name")), Label_P_Unit(makeControl<QLabel>("Label_P_Unit")),
      Label_P_Specification(makeControl<QLabel>("Label_P_Specification")),
      Edit2(makeControl<zd::NumberEdit>("Edit2", 0)), BitBtn1(makeControl<QPushButton>("BitBtn1", u"确定"_s)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_Exchange(new zd::ClientDataSet(this)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"修改产品"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"删除产品"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"打印"_s)),
      BitBtn5(makeControl<QPushButton>("BitBtn5", u"导出"_s)),
      BitBtn6(makeControl<QPushButton>("BitBtn6", u"保存(F5)"_s)),
      BitBtn7(makeControl<QPushButton>("BitBtn7", u"退出(Esc)"_s)),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1")),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2")), SpeedButton2(nullptr), PopupMenu1(nullptr),
      Edit3(makeControl<QLineEdit>("Edit3")), BitBtn10(makeControl<QPushButton>("BitBtn10", u"查询"_s)),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", u"显示未审核调拔"_s)),
      ComboBox3(makeControl<QComboBox>("ComboBox3")), ComboBox4(makeControl<QComboBox>("ComboBox4")),
      DBGridEh3(makeControl<zd::DataGrid>("DBGridEh3")), CDS_Record(new zd::ClientDataSet(this)),
      PopupMenu2(new QMenu(this)), BitBtn11(makeControl<QPushButton>("BitBtn11", u"审核"_s)),
      BitBtn12(makeControl<QPushButton>("BitBtn12", u"修改"_s)),
      BitBtn13(makeControl<QPushButton>("BitBtn13", u"删除"_s)),
      BitBtn14(makeControl<QPushButton>("BitBtn14", u"打印"_s)),
      BitBtn15(makeControl<QPushButton>("BitBtn15", u"导出"_s)),
      BitBtn16(makeControl<QPushButton>("BitBtn16", u"退出"_s)), m_request(new RetryRequest)
{
    setObjectName(u"F_Stock_Exchange"_s);
    setWindowTitle(u"分店调拔"_s);
    CDS_Spxx->setObjectName(u"CDS_Spxx"_s);
    CDS_Exchange->setObjectName(u"CDS_Exchange"_s);
    CDS_Record->setObjectName(u"CDS_Record"_s);
    // These definitions must precede createDataSet, as no query supplies the structure. Chain_ID_C
    // and Chain_ID_R have no grid column but travel to the server with each line.
    CDS_Exchange->addFieldDef(u"Chain_Name_C"_s, zd::FieldType::String, 100);
    CDS_Exchange->addFieldDef(u"Chain_Name_R"_s, zd::FieldType::String, 100);
    CDS_Exchange->addFieldDef(u"P_ID"_s, zd::FieldType::String, 20);
    CDS_Exchange->addFieldDef(u"P_NAME"_s, zd::FieldType::String, 50);
    CDS_Exchange->addFieldDef(u"P_Unit"_s, zd::FieldType::String, 20);
    CDS_Exchange->addFieldDef(u"P_Specification"_s, zd::FieldType::String, 20);
    CDS_Exchange->addFieldDef(u"P_S_Price"_s, zd::FieldType::Currency);
    CDS_Exchange->addFieldDef(u"SL"_s, zd::FieldType::Float);
    CDS_Exchange->addFieldDef(u"ZJE"_s, zd::FieldType::Currency);
    CDS_Exchange->addFieldDef(u"Chain_ID_C"_s, zd::FieldType::String, 20);
    CDS_Exchange->addFieldDef(u"Chain_ID_R"_s, zd::FieldType::String, 20);
    CDS_Exchange->createDataSet();

    // The page argument is later used directly as a tab index, so the order of these two calls has
    // to agree with the values of Page.
    PageControl1->addTab(buildEntryPage(), u"分店调拔"_s);
    PageControl1->addTab(buildRecordPage(), u"调拔记录查询"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    resize(1000, 600);
    SetDBGrid(this);

    // Box and list are filled together: entry i of ComboBox1 belongs to C_List.at(i). Sorting or
    // filtering one without the other would attach wrong branch ids to transfers.
    Load_Chain(ComboBox1, C_List);
    // Copying in the same order lets ComboBox2 share C_List with ComboBox1.
    for (int i = 0; i < ComboBox1->count(); ++i)
        ComboBox2->addItem(ComboBox1->itemText(i));
    // Qt selects the first entry added to an empty box, so the selection is removed to make the
    // operator choose the receiving branch.
    ComboBox2->setCurrentIndex(-1);
    // Outside branch "01" the shipping branch is fixed to the operator's own; recordCondition
    // applies the same limit to stored records.
    if (Chain_ID != u"01"_s) {
        ComboBox1->setCurrentIndex(ComboBox1->findText(Chain_Name));
        ComboBox1->setEnabled(false);
    } else {
        ComboBox1->setCurrentIndex(-1);
    }
    for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
        box->setMinimumWidth(110);
    // The extra first entry shifts the branches by one against C_List: index 1 here is
    // C_List.at(0).
    for (QComboBox* box : {ComboBox3, ComboBox4}) {
        box->addItem(kAllBranches);
        for (int i = 0; i < ComboBox1->count(); ++i)
            box->addItem(ComboBox1->itemText(i));
        box->setCurrentIndex(0);
    }
    const QDate today = zd::Clock::now().date();
    DateTimePicker1->setDate(today);
    DateTimePicker2->setDate(today);
    // Follows the resize above, which acts as the default size; done() stores the window again on
    // closing.
    zd::GridLayout::restoreWindow(*this);
    PageControl1->setCurrentIndex(page);

    connect(CDS_Record, &zd::ClientDataSet::currentChanged, this, &TF_Stock_Exchange::updateRecordButtons);
    // Connected only after the boxes are filled. Earlier, adding the entries and selecting index 0
    // would each have started a query while the dialog was still being built.
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &TF_Stock_Exchange::queryRecords);
    connect(ComboBox4, &QComboBox::currentIndexChanged, this, &TF_Stock_Exchange::queryRecords);
    // Enter belongs to the fields, never to a default button.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    (page == EntryPage ? static_cast<QWidget*>(Edit1) : static_cast<QWidget*>(Edit3))->setFocus();
}

TF_Stock_Exchange::~TF_Stock_Exchange()
{
    // The request object is given no Qt parent, so it has to be deleted by hand, unlike the
    // datasets created with this as parent.
    delete m_request;
}

// The page is created without a parent; addTab in the constructor hands it to the tab widget, and
// the layouts take over the controls placed in them.
QWidget* TF_Stock_Exchange::buildEntryPage()
{
    auto* page = new QWidget;
    Edit1->setToolTip(kSearchHint);
    Edit2->setValue(1);
    SpeedButton1->setText(u"…"_s);
    auto* branches = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{
             new QLabel(u"出货分店："_s), ComboBox1, new QLabel(u"调入分店："_s), ComboBox2,
             new QLabel(u"产品编号或名称："_s), Edit1, new QLabel(u"选择调拔信息"_s), SpeedButton1})
        branches->addWidget(w);
    branches->addStretch();

    DBGridEh1->setDataSet(CDS_Spxx);
    DBGridEh1->setColumns(
        {footed(titledColumn(u"p_id"_s, u"产品编号"_s, 90), zd::FooterKind::Text, u"记录数："_s),
         footed(titledColumn(u"p_name"_s, u"产品名称"_s, 130), zd::FooterKind::Count),
         titledColumn(u"Product_Lb"_s, u"产品类别"_s, 80), titledColumn(u"P_Unit"_s, u"单位"_s, 50),
         titledColumn(u"P_Specification"_s, u"规格"_s, 60),
         money(titledColumn(u"P_S_Price"_s, u"售价"_s, 70)), titledColumn(u"p_bz"_s, u"备注"_s, 100)});
    auto* picker = new QVBoxLayout(Panel1);
    picker->addWidget(DBGridEh1, 1);
    picker->addLayout(buttonRow({BitBtn8, BitBtn9}));
    Panel1->setFrameShape(QFrame::StyledPanel);
    // The picker stays closed until a search finds several products or the whole list is asked
    // for.
    Panel1->hide();

    auto* product = new QFormLayout;
    product->addRow(u"产品编号："_s, Label_P_ID);
    product->addRow(u"产品名称："_s, Label_P_Name);
    product->addRow(u"单位："_s, Label_P_Unit);
    product->addRow(u"规格："_s, Label_P_Specification);
    product->addRow(u"调出数量："_s, Edit2);
    auto* confirmRow = new QHBoxLayout;
    confirmRow->addLayout(product);
    confirmRow->addWidget(BitBtn1, 0, Qt::AlignBottom);
    confirmRow->addStretch();

    DBGridEh2->setDataSet(CDS_Exchange);
    DBGridEh2->setColumns(
        {footed(titledColumn(u"Chain_Name_C"_s, u"出货分店"_s, 90), zd::FooterKind::Count),
         titledColumn(u"Chain_Name_R"_s, u"调入分店"_s, 90), titledColumn(u"P_ID"_s, u"产品编号"_s, 90),
         titledColumn(u"P_NAME"_s, u"产品名称"_s, 120), titledColumn(u"P_Unit"_s, u"单位"_s, 50),
         titledColumn(u"P_Specification"_s, u"规格"_s, 60),
         money(titledColumn(u"P_S_Price"_s, u"售价"_s, 70)),
         footed(titledColumn(u"SL"_s, u"调出数量"_s, 70), zd::FooterKind::Sum),
         money(titledColumn(u"ZJE"_s, u"调出总值"_s, 80), true)});

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(branches);
    layout->addWidget(Panel1, 2);
    layout->addLayout(confirmRow);
    layout->addWidget(new QLabel(u"已添加的调拔产品"_s));
    layout->addWidget(DBGridEh2, 3);
    layout->addLayout(buttonRow({BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7}));

    connect(Edit1, &QLineEdit::returnPressed, this, &TF_Stock_Exchange::searchProducts);
    // Typing narrows the list only while the picker is open; with it closed, no query runs until
    // Enter is pressed.
    connect(Edit1, &QLineEdit::textChanged, this, [this] {
        if (Panel1->isVisible())
            loadProducts(Edit1->text());
    });
    connect(SpeedButton1, &QToolButton::clicked, this, &TF_Stock_Exchange::listAllProducts);
    connect(BitBtn8, &QPushButton::clicked, this, &TF_Stock_Exchange::pickProduct);
    connect(BitBtn9, &QPushButton::clicked, Panel1, &QWidget::hide);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { pickProduct(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Stock_Exchange::confirmLine);
    connect(Edit2, &QLineEdit::returnPressed, this, &TF_Stock_Exchange::confirmLine);
    connect(DBGridEh2, &zd::DataGrid::cellDoubleClicked, this, [this] { modifyLine(); });
    connect(BitBtn2, &QPushButton::clicked, this, &TF_Stock_Exchange::modifyLine);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_Stock_Exchange::deleteLine);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { PrintGrid(DBGridEh2, u"调拨商品"_s); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { SaveExcel(DBGridEh2); });
    connect(BitBtn6, &QPushButton::clicked, this, &TF_Stock_Exchange::saveLines);
    connect(BitBtn7, &QPushButton::clicked, this, &QDialog::reject);
    // Together with returnPressed on Edit1 and Edit2, these make a keyboard path: shipping branch,
    // receiving branch, search, picker if needed, quantity, and back to the search once
    // confirmLine has added the line.
    onEnter({ComboBox1}, [this] { ComboBox2->setFocus(); });
    onEnter({ComboBox2}, [this] { Edit1->setFocus(); });
    onEnter({DBGridEh1}, [this] { pickProduct(); });
    return page;
}

// Arranges the filter controls above the record grid and connects buttons, menu and double-click
// to the same handlers, so a rule placed in a handler holds for every way in.
QWidget* TF_Stock_Exchange::buildRecordPage()
{
    auto* page = new QWidget;
    Edit3->setToolTip(kSearchHint);
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
        picker->setCalendarPopup(true);
    }
    SpeedButton2 = dateRangeButton(this, "SpeedButton2", DateTimePicker1, DateTimePicker2, BitBtn10);
    SpeedButton2->setToolTip(u"更新查询日期"_s);
    // PopupMenu1 is just another pointer to the menu already attached to SpeedButton2, so this can
    // only follow the button's creation.
    PopupMenu1 = SpeedButton2->menu();
    PopupMenu1->setObjectName(u"PopupMenu1"_s);

    auto* dates = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{
             new QLabel(u"调拔日期："_s), DateTimePicker1, new QLabel(u"至"_s), DateTimePicker2, SpeedButton2,
             new QLabel(u"产品编号或名称："_s), Edit3, BitBtn10, CheckBox1})
        dates->addWidget(w);
    dates->addStretch();
    auto* branches = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{new QLabel(u"出货分店："_s), ComboBox3,
                                                      new QLabel(u"调入分店："_s), ComboBox4})
        branches->addWidget(w);
    branches->addStretch();

    DBGridEh3->setDataSet(CDS_Record);
    // The tick is read-only in the grid because a record becomes audited through auditRecord and
    // its dialog, not by editing the cell.
    auto audited = titledColumn(u"zt"_s, u"是否审核"_s, 60);
    audited.checkBox = true;
    audited.readOnly = true;
    DBGridEh3->setColumns(
        {footed(titledColumn(u"rq"_s, u"调拔日期"_s, 140), zd::FooterKind::Text, u"记录数："_s),
         footed(titledColumn(u"Chain_Name_C"_s, u"出货分店"_s, 90), zd::FooterKind::Count),
         titledColumn(u"Chain_Name_R"_s, u"调入分店"_s, 90), titledColumn(u"p_id"_s, u"产品编号"_s, 90),
         titledColumn(u"p_name"_s, u"产品名称"_s, 120), titledColumn(u"P_Unit"_s, u"单位"_s, 50),
         titledColumn(u"P_Specification"_s, u"规格"_s, 60),
         money(titledColumn(u"P_S_Price"_s, u"售价"_s, 70)),
         footed(titledColumn(u"sl"_s, u"调出数量"_s, 70), zd::FooterKind::Sum),
         money(titledColumn(u"zje"_s, u"调出总值"_s, 80), true), audited});
    PopupMenu2->setObjectName(u"PopupMenu2"_s);
    PopupMenu2->addAction(u"设置显示列"_s, this, [this] { SeTtitle(DBGridEh3); });
    // These entries are not disabled along with the buttons, so the handlers test the button state
    // themselves.
    PopupMenu2->addAction(u"审核"_s, this, &TF_Stock_Exchange::auditRecord);
    PopupMenu2->addAction(u"修改"_s, this, &TF_Stock_Exchange::modifyRecord);
    PopupMenu2->addAction(u"删除"_s, this, &TF_Stock_Exchange::deleteRecord);
    PopupMenu2->addAction(u"打印"_s, this, &TF_Stock_Exchange::printRecords);
    PopupMenu2->addAction(u"导出"_s, this, &TF_Stock_Exchange::exportRecords);
    DBGridEh3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(DBGridEh3->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(dates);
    layout->addLayout(branches);
    layout->addWidget(DBGridEh3, 1);
    layout->addLayout(buttonRow({BitBtn11, BitBtn12, BitBtn13, BitBtn14, BitBtn15, BitBtn16}));

    connect(Edit3, &QLineEdit::returnPressed, this, &TF_Stock_Exchange::queryRecords);
    connect(BitBtn10, &QPushButton::clicked, this, &TF_Stock_Exchange::queryRecords);
    // clicked reacts to the user alone; setting the box from code would not start a query.
    connect(CheckBox1, &QCheckBox::clicked, this, &TF_Stock_Exchange::queryRecords);
    connect(DBGridEh3, &zd::DataGrid::cellDoubleClicked, this, [this] { auditRecord(); });
    connect(BitBtn11, &QPushButton::clicked, this, &TF_Stock_Exchange::auditRecord);
    connect(BitBtn12, &QPushButton::clicked, this, &TF_Stock_Exchange::modifyRecord);
    connect(BitBtn13, &QPushButton::clicked, this, &TF_Stock_Exchange::deleteRecord);
    connect(BitBtn14, &QPushButton::clicked, this, &TF_Stock_Exchange::printRecords);
    connect(BitBtn15, &QPushButton::clicked, this, &TF_Stock_Exchange::exportRecords);
    connect(BitBtn16, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

// Replaces the contents of CDS_Spxx, the dataset behind the picker. The result is false when the
// query failed, and the callers that open the picker then stop without touching it.
bool TF_Stock_Exchange::loadProducts(const QString& search)
{
    zd::HourglassGuard hourglass;
    return Select_SQL(transferProductSql(search), *CDS_Spxx);
}

// Three outcomes: no match closes the picker and returns to the search box, a single match is
// taken at once without showing the list, and several matches open the picker with the focus in
// its grid.
void TF_Stock_Exchange::searchProducts()
{
    if (!loadProducts(Edit1->text()))
        return;
    if (CDS_Spxx->isEmpty()) {
        Panel1->hide();
        informationBox(u"没有找到产品，请重新输入！"_s);
        Edit1->setFocus();
    } else if (CDS_Spxx->recordCount() == 1) {
        pickProduct();
    } else {
        Panel1->show();
        DBGridEh1->setFocus();
    }
}

void TF_Stock_Exchange::listAllProducts()
{
    // Ignores the text in Edit1; typing there afterwards filters the open list through
    // textChanged.
    if (!loadProducts(QString()))
        return;
    Panel1->show();
    DBGridEh1->setFocus();
}

// Copies the current row instead of pointing to it, since the next search reloads CDS_Spxx. A
// non-empty m_productId is the sign that a product is chosen, and confirmLine relies on it.
void TF_Stock_Exchange::pickProduct()
{
    if (CDS_Spxx->isEmpty())
        return;
    m_productId = CDS_Spxx->fieldByName(u"p_id").asString();
    m_productName = CDS_Spxx->fieldByName(u"p_name").asString();
    m_price = CDS_Spxx->fieldByName(u"P_S_Price").asCurrency();
    Label_P_ID->setText(m_productId);
    Label_P_Name->setText(m_productName);
    Label_P_Unit->setText(CDS_Spxx->fieldByName(u"P_Unit").asString());
    Label_P_Specification->setText(CDS_Spxx->fieldByName(u"P_Specification").asString());
    Panel1->hide();
    Edit2->setFocus();
    // With the text selected, the first digit typed replaces the preset 1.
    Edit2->selectAll();
}

// Emptying the id makes confirmLine refuse until a product is picked again, so a repeated
// confirmation does not add the same line twice.
void TF_Stock_Exchange::clearProduct()
{
    m_productId.clear();
    m_productName.clear();
    m_price = zd::Currency();
    for (QLabel* l : {Label_P_ID, Label_P_Name, Label_P_Unit, Label_P_Specification})
        l->clear();
}

// offset is the number of entries standing before the branches. With offset 1, index 0 gives -1
// and so an empty id, meaning no filter, while index 3 gives C_List.at(2). A box without a
// selection has index -1 and gives an empty id as well.
QString TF_Stock_Exchange::idAt(const QComboBox* box, int offset) const
{
    const int i = box->currentIndex() - offset;
    return i >= 0 && i < C_List.size() ? C_List.at(i) : QString();
}

// Adds the chosen product as a new line; an earlier line for the same product is not merged. The
// branch boxes keep their selection, so further products can follow for the same route.
void TF_Stock_Exchange::confirmLine()
{
    // A quantity left blank counts as 1.
    if (Edit2->text().trimmed().isEmpty())
        Edit2->setValue(1);
    if (m_productId.isEmpty()) {
        informationBox(u"请先选择产品！"_s);
        Edit1->setFocus();
        return;
    }
    // All checks come before append(), so a refused entry leaves no half-filled row in the
    // dataset.
    if (!checkTransferBranches(ComboBox1, ComboBox2))
        return;
    const double quantity = Edit2->value().toDouble();
    CDS_Exchange->append();
    CDS_Exchange->fieldByName(u"Chain_Name_C").setAsString(ComboBox1->currentText());
    CDS_Exchange->fieldByName(u"Chain_Name_R").setAsString(ComboBox2->currentText());
    CDS_Exchange->fieldByName(u"P_ID").setAsString(m_productId);
    CDS_Exchange->fieldByName(u"P_NAME").setAsString(m_productName);
    CDS_Exchange->fieldByName(u"P_Unit").setAsString(Label_P_Unit->text());
    CDS_Exchange->fieldByName(u"P_Specification").setAsString(Label_P_Specification->text());
    CDS_Exchange->fieldByName(u"P_S_Price").setAsCurrency(m_price);
    CDS_Exchange->fieldByName(u"SL").setAsFloat(quantity);
    // The value is stored, not computed by the grid: 3 pieces at 12.50 give 37.50. Whoever changes
    // SL must set ZJE again, as modifyLine does.
    CDS_Exchange->fieldByName(u"ZJE").setAsCurrency(zd::Currency::fromDouble(quantity * m_price.toDouble()));
    // Name and id come from the same box index and must be written together, or the grid would
    // show one branch while another is saved.
    CDS_Exchange->fieldByName(u"Chain_ID_C").setAsString(idAt(ComboBox1, 0));
    CDS_Exchange->fieldByName(u"Chain_ID_R").setAsString(idAt(ComboBox2, 0));
    CDS_Exchange->post();
    Edit1->clear();
    Edit2->setValue(1);
    clearProduct();
    Edit1->setFocus();
}

// Changes a line that is still only in memory. The row is put into edit mode after the dialog was
// accepted, so cancelling leaves it as it was.
void TF_Stock_Exchange::modifyLine()
{
    if (CDS_Exchange->isEmpty())
        return;
    TF_Stock_Exchange_XG dialog(this);
    dialog.setBranches(ComboBox1, C_List, CDS_Exchange->fieldByName(u"Chain_Name_C").asString(),
                       CDS_Exchange->fieldByName(u"Chain_Name_R").asString());
    dialog.Label1->setText(CDS_Exchange->fieldByName(u"P_ID").asString());
    dialog.Label2->setText(CDS_Exchange->fieldByName(u"P_NAME").asString());
    dialog.setQuantity(CDS_Exchange->fieldByName(u"SL").asFloat());
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    const double quantity = dialog.Edit1->value().toDouble();
    CDS_Exchange->edit();
    CDS_Exchange->fieldByName(u"Chain_Name_C").setAsString(dialog.ComboBox1->currentText());
    CDS_Exchange->fieldByName(u"Chain_Name_R").setAsString(dialog.ComboBox2->currentText());
    CDS_Exchange->fieldByName(u"SL").setAsFloat(quantity);
    // Uses the price kept in the row, not m_price, which belongs to the product being entered and
    // may be empty or a different one.
    CDS_Exchange->fieldByName(u"ZJE").setAsCurrency(
        zd::Currency::fromDouble(quantity * CDS_Exchange->fieldByName(u"P_S_Price").asCurrency().toDouble()));
    CDS_Exchange->fieldByName(u"Chain_ID_C").setAsString(dialog.shippingId());
    CDS_Exchange->fieldByName(u"Chain_ID_R").setAsString(dialog.receivingId());
    CDS_Exchange->post();
}

void TF_Stock_Exchange::deleteLine()
{
    if (CDS_Exchange->isEmpty())
        return;
    // The line has not been sent yet, so removing it from the dataset is all that is needed.
    if (zd::MessageBox::confirm(u"系统提示"_s, u"是否要删除该记录?"_s))
        CDS_Exchange->del();
}

// Sends all lines in one call and empties the list only on success. After a failure they remain in
// the grid and can be saved again without retyping.
void TF_Stock_Exchange::saveLines()
{
    if (CDS_Exchange->isEmpty()) {
        informationBox(u"请选择要调出的产品信息！"_s);
        return;
    }
    const Variant v0 = datasetVariant(*CDS_Exchange);
    {
        // The request id is obtained from the bytes of the lines, so this has to happen while the
        // dataset still holds them. The inner block limits the scope object to this single server
        // call.
        CallRequestScope request(m_request->idFor(CDS_Exchange->toPacket().toCborBytes()));
        if (!callServer(&TServerMethods1Client::Update_Stock_Exchange, U_Name, v0))
            return;
    }
    // Reached only when the server call returned true; a failed call leaves the request unreported
    // as well as the lines in place.
    m_request->succeeded();
    CDS_Exchange->emptyDataSet();
    informationBox(u"保存成功"_s);
}

// Reloads the records with the current filters and returns to the record that was selected before,
// if it is still among the results.
void TF_Stock_Exchange::queryRecords()
{
    zd::HourglassGuard hourglass;
    // Read before the reload, which replaces the rows; 0 stands for no previous record and skips
    // the locate.
    const qint64 keep = CDS_Record->isEmpty() ? 0 : CDS_Record->fieldByName(u"id").asInteger();
    if (Select_SQL(transferRecordSql(DateTimePicker1->date(), DateTimePicker2->date(), Edit3->text(),
                                     idAt(ComboBox3, 1), idAt(ComboBox4, 1), CheckBox1->isChecked()),
                   *CDS_Record) &&
        keep != 0)
        CDS_Record->locate(u"id", keep);
    // Called directly so that the buttons do not depend on whether the reload signalled a change
    // of the current row.
    updateRecordButtons();
}

void TF_Stock_Exchange::updateRecordButtons()
{
    if (CDS_Record->isEmpty())
        return;
    // An audited record is final: none of the three actions remains available.
    if (CDS_Record->fieldByName(u"zt").asBoolean()) {
        for (QPushButton* b : {BitBtn11, BitBtn12, BitBtn13})
            b->setEnabled(false);
    } else if (CDS_Record->fieldByName(u"Chain_ID_R").asString() == Chain_ID) {
        // The receiving branch confirms the arrival but may not alter the transfer. Delete stays
        // enabled here, yet deleteRecord answers this case with a message and stops.
        BitBtn11->setEnabled(true);
        BitBtn12->setEnabled(false);
        BitBtn13->setEnabled(true);
    } else if (CDS_Record->fieldByName(u"Chain_ID_C").asString() == Chain_ID) {
        // The shipping branch may correct or withdraw its transfer but cannot audit it.
        BitBtn11->setEnabled(false);
        BitBtn12->setEnabled(true);
        BitBtn13->setEnabled(true);
    }
}

void TF_Stock_Exchange::auditRecord()
{
    // The F2 key, the menu and a double-click get here even when the button is disabled, so its
    // state is checked as the permission.
    if (CDS_Record->isEmpty() || !BitBtn11->isEnabled())
        return;
    if (CDS_Record->fieldByName(u"zt").asBoolean()) {
        informationBox(u"该调拔已经审核过了，不能再审核！"_s);
        return;
    }
    TF_Stock_Exchange_Audit dialog(this);
    dialog.Label1->setText(CDS_Record->fieldByName(u"Chain_Name_C").asString());
    dialog.Label2->setText(CDS_Record->fieldByName(u"Chain_Name_R").asString());
    dialog.Label3->setText(CDS_Record->fieldByName(u"p_id").asString());
    dialog.Label4->setText(CDS_Record->fieldByName(u"p_name").asString());
    dialog.Label5->setText(QString::number(CDS_Record->fieldByName(u"sl").asFloat()));
    dialog.Label6->setText(CDS_Record->fieldByName(u"rq").asString());
    dialog.recordId = CDS_Record->fieldByName(u"id").asInteger();
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // Marks the loaded row in place instead of querying again. The current row stays the same, so
    // the buttons are then refreshed explicitly.
    CDS_Record->edit();
    CDS_Record->fieldByName(u"zt").setAsBoolean(true);
    CDS_Record->post();
    updateRecordButtons();
}

// Changes a stored transfer through the same dialog as modifyLine, but passes the record id and
// writes the result with an update statement.
void TF_Stock_Exchange::modifyRecord()
{
    if (CDS_Record->isEmpty() || !BitBtn12->isEnabled())
        return;
    if (CDS_Record->fieldByName(u"zt").asBoolean()) {
        informationBox(u"该调拔已经审核过了，不能再修改！"_s);
        return;
    }
    TF_Stock_Exchange_XG dialog(this);
    dialog.setBranches(ComboBox1, C_List, CDS_Record->fieldByName(u"Chain_Name_C").asString(),
                       CDS_Record->fieldByName(u"Chain_Name_R").asString());
    dialog.Label1->setText(CDS_Record->fieldByName(u"p_id").asString());
    dialog.Label2->setText(CDS_Record->fieldByName(u"p_name").asString());
    dialog.setQuantity(CDS_Record->fieldByName(u"sl").asFloat());
    // Kept in a variable because queryRecords below reloads the dataset, and the record must still
    // be found afterwards.
    const qint64 id = CDS_Record->fieldByName(u"id").asInteger();
    dialog.recordId = id;
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    const QString sql = u"update Stock_Exchange set Chain_ID_C="_s + QuotedStr(dialog.shippingId()) +
                        u",Chain_ID_R="_s + QuotedStr(dialog.receivingId()) + u",Chain_Name_C="_s +
                        QuotedStr(dialog.ComboBox1->currentText()) + u",Chain_Name_R="_s +
                        QuotedStr(dialog.ComboBox2->currentText()) + u",SL="_s +
                        QString::number(dialog.Edit1->value().toDouble()) + recordCondition(id);
    // Zero changed rows means the condition no longer held, for example because the receiving
    // branch audited the record while the dialog was open. The count is looked at only if the
    // statement itself succeeded.
    if (Exec_SQL(sql) && changedNothing())
        informationBox(u"该调拔已经审核过了，不能再修改！"_s);
    // The grid is reloaded even after a refusal, so it shows the stored state. A record moved to a
    // branch outside the current filter disappears from the list, and the locate then has nothing
    // to find.
    queryRecords();
    CDS_Record->locate(u"id", id);
}

void TF_Stock_Exchange::deleteRecord()
{
    if (CDS_Record->isEmpty() || !BitBtn13->isEnabled())
        return;
    if (CDS_Record->fieldByName(u"zt").asBoolean()) {
        informationBox(u"该调拔已经审核过了，不能删除！"_s);
        return;
    }
    // Stops the receiving branch, for which the delete button is enabled; the same limit is in
    // recordCondition for operators outside "01".
    if (CDS_Record->fieldByName(u"Chain_ID_R").asString() == Chain_ID) {
        informationBox(u"未审核的单据，只能由出货分店操作员删除！"_s);
        return;
    }
    if (!zd::MessageBox::confirm(u"系统提示"_s, u"是否要删除该记录?"_s))
        return;
    const qint64 id = CDS_Record->fieldByName(u"id").asInteger();
    // On a failed statement the row stays in the grid, since nothing is known to have been
    // deleted.
    if (!Exec_SQL(u"delete from Stock_Exchange"_s + recordCondition(id)))
        return;
    if (changedNothing()) {
        informationBox(u"该调拔已经审核过了，不能删除！"_s);
        // The loaded row is out of date at this point, so the records are read again to show their
        // present state.
        queryRecords();
        return;
    }
    // The row leaves the grid only after the server reported a change, which saves a new query.
    CDS_Record->del();
}

void TF_Stock_Exchange::printRecords()
{
    if (!CDS_Record->isEmpty())
        PrintGrid(DBGridEh3, u"调拨记录查询"_s);
}

void TF_Stock_Exchange::exportRecords()
{
    SaveExcel(DBGridEh3);
}

// The function keys do not ask which tab is showing; F2 to F4 rely on the empty and enabled checks
// in their handlers. Other keys go on to QDialog, which is how Escape still closes the window.
void TF_Stock_Exchange::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        auditRecord();
        return;
    case Qt::Key_F3:
        modifyRecord();
        return;
    case Qt::Key_F4:
        deleteRecord();
        return;
    case Qt::Key_F5:
        saveLines();
        printRecords();
        return;
    case Qt::Key_F6:
        exportRecords();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Accepting and rejecting a QDialog both pass through done, so the layout is saved for the exit
// buttons and Escape alike, before the base class hides the window.
void TF_Stock_Exchange::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
