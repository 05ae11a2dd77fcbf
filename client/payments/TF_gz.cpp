/*
 * Puts a bill wholly or partly on a member's account. The mode buttons switch the model's partial
 * flag and the amount group, while the tender buttons tell the model how the part paid now is
 * paid. The base class drives the confirm steps and calls back here for the bill and the balance.
 * Both are public fields, so they are copied into the model again before each check.
 */
#include "client/payments/TF_gz.h"

#include "client/core/WindowKit.h"
#include "platform/ui/MoneyEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TF_gz::TF_gz(QWidget* parent)
    : TenderDialog(TenderKind::OnAccount, parent),
      allOnAccount(makeControl<QRadioButton>("allOnAccount", QStringLiteral("全部挂账"))),
      partOnAccount(makeControl<QRadioButton>("partOnAccount", QStringLiteral("部分挂账"))),
      amountGroup(makeControl<QGroupBox>("amountGroup", QStringLiteral("挂账金额"))),
      AdvEdit10(amountField("AdvEdit10")), AdvEdit1(amountField("AdvEdit1")),
      payCash(makeControl<QRadioButton>("payCash", QStringLiteral("现金"))),
      payStoredValue(makeControl<QRadioButton>("payStoredValue", QStringLiteral("储值卡"))),
      payBankCard(makeControl<QRadioButton>("payBankCard", QStringLiteral("信用卡"))),
      payVoucher(makeControl<QRadioButton>("payVoucher", QStringLiteral("代金券")))
{
    setObjectName(QStringLiteral("TF_gz"));
    setWindowTitle(QStringLiteral("会员挂账"));
    allOnAccount->setChecked(true);

    const std::tuple<QRadioButton*, const char*, TenderField> tenders[] = {
        {payCash, "使用现金结账", TenderField::Cash},
        {payStoredValue, "使用储值卡结账", TenderField::StoredValue},
        {payBankCard, "使用信用卡结账", TenderField::BankCard},
        {payVoucher, "使用代金券结账", TenderField::Voucher}};
    auto* tenderRow = new QHBoxLayout;
    for (const auto& [button, hint, field] : tenders) {
        button->setToolTip(QString::fromUtf8(hint));
        tenderRow->addWidget(button);
        connect(button, &QRadioButton::toggled, this, [this, field](bool on) {
            if (!on)
                return;
            model().setPaidWith(field);
            refresh();
        });
    }
    // Checked after the connections, so the handler runs and the model starts with Cash as its
    // tender.
    payCash->setChecked(true);

    bindInputs({{TenderField::Cash, AdvEdit10}});
    bindResults(nullptr, nullptr, nullptr, AdvEdit1, nullptr);

    auto* amounts = new QFormLayout(amountGroup);
    amounts->setVerticalSpacing(10);
    amounts->addRow(QStringLiteral("付款金额："), AdvEdit10);
    amounts->addRow(QStringLiteral("挂账金额："), AdvEdit1);
    // Adding the row makes the tender buttons children of amountGroup. Radio buttons exclude each
    // other per parent, so choosing a tender leaves the all/part pair, children of the dialog,
    // unchanged.
    amounts->addRow(tenderRow);
    amountGroup->setEnabled(false);
    connect(partOnAccount, &QRadioButton::toggled, this, &TF_gz::choosePartial);

    auto* modes = new QHBoxLayout;
    modes->addWidget(allOnAccount);
    modes->addWidget(partOnAccount);
    modes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addWidget(amountGroup);
    layout->addLayout(buttonRow(QStringLiteral("保存(F5)"), QStringLiteral("取消(Esc)")));
    watchKeys();
}

void TF_gz::setReceivable(zd::Currency amount)
{
    xfje = amount;
    TenderDialog::setReceivable(amount);
}

zd::MoneyEdit* TF_gz::editFor(TenderField) const
{
    return AdvEdit10;
}

void TF_gz::amountChanged(TenderField, zd::MoneyEdit* edit)
{
    model().setDue(xfje);
    model().setPaid(edit->value());
}

void TF_gz::beforeCheck()
{
    model().setDue(xfje);
    // With true the balance limit applies on every confirm; TF_xfsf can switch it off through Tag.
    model().setBalance(czkje, true);
}

void TF_gz::choosePartial(bool partial)
{
    model().setPartial(partial);
    // Enabling has to precede focusField(), because Qt ignores setFocus() on a disabled widget.
    // Going back to the full mode keeps the typed amount and just disables the group.
    amountGroup->setEnabled(partial);
    refresh();
    if (partial)
        focusField(AdvEdit10);
}

bool TF_gz::handleKey(QWidget* watched, QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        confirm();
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && watched == AdvEdit10) {
        focusField(confirmButton);
        return true;
    }
    return TenderDialog::handleKey(watched, event);
}
