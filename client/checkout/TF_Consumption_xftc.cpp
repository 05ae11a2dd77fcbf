/*
 * Records uses of one package item together with the staff who served. The caller fills the dialog
 * through setItem and reads count() after OK. While the cashier types, updateLeft keeps the uses
 * left over in step, and save() lets the dialog close only for a count within cs.
 */
#include "client/checkout/TF_Consumption_xftc.h"

#include "client/checkout/StaffCommission.h"
#include "client/core/WindowKit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

TF_Consumption_xftc::TF_Consumption_xftc(QWidget* parent)
    : QDialog(parent), AdvEdit1(makeControl<QLineEdit>("AdvEdit1")),
      AdvEdit2(makeControl<QLineEdit>("AdvEdit2")), AdvEdit3(makeControl<QLineEdit>("AdvEdit3")),
      AdvEdit4(makeControl<QLineEdit>("AdvEdit4")), AdvEdit5(makeControl<zd::NumberEdit>("AdvEdit5", 0)),
      AdvEdit6(makeControl<zd::NumberEdit>("AdvEdit6", 0)),
      Staff(new StaffCommission(
          1, [] { return zd::Currency(); }, true, this)),
      Button1(makeControl<QPushButton>("Button1", QStringLiteral("保存(F5)"))),
      Button2(makeControl<QPushButton>("Button2", QStringLiteral("取消(Esc)")))
{
    setObjectName(QStringLiteral("F_Consumption_xftc"));
    setWindowTitle(QStringLiteral("添加套餐消费"));
    // Here AdvEdit5 takes the input and AdvEdit6 shows the result, the reverse of the two fields
    // in TF_Consumption_tccp.
    for (QLineEdit* shown : {AdvEdit1, AdvEdit2, AdvEdit3, AdvEdit4, static_cast<QLineEdit*>(AdvEdit6)})
        shown->setReadOnly(true);
    AdvEdit5->setValue(1);

    auto* item = new QGroupBox(QStringLiteral("护理项目信息"));
    auto* itemForm = new QFormLayout(item);
    itemForm->addRow(QStringLiteral("项目编号："), AdvEdit1);
    itemForm->addRow(QStringLiteral("项目名称："), AdvEdit2);
    itemForm->addRow(QStringLiteral("优惠价格："), AdvEdit3);
    itemForm->addRow(QStringLiteral("可用次数："), AdvEdit4);
    auto* uses = new QGroupBox(QStringLiteral("消费次数"));
    auto* usesForm = new QFormLayout(uses);
    usesForm->addRow(QStringLiteral("消费次数："), AdvEdit5);
    usesForm->addRow(QStringLiteral("剩余次数："), AdvEdit6);
    layOutLineDialog(this, item, uses, Staff, Button1, Button2);
    resize(620, 460);

    connect(AdvEdit5, &QLineEdit::textChanged, this, &TF_Consumption_xftc::updateLeft);
    Staff->leadEnterHere({AdvEdit5});
    connect(Button1, &QPushButton::clicked, this, &TF_Consumption_xftc::save);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {}, [this] { save(); });
}

void TF_Consumption_xftc::setItem(const QString& code, const QString& name, const QString& priceText,
                                  int remaining, int proposed)
{
    AdvEdit1->setText(code);
    AdvEdit2->setText(name);
    AdvEdit3->setText(priceText);
    AdvEdit4->setText(QString::number(remaining) + QStringLiteral("次"));
    // cs must be set before AdvEdit5, because a change of that text calls updateLeft, which
    // subtracts from cs.
    cs = remaining;
    Staff->setItemCode(code);
    AdvEdit5->setValue(proposed);
    // Called explicitly because textChanged stays silent when the text does not change, for
    // instance when 1 is proposed and the constructor has already put 1 there.
    updateLeft();
}

int TF_Consumption_xftc::count() const
{
    return AdvEdit5->intValue();
}

void TF_Consumption_xftc::updateLeft()
{
    // The result may go below zero while typing: 5 uses out of 3 show -2, and only save() refuses
    // them.
    AdvEdit6->setText(QString::number(cs - count()));
}

void TF_Consumption_xftc::save()
{
    // The limit is cs, not the displayed AdvEdit6. With cs at 3, counts from 1 to 3 pass; with cs
    // at 0 none does.
    const QString refusal = count() > cs ? QStringLiteral("消费次数大于剩余次数，请重新输入！")
                            : count() < 1 ? QStringLiteral("消费次数不能小于1，请重新输入！")
                                          : QString();
    if (refusal.isEmpty())
        return accept();
    zd::MessageBox::information(QStringLiteral("系统提示"), refusal);
    AdvEdit5->setFocus();
}
