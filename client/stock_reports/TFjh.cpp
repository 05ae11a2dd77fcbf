/*
 * Builds one stock document, a purchase or a return, and sends it to the server in a single call.
 * Products are searched on the left, and adding one opens a TFjhsl dialog for price, quantity and
 * branch, whose result is written as a line to CDS_SelectSpxx. Lines exist only in that dataset
 * until save() fills the one-row header CDS_Dj and passes both to Update_Stock. The kind given to
 * the constructor decides the captions, the check for repeated products and the zt value of the
 * header. The supplier list and ghsid are parallel, so whatever changes one must change the other.
 */
#include "client/stock_reports/TFjh.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "client/payments/RetryRequest.h"
#include "client/stock_reports/StockDocument.h"
#include "client/stock_reports/TF_Set_ProvideAdd.h"
#include "client/stock_reports/TFjhsl.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Currency.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The public constructor makes a purchase window, kind 2. The value ends up in the header's zt
// field, so it is part of what the server receives and not just a switch for captions.
TFjh::TFjh(QWidget* parent) : TFjh(2, parent) {}

// The button caption tests kind directly because m_kind is declared after the widgets and so is
// not yet initialised at that point. The constructor body can use returns().
TFjh::TFjh(int kind, QWidget* parent)
    : QDialog(parent), ComboBox1(makeControl<QComboBox>("ComboBox1")),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1")), ComboBox2(makeControl<QComboBox>("ComboBox2")),
      Edit1(makeControl<QLineEdit>("Edit1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", kind == 3 ? u"添加退货"_s : u"添加进货"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Spxx(new zd::ClientDataSet(this)),
      GroupBox2(makeControl<QGroupBox>("GroupBox2", u"已经选择的产品"_s)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_SelectSpxx(new zd::ClientDataSet(this)),
      CDS_Dj(new zd::ClientDataSet(this)), BitBtn2(makeControl<QPushButton>("BitBtn2", u"修改"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"删除"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"保存"_s)),
      BitBtn5(makeControl<QPushButton>("BitBtn5", u"退出"_s)), m_kind(kind), m_request(new RetryRequest)
{
    setObjectName(returns() ? u"Fth"_s : u"Fjh"_s);
    setWindowTitle(returns() ? u"产品退货"_s : u"产品进货"_s);
    CDS_Spxx->setObjectName(u"CDS_Spxx"_s);
    CDS_SelectSpxx->setObjectName(u"CDS_SelectSpxx"_s);
    CDS_Dj->setObjectName(u"CDS_Dj"_s);
    prepareDocument(*CDS_Dj, *CDS_SelectSpxx);
    SpeedButton1->setText(u"+"_s);
    SpeedButton1->setToolTip(u"添加供货商"_s);

    auto* basics = makeControl<QGroupBox>("GroupBox1", u"产品基本信息"_s);
    auto* supplier = new QHBoxLayout;
    supplier->addWidget(new QLabel(u"供货商："_s));
    supplier->addWidget(ComboBox1, 1);
    supplier->addWidget(SpeedButton1);
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(u"产品类别："_s));
    filter->addWidget(ComboBox2, 1);
    filter->addWidget(new QLabel(u"产品编号："_s));
    filter->addWidget(Edit1, 1);
    filter->addWidget(BitBtn1);
    DBGridEh1->setDataSet(CDS_Spxx);
    auto number = titledColumn(u"p_id"_s, u"产品编号"_s, 90);
    number.footerKind = zd::FooterKind::Count;
    auto purchasePrice = titledColumn(u"P_P_Price"_s, u"进价"_s, 70);
    purchasePrice.displayFormat = u"0.00"_s;
    DBGridEh1->setColumns({number, titledColumn(u"p_Name"_s, u"产品名称"_s, 130),
                           titledColumn(u"p_Unit"_s, u"单位"_s, 50), purchasePrice,
                           titledColumn(u"p_Bz"_s, u"备注"_s, 100)});
    auto* left = new QVBoxLayout(basics);
    left->addLayout(supplier);
    left->addLayout(filter);
    left->addWidget(new QLabel(u"产品信息列表"_s));
    left->addWidget(DBGridEh1, 1);

    DBGridEh2->setDataSet(CDS_SelectSpxx);
    auto lineNumber = titledColumn(u"p_id"_s, u"产品编号"_s, 90);
    lineNumber.footerKind = zd::FooterKind::Count;
    auto price = titledColumn(u"dj"_s, u"进价"_s, 70);
    price.displayFormat = u"0.00"_s;
    auto quantity = titledColumn(u"sl"_s, returns() ? u"退货数量"_s : u"数量"_s, 60);
    quantity.footerKind = zd::FooterKind::Sum;
    auto amount = titledColumn(u"zje"_s, u"总金额"_s, 80);
    amount.displayFormat = u"0.00"_s;
    amount.footerKind = zd::FooterKind::Sum;
    DBGridEh2->setColumns({lineNumber, titledColumn(u"p_Name"_s, u"产品名称"_s, 120), price, quantity, amount,
                           titledColumn(u"Chain_Name"_s, u"进货分店"_s, 90)});
    auto* right = new QVBoxLayout(GroupBox2);
    right->addWidget(DBGridEh2, 1);
    right->addLayout(buttonRow({BitBtn2, BitBtn3, BitBtn4, BitBtn5}));

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(basics, 1);
    layout->addWidget(GroupBox2, 1);
    resize(1100, 560);
    SetDBGrid(this);

    // The lists are filled and the first product query is run before the signals are connected.
    // Otherwise filling the category box would already start queries of its own.
    loadProductCategoryNames(ComboBox2);
    loadSuppliers();
    queryProducts();

    // Each change of the text runs the query again, so the list narrows while the user types.
    connect(Edit1, &QLineEdit::textChanged, this, &TFjh::queryProducts);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] {
        queryProducts();
        Edit1->setFocus();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TFjh::addLine);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { addLine(); });
    connect(DBGridEh2, &zd::DataGrid::cellDoubleClicked, this, [this] { modifyLine(); });
    connect(BitBtn2, &QPushButton::clicked, this, &TFjh::modifyLine);
    connect(BitBtn3, &QPushButton::clicked, this, &TFjh::deleteLine);
    connect(BitBtn4, &QPushButton::clicked, this, &TFjh::save);
    connect(BitBtn5, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFjh::addSupplier);
    // These three get their keys handled in eventFilter(), which depends on this installation to
    // see them.
    for (QWidget* w :
         {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(ComboBox2), static_cast<QWidget*>(DBGridEh1)})
        w->installEventFilter(this);
    // Enter belongs to the fields, never to a default button.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    Edit1->setFocus();
}

