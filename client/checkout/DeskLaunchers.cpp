/*
 * Handles the desk's member buttons: each launcher tests its preconditions, opens a window, and
 * after an OK refreshes what that window may have changed. Some windows are called directly,
 * others through the slots of the shared DeskWindows object. The small fact builders pack the
 * panel's label texts and amounts for those windows. Balances are read with Get_knje before a
 * money window opens, then shown again from the window's result. registerDeskLaunchers ties the
 * functions to button names and gives the slot-based ones a test for their slot.
 */
#include "client/checkout/DeskLaunchers.h"

#include "client/checkout/DeskHistory.h"
#include "client/checkout/TF_Consumption.h"
#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Login.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/members/MemberPackages.h"
#include "client/members/MembersWindows.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// The condition is appended to Str_Member, so that text must end where a where clause can follow.
// QuotedStr makes the id a text literal.
QString memberByIdSql(const QString& memberId)
{
    return Str_Member + u" where Member_ID="_s + QuotedStr(memberId);
}

// "保存后打印小票" is offered when any receipt of a member registration is printed.
bool registrationReceipts()
{
    return receiptSwitch(Receipt::Member) || receiptSwitch(Receipt::Card) || receiptSwitch(Receipt::Package);
}

} // namespace

void SpeedButton5Click(TF_Consumption& desk)
{
    if (!CheckRight(Rights::M_Consume, 1))
        return;
    const QString memberId = addMemberRecord(&desk, registrationReceipts(), false);
    // An empty id means there is no saved member to open, and the desk keeps the one it shows.
    if (!memberId.isEmpty())
        desk.reloadMember(memberId);
}

void SpeedButton6Click(TF_Consumption& desk)
{
    if (!desk.memberSelected())
        return;
    if (!CheckRight(Rights::M_Consume, 2))
        return;
    zd::ClientDataSet member;
    // The editor works on a row read now, not on the panel's texts. A failed query and a member no
    // longer found both end here.
    if (!Select_SQL(memberByIdSql(desk.memberId().trimmed()), member) || member.isEmpty())
        return;
    if (!modifyMemberRecord(&desk, member, registrationReceipts()))
        return;
    // The card number cannot be changed in the editor: the row read is the member saved.
    desk.reloadMember(member.fieldByName(u"Member_ID").asString().trimmed());
}

// One object, built on the first call and shared by the launchers and their enabling tests. Its
// slots start empty, so whoever supplies a window must assign it here.
DeskWindows& deskWindows()
{
    static DeskWindows windows;
    return windows;
}

