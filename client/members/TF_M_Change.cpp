/*
 * Asks for a new card number and has the server move the member to it. The opener first calls
 * setMember, which fills the labels and keeps the old number for the request, then runs the
 * dialog; after OK it can read the new number back. Nothing is changed on this side, so the opener
 * has to update its own row.
 */
#include "client/members/TF_M_Change.h"

#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "platform/ui/MessageBox.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_M_Change::TF_M_Change(QWidget* parent)
    : QDialog(parent), Label_ID(makeControl<QLabel>("Label_ID")), Label_Old(makeControl<QLabel>("Label_Old")),
      Label_Name(makeControl<QLabel>("Label_Name")), Label_Money(makeControl<QLabel>("Label_Money")),
      Label_Points(makeControl<QLabel>("Label_Points")), Edit1(makeControl<QLineEdit>("Edit1")),
      Edit2(makeControl<QLineEdit>("Edit2")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("确定"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("取消")))
{
    setObjectName(QStringLiteral("F_M_Change"));
    setWindowTitle(QStringLiteral("会员换卡"));
    // The limit counts what is typed, including blanks at the ends that are trimmed later.
    Edit1->setMaxLength(20);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号："), Label_ID);
    form->addRow(QStringLiteral("会员姓名："), Label_Name);
    form->addRow(QStringLiteral("卡内余额："), Label_Money);
    form->addRow(QStringLiteral("会员积分："), Label_Points);
    form->addRow(QStringLiteral("原卡号："), Label_Old);
    form->addRow(QStringLiteral("新卡号："), Edit1);
    form->addRow(QStringLiteral("备  注："), Edit2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    setWindowKeys(this, {Edit1, Edit2}, [this] { save(); });
    // The button and the window keys run the same save, so the check for an empty number applies
    // to both.
    connect(BitBtn1, &QPushButton::clicked, this, &TF_M_Change::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->setFocus();
}

void TF_M_Change::setMember(const QString& memberId, const QString& name, const QString& balanceText,
                            const QString& pointsText)
{
    // Needed before save: this copy, not the label, is what the server gets as the old number.
    m_memberId = memberId;
    Label_ID->setText(memberId);
    Label_Old->setText(memberId);
    Label_Name->setText(name);
    Label_Money->setText(balanceText + QStringLiteral("元"));
    Label_Points->setText(pointsText + QStringLiteral("分"));
}

QString TF_M_Change::newNumber() const
{
    // The empty check, the server call and the opener's row all take the number from here, so they
    // cannot differ by stray blanks.
    return Edit1->text().trimmed();
}

void TF_M_Change::save()
{
    // A number made of blanks only counts as empty too. The dialog stays open and the focus
    // returns to the field; after a server call that does not succeed it also stays open, with the
    // typed text kept for another try.
    if (newNumber().isEmpty()) {
        zd::MessageBox::show(QStringLiteral("系统信息"), QStringLiteral("更换的新卡号不能为空！"),
                             zd::MessageBox::Icon::Information);
        Edit1->setFocus();
        return;
    }
    // The remark stays on this desk; the server names the session's operator and branch.
    if (callServer(&TServerMethods1Client::Update_MemberChange, Variant(m_memberId), Variant(newNumber()),
                   Variant(U_Name), Variant(Chain_ID)))
        accept();
}
