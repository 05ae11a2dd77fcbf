/*
 * Changes the card type of one member and logs the change. The caller passes the member in through
 * setMember() before the dialog runs, because save() takes the id for the statement and the old
 * type for the log from what was stored there. The combo box is the only input; chosenType() turns
 * its state into a text, and an empty one stops save() before anything is written.
 */
#include "client/members/TF_Member_Type.h"

#include "client/core/CommonRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Touches a single column, which is what keeps the promise of the hint text that points, balance
// and packages stay the same.
QString cardTypeSql(const QString& memberId, const QString& cardType)
{
    return QStringLiteral("update Member set Member_Card_Type=") + QuotedStr(cardType) +
           QStringLiteral(" where Member_ID=") + QuotedStr(memberId);
}

} // namespace

TF_Member_Type::TF_Member_Type(QWidget* parent)
    : QDialog(parent), Label_ID(makeControl<QLabel>("Label_ID")),
      Label_Name(makeControl<QLabel>("Label_Name")), Label_Points(makeControl<QLabel>("Label_Points")),
      Label_Money(makeControl<QLabel>("Label_Money")), Label_Type(makeControl<QLabel>("Label_Type")),
      ComboBox1(makeControl<QComboBox>("ComboBox1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出")))
{
    setObjectName(QStringLiteral("F_Member_Type"));
    setWindowTitle(QStringLiteral("修改会员卡类型"));
    Load_Card_Name(ComboBox1, Card_id);
    // Clears whatever selection filling the box has made, so that no type counts as chosen until
    // setMember() or the user picks one.
    ComboBox1->setCurrentIndex(-1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号："), Label_ID);
    form->addRow(QStringLiteral("会员姓名："), Label_Name);
    form->addRow(QStringLiteral("会员积分："), Label_Points);
    form->addRow(QStringLiteral("卡内余额："), Label_Money);
    form->addRow(QStringLiteral("会员卡类型："), Label_Type);
    auto* hint = new QLabel(QStringLiteral("本功能只修改会员卡的类型，修改后会员的积分、余额、套餐等不变。"));
    hint->setWordWrap(true);
    QPalette blue = hint->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    hint->setPalette(blue);
    form->addRow(hint);
    form->addRow(QStringLiteral("新的会员卡类型："), ComboBox1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Type::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Points and balance come in as finished texts and only get their unit added; they are shown and
// play no part in save().
void TF_Member_Type::setMember(const QString& memberId, const QString& name, const QString& pointsText,
                               const QString& balanceText, const QString& cardType)
{
    m_memberId = memberId;
    m_oldType = cardType;
    Label_ID->setText(memberId);
    Label_Name->setText(name);
    Label_Points->setText(pointsText + QStringLiteral("分"));
    Label_Money->setText(balanceText + QStringLiteral("元"));
    Label_Type->setText(cardType);
    // findText gives -1 when the current type is missing from the list. The box then has no
    // selection, and the user must pick a type before saving.
    ComboBox1->setCurrentIndex(ComboBox1->findText(cardType));
}

// Tests the index first, so that a box without a selection gives an empty string.
QString TF_Member_Type::chosenType() const
{
    return ComboBox1->currentIndex() < 0 ? QString() : ComboBox1->currentText();
}

// Saving the type the member already has is not treated specially: the update runs and is logged
// like any other.
void TF_Member_Type::save()
{
    // A member without a type would get no discounts anywhere; the current type may be gone.
    const QString chosen = chosenType();
    if (chosen.isEmpty()) {
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("请选择新的会员卡类型！"),
                             zd::MessageBox::Icon::Information);
        ComboBox1->setFocus();
        return;
    }
    // A failed update returns here, so no log line is written and the dialog stays open with the
    // choice intact.
    if (!Exec_SQL(cardTypeSql(m_memberId, chosen)))
        return;
    // Changing type A to type B logs "修改会员卡类型：由[A]修改成[B]".
    InsertRz(QStringLiteral("修改会员卡类型：由[") + m_oldType + QStringLiteral("]修改成[") + chosen + u']');
    accept();
}
