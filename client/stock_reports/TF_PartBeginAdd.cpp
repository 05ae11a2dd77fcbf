/*
 * Takes a product's opening quantity, cost, stock value and branch, and keeps the three numbers in
 * step while they are typed. Saving here only checks the branch and accepts; the caller reads the
 * fields and branchId() afterwards.
 */
#include "client/stock_reports/TF_PartBeginAdd.h"

#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/StockDocument.h"
#include "platform/data/Currency.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_PartBeginAdd::TF_PartBeginAdd(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<zd::NumberEdit>("Edit1", 3)),
      Edit2(makeControl<zd::NumberEdit>("Edit2", 2)), Edit3(makeControl<zd::NumberEdit>("Edit3", 2)),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), BitBtn1(makeControl<QPushButton>("BitBtn1", u"保存"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出(Esc)"_s))
{
    setObjectName(u"F_PartBeginAdd"_s);
    setWindowTitle(u"期初库存录入"_s);
    auto* form = new QFormLayout;
    form->addRow(u"期初数量："_s, Edit1);
    form->addRow(u"成本价格："_s, Edit2);
    form->addRow(u"库存总值："_s, Edit3);
    form->addRow(u"所属分店："_s, ComboBox1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));

    // The names must be loaded before chooseOwnBranch, which searches them.
    Load_Chain(ComboBox1, C_List);
    chooseOwnBranch(ComboBox1);

    connect(Edit1, &QLineEdit::textChanged, this, &TF_PartBeginAdd::valueFromCost);
    connect(Edit2, &QLineEdit::textChanged, this, &TF_PartBeginAdd::valueFromCost);
    // Reacts to finished editing, not to each change: valueFromCost sets this field from code, and
    // that must not start a calculation back to the cost.
    connect(Edit3, &QLineEdit::editingFinished, this, &TF_PartBeginAdd::costFromValue);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_PartBeginAdd::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the stock value goes to "保存"; it does not save by itself.
    setWindowKeys(this, {Edit1, Edit2, Edit3, BitBtn1}, [this] { save(); });
}

void TF_PartBeginAdd::chooseBranch(const QString& name)
{
    ComboBox1->setCurrentIndex(ComboBox1->findText(name));
}

QString TF_PartBeginAdd::branchId() const
{
    const int i = ComboBox1->currentIndex();
    // The id list runs parallel to the box; with nothing chosen the index is -1 and the result is
    // empty.
    return i >= 0 && i < C_List.size() ? C_List.at(i) : QString();
}

void TF_PartBeginAdd::valueFromCost()
{
    // Quantity 3 at cost 2.5 gives a value of 7.5.
    const double value = Edit1->value().toDouble() * Edit2->value().toDouble();
    Edit3->setValue(zd::Currency::fromDouble(value));
}

void TF_PartBeginAdd::costFromValue()
{
    const double quantity = Edit1->value().toDouble();
    if (quantity == 0)
        return;
    // Without the blocker, setting the cost would fire valueFromCost, and a rounded cost times the
    // quantity could replace the value just typed.
    const QSignalBlocker quiet(Edit2);
    Edit2->setValue(zd::Currency::fromDouble(Edit3->value().toDouble() / quantity));
}

void TF_PartBeginAdd::save()
{
    // A hidden branch list is not checked, so the form can be accepted without a branch then.
    if (ComboBox1->isVisible() && ComboBox1->currentText().isEmpty()) {
        informationBox(u"请选择所属分店！"_s);
        ComboBox1->setFocus();
        return;
    }
    accept();
}
