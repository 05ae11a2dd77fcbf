/*
 * Asks for the type and value of a single rule and hands them back through type() and valueText(),
 * without touching any data set. The caller loads the stored rule with setRule, runs the dialog
 * and reads the two results only if it was accepted. Both are read straight from the controls, so
 * the dialog object must still exist then.
 */
#include "client/masterdata/SchemeRowDialog.h"

#include "client/core/WindowKit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

SchemeRowDialog::SchemeRowDialog(const SchemeConfig& config, zd::Currency itemPrice, QWidget* parent)
    : QDialog(parent), Label1(makeControl<QLabel>("Label1", config.rowTypeLabel)),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), Edit1(makeControl<zd::NumberEdit>("Edit1", 3)),
      Label2(makeControl<QLabel>("Label2")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存(F5)"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出(Esc)"))), m_config(config),
      m_price(itemPrice)
{
    setObjectName(config.rowDialogName);
    setWindowTitle(config.rowDialogCaption);
    ComboBox1->addItems(config.typeCaptions);
    if (!config.factorAtMostOne)
        Edit1->allowNegative();

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 2);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(Label2, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));

    connect(ComboBox1, &QComboBox::activated, this, &SchemeRowDialog::typeChanged);
    connect(BitBtn1, &QPushButton::clicked, this, &SchemeRowDialog::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {ComboBox1, Edit1}, [this] { save(); });
    // Starts at type 0 with the value box disabled, until setRule or the user picks another type.
    typeChanged(0);
}

// Overwrites the value when the scheme sets defaults: 1 for type 1 and the item price for type 2.
// Type 0 leaves the old text in the disabled box.
void SchemeRowDialog::typeChanged(int type)
{
    ComboBox1->setCurrentIndex(type);
    Edit1->setEnabled(type == 1 || type == 2);
    Label2->setText(m_config.units.value(type));
    if (m_config.typeChangeSetsValue && type == 1)
        Edit1->setText(QStringLiteral("1"));
    else if (m_config.typeChangeSetsValue && type == 2)
        Edit1->setText(m_price.toString());
}

void SchemeRowDialog::setRule(int type, zd::Currency factor, zd::Currency money)
{
    // Has to come before the stored value is written, because it may put a default in the same
    // box. For a stored type 2 with amount 60 and an item price of 80, the box gets 80 and then
    // 60.
    typeChanged(std::clamp(type, 0, 2));
    if (type == 1)
        Edit1->setText(factor.toString());
    else if (type == 2)
        Edit1->setText(money.toString());
}

int SchemeRowDialog::type() const
{
    return ComboBox1->currentIndex();
}

QString SchemeRowDialog::valueText() const
{
    return Edit1->text();
}

void SchemeRowDialog::save()
{
    // Gives the caller a number to work with even if nothing, or just a minus sign, was typed.
    if (Edit1->text().trimmed().isEmpty() || Edit1->text() == QStringLiteral("-"))
        Edit1->setText(QStringLiteral("0"));
    // Same limit as the editor applies to its unified factor: 0 becomes 1, and a value such as 1.5
    // keeps the dialog open.
    if (m_config.factorAtMostOne && type() == 1) {
        if (Edit1->value().isZero())
            Edit1->setText(QStringLiteral("1"));
        if (Edit1->value() > zd::Currency(1)) {
            zd::MessageBox::information(QStringLiteral("系统信息"),
                                        QStringLiteral("按折扣率优惠，折扣率不能大于1！"));
            Edit1->setFocus();
            return;
        }
    }
    accept();
}
