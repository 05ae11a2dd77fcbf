#pragma once

#include "platform/data/Currency.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

class QWidget;
namespace zd {
class ClientDataSet;
}

// Registers the windows and section frames of this area with the window table.
void registerMembersWindows();

// The entry points the member list and the desk's launchers call. Each runs its window modally;
// the caller has checked the right and the member's status.

// "保存后打印小票" is offered when any receipt of a member registration is printed.
bool memberReceiptsOffered();

// "添加会员": the editor for new members. `showReceipt` shows "保存后打印小票" (any of [Print]
// CheckBox1 to CheckBox3); `keepAdding` offers "保存后继续添加" (the member list; the desk hides
// it). The card number of the last member saved, or empty when none was saved with OK.
QString addMemberRecord(QWidget* parent, bool showReceipt, bool keepAdding);
// "修改会员": the editor set up from the member's current row (Str_Member or the member list's
// query). True after a save.
bool modifyMemberRecord(QWidget* parent, const zd::ClientDataSet& member, bool showReceipt);

// What the money dialogs show of the member.
struct MemberMoneyFacts
{
    QString memberId;
    QString name;
    QString cardType;
    QString phone;
    zd::Currency consumed; // Member_xfje
    zd::Currency balance;  // Member_Money, read fresh
};
// "储值交费": true after a save; `credited` gets "卡内存入：".
bool rechargeCard(QWidget* parent, const MemberMoneyFacts& member, zd::Currency* credited = nullptr);
// "储值退费": true after a save; `deducted` gets "卡内扣除：".
bool refundCard(QWidget* parent, const MemberMoneyFacts& member, zd::Currency* deducted = nullptr);

// What the desk and the payments window hand the package payment windows.
struct PackageMoneyFacts
{
    QString memberId;
    QString name;
    QString cardType;
    QString balanceText; // "0.00"
    int srzt = 0;        // birthday calendar
    QString csrq;        // birthday text
    zd::Currency points;
    QString phone;
    zd::Currency knje;
};

// "套餐续费" / "套餐交费": true after a save; `knjeAfter` gets the balance read after it.
bool buyMemberPackages(QWidget* parent, const PackageMoneyFacts& member, zd::Currency* knjeAfter = nullptr);
// "套餐退费" with the member's refundable rows (loadRefundablePackages); as above.
bool refundMemberPackages(QWidget* parent, const PackageMoneyFacts& member, const zd::ClientDataSet& packages,
                          zd::Currency* knjeAfter = nullptr);

// What the desk and the payments window hand the debt repayment window.
struct DebtFacts
{
    QString memberId;
    QString name;
    QString phone;
    QString debtText; // the list's debt sum, two decimals and "元"
    zd::Currency knje;
};

// "会员回款" / "还款" with the member's debts (loadMemberDebts): true after a save.
bool repayMemberDebt(QWidget* parent, const DebtFacts& member, const zd::ClientDataSet& debts);

// "积分增加" / "积分减少": true after a save; `changed` gets the points added or taken.
bool changeMemberPoints(QWidget* parent, bool subtract, const QString& memberId, const QString& name,
                        const QString& consumedText, const QString& pointsText, int points, int* changed);

// What the opener hands the reminder editor "提醒设置": id 0 for a new reminder. When the stored time of an
// edited reminder reads, the parts of its type are set; otherwise the editor keeps its own.
struct ReminderFacts
{
    qint64 id = 0;
    QString memberId;
    QString name;
    QString pointsText;
    QString balanceText;
    QString content;
    int type = 0; // 0 one-time, 1 daily, 2 monthly, 3 yearly
    std::optional<QDate> date;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<QTime> time;
};

// How the editor reads an edited reminder's stored time of that type.
ReminderFacts reminderTime(ReminderFacts facts, const QString& rq);
// The reminder editor, to add (id 0) or change a reminder; true after a save.
bool editMemberReminder(QWidget* parent, const ReminderFacts& reminder);

// "查看照片": the member's photos; nothing is shown when he has none.
void showMemberPhotos(QWidget* parent, const QString& memberId);
