/*
 * Pays money back from a member's stored-value card. The opener hands in the balance through
 * setBalance(), which stays in Knje and is the base for the displayed remainder, the limit check
 * and the remainder that is sent. Typing the deduction updates the remainder and proposes the same
 * sum as the payout; save() then checks, takes the tender, sends the header and prints.
 */
#include "client/members/TF_Member_Card_Money_TF.h"

#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/MoneyEdit.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString shown(zd::Currency amount)
{
    return QString::number(amount.toDouble(), 'f', 2);
}

} // namespace

TF_Member_Card_Money_TF::TF_Member_Card_Money_TF(QWidget* parent)
    : CardMoneyDialog(QStringLiteral("会员储值退费"), QStringLiteral("退款(F5)"), Receipt::Card_T, parent),
      AdvEdit1(makeControl<zd::MoneyEdit>("AdvEdit1")), AdvEdit2(makeControl<zd::MoneyEdit>("AdvEdit2")),
      AdvEdit4(makeControl<zd::MoneyEdit>("AdvEdit4")), AdvEdit3(makeControl<QLineEdit>("AdvEdit3"))
{
    setObjectName(QStringLiteral("F_Member_Card_Money_TF"));
    AdvEdit1->setValue(0);
    AdvEdit2->setValue(0);
    AdvEdit2->setReadOnly(true);
    AdvEdit4->setValue(0);
    // The prefix "储值退费;" takes five characters, so a remark of 95 keeps the text given to
    // fillHeader within 100.
    AdvEdit3->setMaxLength(100 - 5);
    auto* content = new QGroupBox(QStringLiteral("退费内容"));
    auto* form = new QFormLayout(content);
    form->addRow(QStringLiteral("卡内扣除："), AdvEdit1);
    form->addRow(QStringLiteral("卡内余额："), AdvEdit2);
    form->addRow(QStringLiteral("实际退回："), AdvEdit4);
    form->addRow(QStringLiteral("退费备注："), AdvEdit3);
    layOut(content);
    resize(420, 380);

    // With Knje 200, a deduction of 80 shows 120 left and proposes 80 to pay back. Each later
    // change of the deduction overwrites a payout entered by hand, so the payout is adjusted last.
    connect(AdvEdit1, &QLineEdit::textChanged, this, [this] {
        AdvEdit2->setValue(Knje - AdvEdit1->value());
        AdvEdit4->setValue(AdvEdit1->value());
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Card_Money_TF::save);
    AdvEdit2->installEventFilter(this);
    // Enter walks to the remark; Enter there presses "退款(F5)".
    setWindowKeys(this, {AdvEdit1, AdvEdit4, AdvEdit3}, [this] { save(); });
    focusFirst(AdvEdit1);
}

// Subtracts what is already typed, so the remainder is right whether the balance arrives before or
// after a deduction.
void TF_Member_Card_Money_TF::setBalance(zd::Currency balance)
{
    Knje = balance;
    AdvEdit2->setValue(balance - AdvEdit1->value());
}

// The remainder field is calculated, so focus landing on it is sent on to the deduction. The event
// still reaches the base class.
bool TF_Member_Card_Money_TF::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == AdvEdit2 && event->type() == QEvent::FocusIn)
        AdvEdit1->setFocus();
    return CardMoneyDialog::eventFilter(watched, event);
}

void TF_Member_Card_Money_TF::save()
{
    const zd::Currency deducted = AdvEdit1->value();
    // Deducting the whole balance is allowed; only more than Knje is refused, before the tender
    // opens.
    if (deducted > Knje) {
        informationBox(QString::fromUtf8(kRefundTooLarge));
        AdvEdit1->setFocus();
        return;
    }
    const zd::Currency returned = AdvEdit4->value();
    // Any deduction is settled in the tender dialog, also one that pays nothing back. Nothing is
    // collected by scanning: WeChat and Alipay amounts are paid out by hand.
    const std::optional<TenderSplit> split = deducted.isZero() ? TenderSplit{} : takeTender(returned, true);
    if (!split)
        return;
    const QString remark = AdvEdit3->text();
    const zd::Currency after = Knje - deducted;
    fillHeader(*split, QStringLiteral("储值退费;") + remark, QStringLiteral("wx"), QStringLiteral("zfb"));
    // Czk_Sj carries the balance left here, while the recharge dialog puts the charged amount into
    // it. With 300 on the card and 100 deducted, Czk_Sj is 200 and Member_Money is 100.
    CDS_DJ->fieldByName(u"Czk_Sj").setAsFloat(after.toDouble());
    CDS_DJ->fieldByName(u"Member_Money").setAsFloat(deducted.toDouble());
    CDS_DJ->fieldByName(u"NR").setAsString(fitText(
        QStringLiteral("卡内扣除：") + shown(deducted) + QStringLiteral(";实际退回：") + shown(returned) +
            QStringLiteral(" ;卡内余额：") + shown(after) + QStringLiteral(";") + remark,
        100));
    CDS_DJ->post();
    const Variant header = datasetVariant(*CDS_DJ);
    if (!send(header.toCbor(), [&](TServerMethods1Client& server) {
            return server.Update_Member_Card_Money_TF(Result_Str, header);
        }))
        return;
    // The refund receipt shows cash, bank card and voucher only.
    if (receiptWanted())
        Print_hyjf_Czk_TF(receiptRecord(deducted, returned, *split, remark));
    accept();
}
