/*
 * Asks for the price, quantity and branch of one product and shows the product's earlier stock
 * changes beside the fields. The caller first sets the product, then the starting values, and then
 * calls loadHistory(), which looks up the rows by the product number shown in Label1. The current
 * history row feeds the price field, so moving through the history picks a price. confirm() checks
 * branch and quantity before accepting, after which the caller reads the fields and branchId().
 * The dialog itself writes nothing to the database.
 */
#include "client/stock_reports/TFjhsl.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/StockDocument.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Currency.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Takes the rows with zt 2 and 3, the same values TFjh saves for purchases and returns, so both
// kinds appear. The newest comes first, with the higher id deciding between equal times. There is
// no condition on the branch.
QString purchaseHistorySql(const QString& productId)
{
    return u"select id,Date_Time,dj,sl,dj*sl as zje from StockChange where zt in (2,3) and p_id="_s +
           QuotedStr(productId) + u" order by Date_Time desc,id desc"_s;
}

TFjhsl::TFjhsl(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<zd::NumberEdit>("Edit1", 4)),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1")), PopupMenu1(new QMenu(this)),
      Edit2(makeControl<zd::NumberEdit>("Edit2", 2)), ComboBox1(makeControl<QComboBox>("ComboBox1")),
      Label1(makeControl<QLabel>("Label1")), Label2(makeControl<QLabel>("Label2")),
      Label3(makeControl<QLabel>("Label3")), Label4(makeControl<QLabel>("Label4")),
      PriceLabel(new QLabel(u"进货价格："_s)), QuantityLabel(new QLabel(u"进货数量："_s)),
      GroupBox1(makeControl<QGroupBox>("GroupBox1")), DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      CDS_jhsp(new zd::ClientDataSet(this)), BitBtn1(makeControl<QPushButton>("BitBtn1", u"确定"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出"_s))
{
    setObjectName(u"Fjhsl"_s);
    setWindowTitle(u"输入价格及数量"_s);
    CDS_jhsp->setObjectName(u"CDS_jhsp"_s);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    Edit1->setValue(zd::Currency());
    // Negative quantities can be entered. confirm() turns away only zero.
    Edit2->allowNegative();
    Edit2->setValue(1);
    SpeedButton1->setText(u"▼"_s);
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { PopupMenu1->popup(SpeedButton1->mapToGlobal(QPoint(0, SpeedButton1->height()))); });

    auto* price = new QHBoxLayout;
    price->addWidget(Edit1, 1);
    price->addWidget(SpeedButton1);
    auto* form = new QFormLayout;
    form->addRow(u"产品编号："_s, Label1);
    form->addRow(u"产品名称："_s, Label2);
    form->addRow(u"单    位："_s, Label3);
    form->addRow(u"产品类别："_s, Label4);
    form->addRow(u"进货分店："_s, ComboBox1);
    form->addRow(PriceLabel, price);
    form->addRow(QuantityLabel, Edit2);

    DBGridEh1->setDataSet(CDS_jhsp);
    auto day = titledColumn(u"Date_Time"_s, u"进货日期"_s, 140);
    auto unitPrice = titledColumn(u"dj"_s, u"单价"_s, 70);
    unitPrice.displayFormat = u"0.00"_s;
    auto amount = titledColumn(u"zje"_s, u"总金额"_s, 80);
    amount.displayFormat = u"0.00"_s;
    DBGridEh1->setColumns({day, unitPrice, titledColumn(u"sl"_s, u"数量"_s, 60), amount});
    auto* history = new QVBoxLayout(GroupBox1);
    history->addWidget(DBGridEh1);

    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(GroupBox1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    resize(720, 340);
    SetDBGrid(this);

    // branchId() uses the box's index to look up C_List, so the two have to stay in the same
    // order.
    Load_Chain(ComboBox1, C_List);
    chooseOwnBranch(ComboBox1);

    // Each move to another history row copies its price into Edit1, replacing what was typed
    // there.
    connect(CDS_jhsp, &zd::ClientDataSet::currentChanged, this, &TFjhsl::priceFromHistory);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { confirm(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFjhsl::confirm);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {ComboBox1, Edit1, Edit2}, [this] { confirm(); });
    Edit1->setFocus();
}

void TFjhsl::setProduct(const QString& id, const QString& name, const QString& unit, const QString& category)
{
    Label1->setText(id);
    Label2->setText(name);
    Label3->setText(unit);
    Label4->setText(category);
}

void TFjhsl::chooseBranch(const QString& name)
{
    // findText() gives -1 for a name that is not listed. That clears the selection, and confirm()
    // then asks for a branch.
    ComboBox1->setCurrentIndex(ComboBox1->findText(name));
}

QString TFjhsl::branchId() const
{
    const int i = ComboBox1->currentIndex();
    // With nothing selected, or no id at that position, the result is an empty string instead of
    // an access out of range.
    return i >= 0 && i < C_List.size() ? C_List.at(i) : QString();
}

void TFjhsl::addPriceItem(const QString& caption, const zd::Currency& amount)
{
    const QString text = amount.format2();
    // The amount is captured by value, since the action runs long after this call has returned.
    // The formatted text is only the caption, and the field receives the amount itself.
    PopupMenu1->addAction(caption + text, this, [this, amount] { Edit1->setValue(amount); });
}

void TFjhsl::loadHistory()
{
    if (Select_SQL(purchaseHistorySql(Label1->text()), *CDS_jhsp)) {
        CDS_jhsp->first();
        // Called directly so that the price is set from the newest row without depending on
        // first() to signal a change.
        priceFromHistory();
    }
}

void TFjhsl::priceFromHistory()
{
    // Without a history row the price already in the field stays, such as the starting price given
    // by the caller.
    if (CDS_jhsp->isEmpty() || CDS_jhsp->recNo() < 1)
        return;
    Edit1->setValue(CDS_jhsp->fieldByName(u"dj").asCurrency());
}

void TFjhsl::confirm()
{
    // The branch is demanded only while its box is visible, so hiding the box also lifts the
    // requirement.
    if (ComboBox1->isVisible() && ComboBox1->currentText().isEmpty()) {
        informationBox(u"请选择进货分店！"_s);
        ComboBox1->setFocus();
        return;
    }
    if (Edit2->value() == zd::Currency()) {
        informationBox(u"数量不能为0"_s);
        Edit2->setFocus();
        return;
    }
    accept();
}