TFjh::~TFjh()
{
    // RetryRequest is created without a parent, so the window owns it and has to delete it itself.
    delete m_request;
}

// Fills the supplier box and ghsid in step, so that a box index is also the index of the id. "无"
// takes index 0 with an empty id, which puts the first supplier read from the table at index 1 in
// both. If the query fails, only "无" remains and a document can still be saved without a supplier.
void TFjh::loadSuppliers()
{
    zd::ClientDataSet rows;
    ComboBox1->clear();
    ghsid.clear();
    ComboBox1->addItem(u"无"_s);
    ghsid << QString();
    if (Select_SQL(u"select Provide_id,Provide_Name from ProvideBasic where Provide_Stop=0"_s, rows)) {
        for (rows.first(); !rows.eof(); rows.next()) {
            ComboBox1->addItem(rows.fieldByName(u"Provide_Name").asString());
            ghsid << rows.fieldByName(u"Provide_id").asString();
        }
    }
    ComboBox1->setCurrentIndex(0);
}

void TFjh::queryProducts()
{
    zd::HourglassGuard hourglass;
    Select_SQL(stockProductSql(ComboBox2->currentText(), Edit1->text()), *CDS_Spxx);
}

// Lets a document be entered from the keyboard: Enter leads from the category to the number, from
// there to the product list or straight to the line dialog. Returning true consumes the key, so
// neither the widget nor the dialog handles it again.
bool TFjh::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == Edit1) {
        // The arrows move the product list's current row while the focus stays in the field, so
        // the user can go on typing.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (key == Qt::Key_Up)
                CDS_Spxx->prior();
            else
                CDS_Spxx->next();
            return true;
        }
        if (enter) {
            // A single match is unambiguous and is added at once. With several, the focus moves to
            // the list, where a second Enter adds the current row. With none, the key is consumed
            // and nothing happens.
            if (CDS_Spxx->recordCount() == 1)
                addLine();
            else if (!CDS_Spxx->isEmpty())
                DBGridEh1->setFocus();
            return true;
        }
    } else if (watched == ComboBox2 && enter) {
        Edit1->setFocus();
        return true;
    } else if (watched == DBGridEh1 && enter) {
        addLine();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Fills in what adding and modifying have in common. It must run before the dialog's
// loadHistory(), which reads the product number that setProduct() puts there. Price, quantity and
// branch are left to the caller.
void TFjh::prepareLineDialog(TFjhsl& dialog, const QString& id, const QString& name, const QString& unit,
                             const QString& category)
{
    dialog.setProduct(id, name, unit, category);
    if (returns()) {
        dialog.PriceLabel->setText(u"退货价格："_s);
        dialog.QuantityLabel->setText(u"退货数量："_s);
    }
    dialog.GroupBox1->setTitle(u"["_s + name + u"]进货记录"_s);
}

// Copies the dialog's input into the current line and posts it. The caller must have put
// CDS_SelectSpxx into append or edit mode first, and when appending must also have set the product
// fields, because post() completes the record.
void TFjh::writeLine(const TFjhsl& dialog)
{
    const zd::Currency price = dialog.Edit1->value();
    const double quantity = dialog.Edit2->value().toDouble();
    CDS_SelectSpxx->fieldByName(u"dj").setAsCurrency(price);
    CDS_SelectSpxx->fieldByName(u"sl").setAsFloat(quantity);
    // The amount is calculated here and stored with the line: a price of 12.50 and a quantity of 3
    // give 37.50. The dialog accepts negative quantities, so -2 at the same price gives -25.00.
    CDS_SelectSpxx->fieldByName(u"zje").setAsCurrency(zd::Currency::fromDouble(price.toDouble() * quantity));
    CDS_SelectSpxx->fieldByName(u"Chain_Name").setAsString(dialog.ComboBox1->currentText());
    CDS_SelectSpxx->fieldByName(u"Chain_ID").setAsString(dialog.branchId());
    CDS_SelectSpxx->post();
}

void TFjh::addLine()
{
    if (CDS_Spxx->isEmpty())
        return;
    const QString id = CDS_Spxx->fieldByName(u"p_id").asString();
    // A return holds a product once, so a second attempt offers to modify the existing line.
    // locate() has by then made that line current, which is what modifyLine() works on. A purchase
    // skips the check, so one product can have several lines, for example for different branches.
    if (returns() && CDS_SelectSpxx->locate(u"p_id", id)) {
        if (zd::MessageBox::confirm(u"系统提示"_s, u"该产品已经添加过了，是否要修改该产品?"_s))
            modifyLine();
        return;
    }
    TFjhsl dialog(this);
    const QString name = CDS_Spxx->fieldByName(u"p_Name").asString();
    const QString unit = CDS_Spxx->fieldByName(u"p_Unit").asString();
    const QString category = CDS_Spxx->fieldByName(u"Product_Lb").asString();
    prepareLineDialog(dialog, id, name, unit, category);
    const zd::Currency reference = CDS_Spxx->fieldByName(u"P_P_Price").asCurrency();
    const zd::Currency latest = CDS_Spxx->fieldByName(u"ZJ_Price").asCurrency();
    // This is only a starting price. loadHistory() below replaces it with the newest price in the
    // product's history, so it stays only when there is no history to take one from.
    dialog.Edit1->setValue(returns() ? reference : latest);
    // A purchase offers both prices in the dialog's drop-down menu, so either can be chosen again
    // after the history has set the field.
    if (!returns()) {
        dialog.addPriceItem(u"参考进价："_s, reference);
        dialog.addPriceItem(u"最近进价："_s, latest);
    }
    dialog.loadHistory();
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // The line is appended only after the dialog is accepted, so cancelling leaves no half-filled
    // record behind.
    CDS_SelectSpxx->append();
    CDS_SelectSpxx->fieldByName(u"p_id").setAsString(id);
    CDS_SelectSpxx->fieldByName(u"p_Name").setAsString(name);
    CDS_SelectSpxx->fieldByName(u"p_Unit").setAsString(unit);
    CDS_SelectSpxx->fieldByName(u"Product_Lb").setAsString(category);
    writeLine(dialog);
}

void TFjh::modifyLine()
{
    if (CDS_SelectSpxx->isEmpty())
        return;
    TFjhsl dialog(this);
    prepareLineDialog(dialog, CDS_SelectSpxx->fieldByName(u"p_id").asString(),
                      CDS_SelectSpxx->fieldByName(u"p_Name").asString(),
                      CDS_SelectSpxx->fieldByName(u"p_Unit").asString(),
                      CDS_SelectSpxx->fieldByName(u"Product_Lb").asString());
    dialog.Edit1->setValue(CDS_SelectSpxx->fieldByName(u"dj").asCurrency());
    // The quantity is stored as a float but the field works with Currency, hence the conversion.
    // writeLine() converts it back.
    dialog.Edit2->setValue(zd::Currency::fromDouble(CDS_SelectSpxx->fieldByName(u"sl").asFloat()));
    dialog.chooseBranch(CDS_SelectSpxx->fieldByName(u"Chain_Name").asString());
    dialog.loadHistory();
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // Edit mode starts after the dialog is accepted. The product fields keep their values, and
    // writeLine() replaces only price, quantity, amount and branch.
    CDS_SelectSpxx->edit();
    writeLine(dialog);
}

void TFjh::deleteLine()
{
    if (CDS_SelectSpxx->isEmpty())
        return;
    if (zd::MessageBox::confirm(u"系统提示"_s, u"是否要删除该记录?"_s))
        CDS_SelectSpxx->del();
}

// Checks the document, builds its header and books it. When the server call fails, the method
// returns with the window open and the lines untouched, so the user can save again.
void TFjh::save()
{
    if (CDS_SelectSpxx->isEmpty()) {
        informationBox(u"请先选择商品后再保存！"_s);
        Edit1->setFocus();
        return;
    }
    // Index 0 is "无" and -1 is no selection. Both count as no supplier, which is allowed once the
    // user confirms it.
    if (ComboBox1->currentIndex() <= 0 &&
        !zd::MessageBox::confirm(u"系统提示"_s, u"供货商为空，是否继续保存?"_s))
        return;
    const int supplier = ComboBox1->currentIndex();
    // The header is emptied first because an earlier failed attempt leaves its row behind, and a
    // second append would send two headers.
    CDS_Dj->emptyDataSet();
    CDS_Dj->append();
    CDS_Dj->fieldByName(u"zt").setAsInteger(m_kind);
    CDS_Dj->fieldByName(u"U_Name").setAsString(U_Name);
    // The range check covers an index without an id beside it, for which the supplier is sent as
    // an empty string.
    CDS_Dj->fieldByName(u"dw_id").setAsString(supplier >= 0 && supplier < ghsid.size() ? ghsid.at(supplier)
                                                                                       : QString());
    CDS_Dj->post();
    const Variant v0 = datasetVariant(*CDS_Dj), v1 = datasetVariant(*CDS_SelectSpxx);
    {
        // The id is requested for the header and the lines together, so a change in either is part
        // of what it is based on. The braces end the request scope right after the call, on
        // success as well as on failure.
        CallRequestScope request(
            m_request->idFor(CDS_Dj->toPacket().toCborBytes() + CDS_SelectSpxx->toPacket().toCborBytes()));
        if (!callServer(&TServerMethods1Client::Update_Stock, v0, v1))
            return;
    }
    // Reached only when the call has succeeded, so a failed attempt is not reported as finished.
    m_request->succeeded();
    // accept() comes before the message, so the window is already hidden when the confirmation
    // appears.
    accept();
    informationBox(u"保存成功"_s);
}

void TFjh::addSupplier()
{
    TF_Set_ProvideAdd editor(this);
    editor.CheckBox3->setChecked(false);
    editor.CheckBox3->hide();
    if (zd::execModal(editor) != QDialog::Accepted)
        return;
    // The new supplier is added to the box and to ghsid together instead of reading the table
    // again, which keeps the indexes equal. With "无" and two suppliers listed, it gets index 3 in
    // both and is then selected as the last entry.
    ComboBox1->addItem(editor.AdvEdit2->text());
    ghsid << editor.AdvEdit1->text().trimmed();
    ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
}
