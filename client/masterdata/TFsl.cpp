/*
 * Shows a product's code and name and lets its quantity in a set be changed. The number lives in
 * Edit1 alone: the constructor puts it there, save() completes it and quantity() reads it back.
 * Leaving with the second button keeps the typed text in the field, so a caller has to check for
 * OK before using quantity().
 */
#include "client/masterdata/TFsl.h"

#include "client/core/WindowKit.h"
#include "platform/ui/NumberEdit.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFsl::TFsl(const QString& code, const QString& name, int quantity, QWidget* parent)
    : QDialog(parent), Label3(makeControl<QLabel>("Label3", code, this)),
      Label4(makeControl<QLabel>("Label4", name, this)), Edit1(makeControl<zd::NumberEdit>("Edit1", 0, this)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存"), this)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("Fsl"));
    setWindowTitle(QStringLiteral("修改套装所需产品数量"));
    Edit1->setValue(quantity);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("产品编号："), Label3);
    form->addRow(QStringLiteral("产品名称："), Label4);
    form->addRow(QStringLiteral("套装所需产品数量："), Edit1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    setWindowKeys(this, {Edit1}, [this] { save(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFsl::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(300);
}

int TFsl::quantity() const
{
    return Edit1->intValue();
}

// A cleared field is turned into 1 before the dialog closes, so quantity() then gives 1.
void TFsl::save()
{
    if (Edit1->text().trimmed().isEmpty())
        Edit1->setValue(1);
    accept();
}
