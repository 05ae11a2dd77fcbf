#include "client/members/MembersWindows.h"

#include "client/core/ClientHooks.h"
#include "client/core/U_Print.h"
#include "client/core/WindowTable.h"
#include "client/members/TF_M_Query.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "client/members/TF_Member_Card_Money.h"
#include "client/members/TF_Member_Card_Money_TF.h"
#include "client/members/TF_Member_Temp.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/MoneyEdit.h"

#include <QCheckBox>
#include <QLineEdit>

void registerMembersWindows()
{
    registerWindow(QStringLiteral("N5"), [](QWidget* parent) { return new TF_Member_Temp(parent); });
    clientHooks().memberQuery = [](QWidget* parent, const QString& baseSql, zd::ClientDataSet& result) {
        TF_M_Query builder(parent);
        builder.T_SQL_Str = baseSql;
        builder.CDS = &result;
        return zd::execModal(builder) == QDialog::Accepted;
    };
}

bool memberReceiptsOffered()
{
    return receiptSwitch(Receipt::Member) || receiptSwitch(Receipt::Card) || receiptSwitch(Receipt::Package);
}

QString addMemberRecord(QWidget* parent, bool showReceipt, bool keepAdding)
{
    TF_Member_Basic_Add editor(parent);
    editor.CheckBox5->setVisible(showReceipt);
    editor.CheckBox4->setChecked(false);
    editor.CheckBox4->setVisible(keepAdding);
    if (zd::execModal(editor) != QDialog::Accepted)
        return QString();
    return editor.Edit1->text().trimmed();
}

bool modifyMemberRecord(QWidget* parent, const zd::ClientDataSet& member, bool showReceipt)
{
    TF_Member_Basic_Add editor(parent);
    editor.CheckBox5->setVisible(showReceipt);
    editor.setUpModification(member);
    return zd::execModal(editor) == QDialog::Accepted;
}

bool rechargeCard(QWidget* parent, const MemberMoneyFacts& member, zd::Currency* credited)
{
    TF_Member_Card_Money dialog(parent);
    dialog.setMember(member.memberId, member.name, member.consumed, member.balance);
    dialog.hylx = member.cardType;
    dialog.lxdh = member.phone;
    if (zd::execModal(dialog) != QDialog::Accepted)
        return false;
    if (credited)
        *credited = dialog.AdvEdit1->value();
    return true;
}

bool refundCard(QWidget* parent, const MemberMoneyFacts& member, zd::Currency* deducted)
{
    TF_Member_Card_Money_TF dialog(parent);
    dialog.setMember(member.memberId, member.name, member.consumed, member.balance);
    dialog.hylx = member.cardType;
    dialog.lxdh = member.phone;
    dialog.setBalance(member.balance);
    if (zd::execModal(dialog) != QDialog::Accepted)
        return false;
    if (deducted)
        *deducted = dialog.AdvEdit1->value();
    return true;
}
