/*
 * Takes a payment split over the full set of tenders, including stored value, and ties two
 * abilities to operator rights. The right to type a discount is read once, in the constructor; the
 * right to leave a debt is read at each confirm. The caller may therefore set the balance and Tag
 * at any time before confirming.
 */
#include "client/payments/TF_xfsf.h"

#include "client/core/U_Login.h"
#include "platform/ui/MoneyEdit.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TF_xfsf::TF_xfsf(QWidget* parent)
    : TenderDialog(TenderKind::Combined, parent), AdvEdit10(amountField("AdvEdit10")),
      AdvEdit9(amountField("AdvEdit9")), AdvEdit1(amountField("AdvEdit1")), AdvEdit2(amountField("AdvEdit2")),
      AdvEdit_Wx(amountField("AdvEdit_Wx")), AdvEdit_Zfb(amountField("AdvEdit_Zfb")),
      AdvEdit7(amountField("AdvEdit7")), AdvEdit3(amountField("AdvEdit3")), AdvEdit4(amountField("AdvEdit4")),
      AdvEdit5(amountField("AdvEdit5")), AdvEdit6(amountField("AdvEdit6")), AdvEdit8(amountField("AdvEdit8"))
{
    setObjectName(QStringLiteral("TF_xfsf"));
    setWindowTitle(QStringLiteral("收费窗口"));

    bindInputs({{TenderField::Cash, AdvEdit10},
                {TenderField::StoredValue, AdvEdit9},
                {TenderField::BankCard, AdvEdit1},
                {TenderField::Voucher, AdvEdit2},
                {TenderField::WeChat, AdvEdit_Wx},
                {TenderField::Alipay, AdvEdit_Zfb},
                {TenderField::Discount, AdvEdit7}});
    bindResults(AdvEdit3, AdvEdit4, AdvEdit5, AdvEdit6, AdvEdit8);
    // Blocks typing but not setAmount(), so a preset discount still counts. Unlike the result
    // fields, this one keeps the focus when entered and stays in the Enter chain.
    if (!HasRight(Rights::M_Consume, 8))
        lockField(AdvEdit7);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns(
        fieldGroup({{QStringLiteral("现金收费 F2"), AdvEdit10},
                    {QStringLiteral("储值卡收费 F3"), AdvEdit9},
                    {QStringLiteral("信用卡收费 F4"), AdvEdit1},
                    {QStringLiteral("代金券收费 F5"), AdvEdit2},
                    {QStringLiteral("微信收费 F6"), AdvEdit_Wx},
                    {QStringLiteral("支付宝收费 F7"), AdvEdit_Zfb},
                    {QStringLiteral("本单优惠"), AdvEdit7}}),
        fieldGroup(resultRows() << std::pair<QString, QWidget*>(QStringLiteral("找零金额"), AdvEdit8))));
    layout->addLayout(buttonRow(QStringLiteral("确定(=)"), QStringLiteral("退出(Esc)")));
    watchKeys();
}

void TF_xfsf::beforeCheck()
{
    // With Tag 0 and a balance of 50, a stored-value amount of 80 breaks the limit; with Tag 1 the
    // same amount is not held against the balance.
    model().setBalance(czkje, Tag == 0);
}

bool TF_xfsf::mayLeaveDebt() const
{
    return HasRight(Rights::M_Consume, 7);
}

bool TF_xfsf::handleKey(QWidget* watched, QKeyEvent* event)
{
    const int key = event->key();
    if (jump(key, {{Qt::Key_F2, AdvEdit10},
                   {Qt::Key_F3, AdvEdit9},
                   {Qt::Key_F4, AdvEdit1},
                   {Qt::Key_F5, AdvEdit2},
                   {Qt::Key_F6, AdvEdit_Wx},
                   {Qt::Key_F7, AdvEdit_Zfb}}))
        return true;
    // F5 belongs to the voucher field here, so this key confirms instead. The filter consumes it
    // before the focused field sees it, so no equals sign is typed into an amount.
    if (key == Qt::Key_Equal) {
        confirm();
        return true;
    }
    // The discount only moves to the confirm button: a stray Enter never confirms.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        moveOn(watched,
               {AdvEdit10, AdvEdit9, AdvEdit1, AdvEdit2, AdvEdit_Wx, AdvEdit_Zfb, AdvEdit7, confirmButton}))
        return true;
    return TenderDialog::handleKey(watched, event);
}