namespace {

const QString kDeskCaption = u"系统提示"_s;

// The index must exist in valueLabels. As used below, 1 is the name, 4 the points, 5 the balance
// and 6 the cumulative consumption.
QString label(const TF_Consumption& desk, int i)
{
    return desk.valueLabels.at(i)->text();
}

QString deleteReminderSql(qint64 id)
{
    return u"delete from Member_Remind where id="_s + QString::number(id);
}

// A member usable on the desk, then the right.
bool ready(TF_Consumption& desk, int right)
{
    // The member is tested first; with no usable member CheckRight is not called at all.
    return desk.memberUsable() && CheckRight(Rights::M_Consume, right);
}

// The braces fill the struct by position, so the order here must follow its declaration. The
// balance is the caller's fresh reading, not the text on the panel.
MemberMoneyFacts moneyFacts(const TF_Consumption& desk, const zd::Currency& balance)
{
    return {desk.memberId(), label(desk, 1), label(desk, 3), label(desk, 8), desk.xfje, balance};
}

PackageMoneyFacts packageFacts(const TF_Consumption& desk, const zd::Currency& balance)
{
    // The balance goes in twice, as formatted text and as an amount, both from the same reading.
    return {desk.memberId(),         label(desk, 1), label(desk, 3), balance.format2(), desk.srzt, desk.csrq,
            zd::Currency(desk.hyjf), label(desk, 8), balance};
}

PointsFacts pointsFacts(const TF_Consumption& desk)
{
    return {desk.memberId(), label(desk, 1), label(desk, 6), label(desk, 4), desk.hyjf};
}

// Debt repayment for both history pages; they differ only in the list and grid passed. The total
// owed comes from the grid's footer, so the grid needs a column for sumField.
void hyhk_je(TF_Consumption& desk, const zd::ClientDataSet& list, zd::DataGrid* grid, const char* sumField)
{
    if (!desk.memberUsable() || !CheckRight(Rights::M_Consume, 12))
        return;
    if (!list.active() || list.isEmpty())
        return;
    const zd::Currency sum =
        grid->footerValue(grid->findColumn(QString::fromLatin1(sumField))).value<zd::Currency>();
    if (sum == zd::Currency()) {
        zd::MessageBox::show(u"系统信息"_s, u"该会员没有欠款不能回款！"_s, zd::MessageBox::Icon::Information);
        return;
    }
    zd::ClientDataSet debts;
    DebtFacts facts;
    {
        // The inner block limits the hourglass to the loading: it is gone before the window opens,
        // and also on the early return. facts and debts are declared outside because the window
        // needs them afterwards.
        zd::HourglassGuard hourglass;
        facts = {desk.memberId(), label(desk, 1), label(desk, 8), sum.format2() + u'元',
                 Get_knje(desk.memberId())};
        if (!loadMemberDebts(desk.memberId(), debts))
            return;
    }
    if (!deskWindows().repayDebt(&desk, facts, debts))
        return;
    // Both lists carry a QK column, so both are loaded again. repayDebt answers only yes or no,
    // hence the balance is read anew instead of calculated.
    desk.Open_hyxf();
    desk.Open_hyqk();
    desk.showBalance(Get_knje(desk.memberId()));
}

// The id of the current reminder row the operator may change, after the right and the member;
// 0 (after the refusal for a computed reminder) when there is none.
qint64 ownReminder(TF_Consumption& desk, const char* refusal)
{
    if (!ready(desk, 17))
        return 0;
    const zd::ClientDataSet& list = *desk.CDS_Hytx;
    if (!list.active() || list.isEmpty())
        return 0;
    const qint64 id = list.fieldByName(u"id").asInteger();
    // Computed reminders have id 0 and no row of their own to change. Returning that same 0 lets
    // callers stop on one test for every refusal.
    if (id == 0)
        zd::MessageBox::show(kDeskCaption, QString::fromUtf8(refusal), zd::MessageBox::Icon::Information);
    return id;
}

// Fills the part common to new and edited reminders. An id of 0 stands for a new one; for an edit
// the caller adds content, type and time.
ReminderFacts reminderFacts(const TF_Consumption& desk, qint64 id)
{
    ReminderFacts facts;
    facts.id = id;
    facts.memberId = desk.memberId();
    facts.name = label(desk, 1);
    facts.pointsText = label(desk, 4);
    facts.balanceText = label(desk, 5);
    return facts;
}

// The manual points window of that right; the points move by sign times what it changed.
void changePoints(TF_Consumption& desk, int right, int sign)
{
    if (!ready(desk, right))
        return;
    int changed = 0;
    const PointsFacts f = pointsFacts(desk);
    // The window learns the direction from the sign and reports the amount in changed. With 200
    // points, a change of 30 and sign -1, the desk then holds 170.
    if (!changeMemberPoints(&desk, sign < 0, f.memberId, f.name, f.consumedText, f.pointsText, f.points,
                            &changed))
        return;
    desk.Open_hyjf();
    desk.hyjf += sign * changed;
    desk.showTotals();
}

} // namespace

void SpeedButton7Click(TF_Consumption& desk)
{
    // No right is asked for here. Calling an empty std::function throws, so this relies on the
    // launcher being enabled only when the slot is set.
    if (desk.memberSelected())
        deskWindows().showPhotos(&desk, desk.memberId());
}

void Button10Click(TF_Consumption& desk)
{
    if (!ready(desk, 13))
        return;
    // Read before the window opens, because the new balance is built from it: 100.00 before and
    // 50.00 credited shows 150.00 without another reading.
    const zd::Currency before = Get_knje(desk.memberId());
    zd::Currency credited;
    if (!rechargeCard(&desk, moneyFacts(desk, before), &credited))
        return;
    desk.Open_hyqk();
    desk.showBalance(before + credited);
}

void Button11Click(TF_Consumption& desk)
{
    if (!ready(desk, 14))
        return;
    const zd::Currency before = Get_knje(desk.memberId());
    zd::Currency deducted;
    if (!refundCard(&desk, moneyFacts(desk, before), &deducted))
        return;
    desk.Open_hyqk();
    desk.showBalance(before - deducted);
}

void Button12Click(TF_Consumption& desk)
{
    if (!ready(desk, 10))
        return;
    const zd::Currency before = Get_knje(desk.memberId());
    // Starting from the old balance means a window that leaves the value untouched still shows a
    // correct amount.
    zd::Currency after = before;
    if (!deskWindows().buyPackages(&desk, packageFacts(desk, before), &after))
        return;
    desk.Open_hytc();
    desk.showBalance(after);
}

void Button13Click(TF_Consumption& desk)
{
    if (!ready(desk, 11))
        return;
    const zd::Currency before = Get_knje(desk.memberId());
    zd::ClientDataSet packages;
    // The refundable rows are loaded first; if that fails, the window is not opened.
    if (!loadRefundablePackages(desk.memberId(), packages))
        return;
    zd::Currency after = before;
    if (!deskWindows().refundPackages(&desk, packageFacts(desk, before), packages, &after))
        return;
    desk.Open_hytc();
    desk.showBalance(after);
}

