/*
 * Takes a payment that adds money to a member's stored-value card. The constructor ties the
 * credited amount to the charged one and routes button and key to save(). There the amounts go
 * through the tender into the header dataset CDS_DJ, which is sent together with the commission
 * rows kept by Panel1. Receipt, payment notice and closing follow only after a successful send, so
 * an earlier exit leaves the dialog open with its input.
 */
#include "client/members/TF_Member_Card_Money.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/CommissionPanel.h"
#include "client/members/MoneyText.h"
#include "client/members/PaymentNotice.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MoneyEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_Member_Card_Money::TF_Member_Card_Money(QWidget* parent)
    : CardMoneyDialog(QStringLiteral("会员储值交费"), QStringLiteral("收款(F5)"), Receipt::Card, parent),
      AdvEdit1(makeControl<zd::MoneyEdit>("AdvEdit1")), AdvEdit2(makeControl<zd::MoneyEdit>("AdvEdit2")),
      AdvEdit3(makeControl<QLineEdit>("AdvEdit3")),
      BitBtn3(makeControl<QPushButton>("BitBtn3", QStringLiteral("员工提成设置"))),
      Panel1(new CommissionPanel(this, QStringLiteral("在下列表格中输入员工的提金额"))),
      AdvEdit4(Panel1->AdvEdit4), DBGridEh1(Panel1->DBGridEh1), ClientDataSet1(Panel1->ClientDataSet1.get())
{
    setObjectName(QStringLiteral("F_Member_Card_Money"));
    AdvEdit1->setValue(0);
    AdvEdit2->setValue(0);
    // save() puts the six characters "储值卡交费;" before the remark, so 94 typed characters plus 6
    // make 100 at most.
    AdvEdit3->setMaxLength(100 - 6);
    auto* content = new QGroupBox(QStringLiteral("交费内容"));
    auto* form = new QFormLayout(content);
    form->addRow(QStringLiteral("卡内存入："), AdvEdit1);
    form->addRow(QStringLiteral("实际收费："), AdvEdit2);
    form->addRow(QStringLiteral("交费备注："), AdvEdit3);

    layOut(content, BitBtn3);
    resize(420, 360);

    SetDBGrid(this);

    // Typing the credited amount overwrites the charged one: 500 proposes 500, and a lower charge
    // such as 450 has to be entered afterwards. Nothing runs the other way, so editing the charge
    // leaves the credit alone.
    connect(AdvEdit1, &QLineEdit::textChanged, this, [this] { AdvEdit2->setValue(AdvEdit1->value()); });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Card_Money::save);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_Member_Card_Money::showCommission);
    setWindowKeys(this, {AdvEdit1, AdvEdit2, AdvEdit3}, [this] { save(); });
    focusFirst(AdvEdit1);
}

TF_Member_Card_Money::~TF_Member_Card_Money() = default;

void TF_Member_Card_Money::showCommission()
{
    Panel1->showPanel();
}

void TF_Member_Card_Money::filterCommission(const QString& text)
{
    Panel1->filter(text);
}

void TF_Member_Card_Money::save()
{
    zd::ClientDataSet& staffRows = Panel1->rowsForSending();
    const zd::Currency credited = AdvEdit1->value();
    const zd::Currency charged = AdvEdit2->value();
    // A zero charge skips the tender dialog and uses an empty split, so a pure credit can still be
    // booked. A tender without a result ends save() before anything is sent.
    const std::optional<TenderSplit> split = charged.isZero() ? TenderSplit{} : takeTender(charged, false);
    if (!split)
        return;
    const QString remark = AdvEdit3->text();
    fillHeader(*split, QStringLiteral("储值卡交费;") + remark, QStringLiteral("Wx"), QStringLiteral("Zfb"));
    CDS_DJ->fieldByName(u"Czk_Sj").setAsFloat(charged.toDouble());
    CDS_DJ->fieldByName(u"Member_Money").setAsFloat(credited.toDouble());
    CDS_DJ->fieldByName(u"NR").setAsString(fitText(QStringLiteral("卡内存入：") + moneyText(credited) +
                                                       QStringLiteral(" ;实际收费：") + moneyText(charged) +
                                                       QStringLiteral(";") + remark,
                                                   100));
    CDS_DJ->post();

    const Variant header = datasetVariant(*CDS_DJ);
    // The panel's filter is lifted while the rows are packed, so a search typed there does not
    // apply to what is sent. It is then set back to its former state, because the dialog stays
    // open if the send fails.
    const bool filtered = staffRows.filtered();
    staffRows.setFiltered(false);
    const Variant staff = datasetVariant(staffRows);
    staffRows.setFiltered(filtered);
    // The bytes cover the header and the staff rows, the same two values the server call receives.
    if (!send(header.toCbor() + staff.toCbor(), [&](TServerMethods1Client& server) {
            return server.Update_Member_Card_Money(Result_Str, header, staff);
        }))
        return;
    if (receiptWanted()) {
        THycz record = receiptRecord(charged, credited, *split, remark);
        record.wx = split->wx;
        record.zfb = split->zfb;
        Print_hyjf_Czk(record);
    }
    sendPaymentNotice(memberId(), charged, credited);
    accept();
}
