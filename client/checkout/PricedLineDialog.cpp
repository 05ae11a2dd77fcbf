/*
 * Builds the dialog for one priced bill line and keeps its amounts in step. A new rate sets the
 * price from the list price dj, and price or quantity sets the total. The commission part reads
 * the price through a callback, and saving fills blank numbers before mayClose decides. setItem
 * has to run before pricing, since it supplies the code and dj.
 */
#include "client/checkout/PricedLineDialog.h"

#include "client/checkout/StaffCommission.h"
#include "client/core/U_Login.h"
#include "client/core/WindowKit.h"
#include "platform/ui/MoneyEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PricedLineDialog::PricedLineDialog(const PricedLineKind& kind, QWidget* parent)
    : QDialog(parent), AdvEdit1(makeControl<QLineEdit>("AdvEdit1")),
      AdvEdit2(makeControl<QLineEdit>("AdvEdit2")), AdvEdit3(makeControl<QLineEdit>("AdvEdit3")),
      AdvEdit4(makeControl<QLineEdit>("AdvEdit4")), AdvEdit10(makeControl<zd::NumberEdit>("AdvEdit10", 2)),
      AdvEdit6(makeControl<zd::MoneyEdit>("AdvEdit6")), AdvEdit7(makeControl<zd::NumberEdit>("AdvEdit7", 0)),
      AdvEdit8(makeControl<zd::MoneyEdit>("AdvEdit8")),
      Staff(new StaffCommission(
          kind.zt, [this] { return price(); }, false, this)),
      Button1(makeControl<QPushButton>("Button1", QStringLiteral("保存(F5)"))),
      Button2(makeControl<QPushButton>("Button2", QStringLiteral("取消(Esc)")))
{
    for (QLineEdit* shown : {AdvEdit1, AdvEdit2, AdvEdit3, AdvEdit4, static_cast<QLineEdit*>(AdvEdit8)})
        shown->setReadOnly(true);
    // Set before the signals are connected, so these starting values trigger no repricing.
    AdvEdit10->setValue(zd::Currency(1));
    AdvEdit6->setValue(zd::Currency());
    AdvEdit7->setValue(1);
    AdvEdit8->setValue(zd::Currency());

    auto* item = new QGroupBox(QString::fromUtf8(kind.itemGroup));
    auto* itemForm = new QFormLayout(item);
    itemForm->addRow(QString::fromUtf8(kind.codeLabel), AdvEdit1);
    itemForm->addRow(QString::fromUtf8(kind.nameLabel), AdvEdit2);
    itemForm->addRow(QStringLiteral("销售价格："), AdvEdit3);
    itemForm->addRow(QStringLiteral("促销方案："), AdvEdit4);
    auto* prices = new QGroupBox(QString::fromUtf8(kind.priceGroup));
    auto* priceForm = new QFormLayout(prices);
    priceForm->addRow(QStringLiteral("销售折扣："), AdvEdit10);
    priceForm->addRow(QStringLiteral("优惠价格："), AdvEdit6);
    priceForm->addRow(QString::fromUtf8(kind.countLabel), AdvEdit7);
    priceForm->addRow(QStringLiteral("合计金额："), AdvEdit8);
    layOutLineDialog(this, item, prices, Staff, Button1, Button2);
    resize(620, 480);

    // Read-only stops typing only; setValue from code still works, so a member's price and rate
    // can be filled in for an operator without the right.
    if (!HasRight(Rights::M_Consume, kind.priceRight)) {
        AdvEdit10->setReadOnly(true);
        AdvEdit6->setReadOnly(true);
    }
    // setText of the text already shown changes nothing, so only a new rate reprices.
    connect(AdvEdit10, &QLineEdit::textChanged, this, [this] { AdvEdit6->setValue(rate() * dj.toDouble()); });
    // A rate change reaches the total through the price: list price 50 at 0.80 gives 40, and
    // quantity 3 gives 120.
    connect(AdvEdit6, &QLineEdit::textChanged, this, &PricedLineDialog::updateTotal);
    connect(AdvEdit7, &QLineEdit::textChanged, this, &PricedLineDialog::updateTotal);
    if (kind.totalOnCommission)
        connect(Staff->AdvEdit_Tcje, &QLineEdit::textChanged, this, &PricedLineDialog::updateTotal);
    Staff->leadEnterHere({AdvEdit10, AdvEdit6, AdvEdit7});
    connect(Button1, &QPushButton::clicked, this, &PricedLineDialog::save);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The keyboard save runs the same save() as the button, with the same checks.
    setWindowKeys(this, {}, [this] { save(); });
}

// The shown list price has a unit appended, so the plain amount is kept in dj for calculating. The
// selling price in AdvEdit6 is not set here.
void PricedLineDialog::setItem(const QString& code, const QString& name, zd::Currency listPrice)
{
    AdvEdit1->setText(code);
    AdvEdit2->setText(name);
    AdvEdit3->setText(listPrice.format2() + QStringLiteral("元"));
    dj = listPrice;
    Staff->setItemCode(code);
}

zd::Currency PricedLineDialog::rate() const
{
    return AdvEdit10->value();
}

zd::Currency PricedLineDialog::price() const
{
    return AdvEdit6->value();
}

zd::Currency PricedLineDialog::quantity() const
{
    return AdvEdit7->value();
}

void PricedLineDialog::updateTotal()
{
    AdvEdit8->setValue(price() * quantity().toDouble());
}

void PricedLineDialog::save()
{
    // The rate is filled first: putting 1 into it reprices the line at the list price, so a price
    // that was blank too is no longer blank at the next test. A price blank on its own becomes 0.
    if (AdvEdit10->text().isEmpty())
        AdvEdit10->setText(QStringLiteral("1"));
    if (AdvEdit6->text().isEmpty())
        AdvEdit6->setText(QStringLiteral("0"));
    if (AdvEdit7->text().isEmpty())
        AdvEdit7->setText(QStringLiteral("0"));
    // When mayClose refuses, the dialog stays open with the filled-in values.
    if (mayClose())
        accept();
}
