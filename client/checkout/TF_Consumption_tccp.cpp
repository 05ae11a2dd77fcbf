/*
 * Asks how many units of a package product the bill should take. The caller fills the dialog
 * through setItem, runs it, and reads count() after OK. The button and the save key both lead to
 * save(), which closes the dialog only for a count within the remaining quantity.
 */
#include "client/checkout/TF_Consumption_tccp.h"

#include "client/core/WindowKit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_Consumption_tccp::TF_Consumption_tccp(QWidget* parent)
    : QDialog(parent), AdvEdit1(makeControl<QLineEdit>("AdvEdit1")),
      AdvEdit2(makeControl<QLineEdit>("AdvEdit2")), AdvEdit3(makeControl<QLineEdit>("AdvEdit3")),
      AdvEdit4(makeControl<QLineEdit>("AdvEdit4")), AdvEdit5(makeControl<zd::NumberEdit>("AdvEdit5", 0)),
      AdvEdit6(makeControl<zd::NumberEdit>("AdvEdit6", 0)),
      Button1(makeControl<QPushButton>("Button1", QStringLiteral("保存(F5)"))),
      Button2(makeControl<QPushButton>("Button2", QStringLiteral("取消(Esc)")))
{
    setObjectName(QStringLiteral("F_Consumption_tccp"));
    setWindowTitle(QStringLiteral("消费套餐产品"));
    // AdvEdit6 is the only field left open for typing. The cast gives the list a single element
    // type, which the loop needs.
    for (QLineEdit* shown : {AdvEdit1, AdvEdit2, AdvEdit3, AdvEdit4, static_cast<QLineEdit*>(AdvEdit5)})
        shown->setReadOnly(true);
    AdvEdit6->setValue(1);

    auto* item = new QGroupBox(QStringLiteral("产品信息"));
    auto* itemForm = new QFormLayout(item);
    itemForm->addRow(QStringLiteral("产品编号："), AdvEdit1);
    itemForm->addRow(QStringLiteral("产品名称："), AdvEdit2);
    itemForm->addRow(QStringLiteral("优惠金额："), AdvEdit3);
    itemForm->addRow(QStringLiteral("剩余数量："), AdvEdit4);
    auto* uses = new QGroupBox(QStringLiteral("消费产品数量"));
    auto* usesForm = new QFormLayout(uses);
    usesForm->addRow(QStringLiteral("剩余数量："), AdvEdit5);
    usesForm->addRow(QStringLiteral("消费数量："), AdvEdit6);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(item);
    layout->addWidget(uses);
    layout->addLayout(buttonRow({Button1, Button2}));

    connect(Button1, &QPushButton::clicked, this, &TF_Consumption_tccp::save);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {}, [this] { save(); });
}

// The remaining quantity is written twice: as text with its unit in AdvEdit4, and as a number in
// AdvEdit5, which save() compares against. The proposed count is not checked until then.
void TF_Consumption_tccp::setItem(const QString& code, const QString& name, const QString& priceText,
                                  int remaining, int proposed)
{
    AdvEdit1->setText(code);
    AdvEdit2->setText(name);
    AdvEdit3->setText(priceText);
    AdvEdit4->setText(QString::number(remaining) + QStringLiteral("次"));
    AdvEdit5->setValue(remaining);
    AdvEdit6->setValue(proposed);
}

int TF_Consumption_tccp::count() const
{
    return AdvEdit6->intValue();
}

void TF_Consumption_tccp::save()
{
    // With 3 remaining, 4 gets the first message, 0 gets the second, and 1 to 3 pass. With nothing
    // remaining no count passes: 1 is too many and 0 too few.
    const QString refusal = AdvEdit5->intValue() < count() ? QStringLiteral("消费数量大于剩余数量！")
                            : count() < 1 ? QStringLiteral("消费数量不能小于1，请重新输入！")
                                          : QString();
    if (refusal.isEmpty())
        return accept();
    zd::MessageBox::information(QStringLiteral("系统提示"), refusal);
    AdvEdit6->setFocus();
}
