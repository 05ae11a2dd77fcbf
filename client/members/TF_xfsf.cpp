/*
 * Takes a payment split over several means: cash, stored value, bank card, voucher, WeChat and
 * Alipay, with a discount beside them. The constructor ties each amount field to a TenderField and
 * hands over five more fields for the results. TenderDialog is the base for the shared work; this
 * class supplies the layout, the two rights, the balance and the keys of this window. handleKey()
 * deals with the jump, confirm and Enter keys first and passes the others on.
 */
#include "client/members/TF_xfsf.h"

#include "client/core/U_Login.h"
#include "platform/ui/MoneyEdit.h"

#include <QHBoxLayout>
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

    // The binding order is also the order of the left-hand captions and of the Enter key in
    // handleKey(). Another means of payment needs an entry in each of these places.
    bindInput(TenderField::Cash, AdvEdit10);
    bindInput(TenderField::StoredValue, AdvEdit9);
    bindInput(TenderField::BankCard, AdvEdit1);
    bindInput(TenderField::Voucher, AdvEdit2);
    bindInput(TenderField::WeChat, AdvEdit_Wx);
    bindInput(TenderField::Alipay, AdvEdit_Zfb);
    bindInput(TenderField::Discount, AdvEdit7);
    // The five fields are told apart by position alone. By their captions below they are the
    // amount due, the amount received, the discount, the debt and the change.
    bindResults(AdvEdit3, AdvEdit4, AdvEdit5, AdvEdit6, AdvEdit8);
    // Decided once, when the window is built. A locked discount field still has its place in the
    // Enter order.
    if (!HasRight(Rights::M_Consume, 8))
        lockField(AdvEdit7);

    // Comes before the layout code, which places confirmButton and exitButton.
    makeButtons(QStringLiteral("确定(=)"), QStringLiteral("退出(Esc)"));
    auto* columns = new QHBoxLayout;
    columns->addWidget(fieldGroup({{QStringLiteral("现金收费 F2"), AdvEdit10},
                                   {QStringLiteral("储值卡收费 F3"), AdvEdit9},
                                   {QStringLiteral("信用卡收费 F4"), AdvEdit1},
                                   {QStringLiteral("代金券收费 F5"), AdvEdit2},
                                   {QStringLiteral("微信收费 F6"), AdvEdit_Wx},
                                   {QStringLiteral("支付宝收费 F7"), AdvEdit_Zfb},
                                   {QStringLiteral("本单优惠"), AdvEdit7}}));
    columns->addWidget(fieldGroup({{QStringLiteral("应收金额"), AdvEdit3},
                                   {QStringLiteral("实收金额"), AdvEdit4},
                                   {QStringLiteral("优惠金额"), AdvEdit5},
                                   {QStringLiteral("欠款金额"), AdvEdit6},
                                   {QStringLiteral("找零金额"), AdvEdit8}}),
                       0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirmButton);
    buttons->addWidget(exitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    watchKeys();
}

// Reads czkje and Tag at the moment of the call, so values set after construction count. The
// second argument is true only while Tag is 0.
void TF_xfsf::beforeCheck()
{
    model().setBalance(czkje, Tag == 0);
}

// The right is looked up on each call, unlike the discount lock, which is fixed in the
// constructor.
bool TF_xfsf::mayLeaveDebt() const
{
    return HasRight(Rights::M_Consume, 7);
}

bool TF_xfsf::handleKey(QWidget* watched, QKeyEvent* event)
{
    // The keys are those named in the captions. The discount has no key of its own and is reached
    // with Enter from the Alipay field.
    const std::pair<int, QWidget*> jumps[] = {{Qt::Key_F2, AdvEdit10},  {Qt::Key_F3, AdvEdit9},
                                              {Qt::Key_F4, AdvEdit1},   {Qt::Key_F5, AdvEdit2},
                                              {Qt::Key_F6, AdvEdit_Wx}, {Qt::Key_F7, AdvEdit_Zfb}};
    for (const auto& [key, field] : jumps) {
        if (event->key() == key) {
            focusField(field);
            return true;
        }
    }
    // The key counts as handled whatever confirm() leads to, so it is not passed on to
    // TenderDialog.
    if (event->key() == Qt::Key_Equal) {
        confirm();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The last field only moves to the confirm button: a stray Enter never confirms.
        const QList<QWidget*> order = {AdvEdit10,  AdvEdit9,    AdvEdit1, AdvEdit2,
                                       AdvEdit_Wx, AdvEdit_Zfb, AdvEdit7, confirmButton};
        // A widget outside the list gives -1 and is left to the base class. From the discount
        // field, at 6, the focus goes to confirmButton at 7; on the button itself 7 + 1 is not
        // below 8, so Enter goes to the base class as well.
        const qsizetype at = order.indexOf(watched);
        if (at >= 0 && at + 1 < order.size()) {
            focusField(order[at + 1]);
            return true;
        }
    }
    return TenderDialog::handleKey(watched, event);
}