void SpeedButton11Click(TF_Consumption& desk)
{
    hyhk_je(desk, *desk.CDS_Hyxf, desk.DBGridEh1, "QK");
}

void SpeedButton16Click(TF_Consumption& desk)
{
    hyhk_je(desk, *desk.CDS_Hyqk, desk.DBGridEh4, "QK");
}

void Button14Click(TF_Consumption& desk)
{
    changePoints(desk, 15, 1);
}

void Button15Click(TF_Consumption& desk)
{
    changePoints(desk, 16, -1);
}

void Button19Click(TF_Consumption& desk)
{
    // Id 0 asks the editor for a new reminder. The list is loaded again only after an OK.
    if (ready(desk, 17) && deskWindows().editReminder(&desk, reminderFacts(desk, 0)))
        desk.Open_hytx();
}

void Button20Click(TF_Consumption& desk)
{
    const qint64 id = ownReminder(desk, "该提醒为系统提醒，不能修改！");
    if (id == 0)
        return;
    // ownReminder has tested the current row of this same list, and the cursor has not moved
    // since, so the fields read below belong to that id.
    zd::ClientDataSet& list = *desk.CDS_Hytx;
    ReminderFacts facts = reminderFacts(desk, id);
    facts.content = list.fieldByName(u"bz").asString();
    facts.type = int(list.fieldByName(u"txzt").asInteger());
    if (!deskWindows().editReminder(&desk, reminderTime(facts, list.fieldByName(u"rq").asString())))
        return;
    desk.Open_hytx();
    // Reloading loses the position, so the edited row is found again by the id kept from before.
    list.locate(u"id", id);
}

void Button21Click(TF_Consumption& desk)
{
    const qint64 id = ownReminder(desk, "该提醒为系统提醒，不能删除！");
    // The question appears only for a row that may be deleted, since the id is tested first.
    if (id == 0 || !zd::MessageBox::confirm(kDeskCaption, u"是否要删除当前记录?"_s))
        return;
    // The row leaves the list only once the database delete succeeded, which keeps both in step
    // without a reload.
    if (Exec_SQL(deleteReminderSql(id)))
        desk.CDS_Hytx->del();
}

void Button17Click(TF_Consumption& desk)
{
    SaveExcel(desk.DBGridEh4);
}

void Button18Click(TF_Consumption& desk)
{
    PrintGrid(desk.DBGridEh4, u"会员交费记录"_s);
}

void Button1Click(TF_Consumption&)
{
    Open_Qx();
}

void registerDeskLaunchers()
{
    TF_Consumption::registerAction(u"SpeedButton5"_s, SpeedButton5Click);
    TF_Consumption::registerAction(u"SpeedButton6"_s, SpeedButton6Click);
    TF_Consumption::registerAction(u"Button10"_s, Button10Click);
    TF_Consumption::registerAction(u"Button11"_s, Button11Click);
    TF_Consumption::registerAction(u"Button14"_s, Button14Click);
    TF_Consumption::registerAction(u"Button15"_s, Button15Click);
    TF_Consumption::registerAction(u"Button21"_s, Button21Click);
    TF_Consumption::registerAction(u"Button17"_s, Button17Click);
    TF_Consumption::registerAction(u"Button18"_s, Button18Click);
    TF_Consumption::registerAction(u"Button1"_s, Button1Click);
    // These wait for their windows.
    const auto when = [](auto window) { return [window] { return bool(deskWindows().*window); }; };
    // The test keeps a pointer to the slot and looks at it when called, not now, so windows may be
    // assigned after this registration. Both repayment buttons depend on the same slot.
    TF_Consumption::registerAction(u"SpeedButton7"_s, SpeedButton7Click, when(&DeskWindows::showPhotos));
    TF_Consumption::registerAction(u"Button12"_s, Button12Click, when(&DeskWindows::buyPackages));
    TF_Consumption::registerAction(u"Button13"_s, Button13Click, when(&DeskWindows::refundPackages));
    TF_Consumption::registerAction(u"SpeedButton11"_s, SpeedButton11Click, when(&DeskWindows::repayDebt));
    TF_Consumption::registerAction(u"SpeedButton16"_s, SpeedButton16Click, when(&DeskWindows::repayDebt));
    TF_Consumption::registerAction(u"Button19"_s, Button19Click, when(&DeskWindows::editReminder));
    TF_Consumption::registerAction(u"Button20"_s, Button20Click, when(&DeskWindows::editReminder));
}
