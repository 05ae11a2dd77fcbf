/*
 * Registers the members windows under the names they are opened by, fills the hooks through which
 * other areas reach them, and runs single dialogs for callers that need just the outcome.
 * Registration has to happen before a window is opened by name or a hook is called. The dialog
 * functions follow one path: build the dialog, hand over the member's facts, run it modally, then
 * read the results from its members while it still exists. Result pointers may be null when the
 * caller does not need the value. reminderTime opens no window; it turns a stored reminder text
 * into date and time parts.
 */
#include "client/members/MembersWindows.h"

#include "client/core/ClientHooks.h"
#include "client/core/CommonRoutines.h"
#include "client/core/U_Print.h"
#include "client/core/WindowTable.h"
#include "client/members/MemberAlbum.h"
#include "client/members/MemberEditorHooks.h"
#include "client/members/TF_Everyday.h"
#include "client/members/TF_Integral_Add.h"
#include "client/members/TF_Integral_Dec.h"
#include "client/members/TF_M_InputMember_Sycs.h"
#include "client/members/TF_M_InputMerber_New.h"
#include "client/members/TF_M_Query.h"
#include "client/members/TF_M_RemindSet.h"
#include "client/members/TF_Member.h"
#include "client/members/TF_Member_Basic.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "client/members/TF_Member_Card_Money.h"
#include "client/members/TF_Member_Card_Money_TF.h"
#include "client/members/TF_Member_Money.h"
#include "client/members/TF_Member_Money_HK.h"
#include "client/members/TF_Member_Package_Money.h"
#include "client/members/TF_Member_Package_MoneyTF.h"
#include "client/members/TF_Member_Photo.h"
#include "client/members/TF_Member_Remind.h"
#include "client/members/TF_Member_Temp.h"
#include "client/members/TF_jfsz.h"
#include "client/members/TFpflx.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/MoneyEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

// Nothing is built here: each lambda creates its window when it is called, with the parent it is
// given. The lambdas capture nothing, so they can outlive this function.
void registerMembersWindows()
{
    registerSectionFrame(QStringLiteral("TF_Member"), [](QWidget* parent) { return new TF_Member(parent); });
    registerWindow(QStringLiteral("N2"), [](QWidget* parent) { return new TF_Member_Basic(parent); });
    registerWindow(QStringLiteral("N5"), [](QWidget* parent) { return new TF_Member_Temp(parent); });
    registerWindow(QStringLiteral("N4"), [](QWidget* parent) { return new TF_Member_Remind(parent); });
    registerWindow(QStringLiteral("AdvShapeButton1"),
                   [](QWidget* parent) { return new TF_Everyday(parent); });
    registerWindow(QStringLiteral("N37"), [](QWidget* parent) { return TF_jfsz::create(parent); });
    // The members section and the menu open the whole payments window; the report section the
    // journal alone.
    registerWindow(QStringLiteral("N3"), [](QWidget* parent) { return new TF_Member_Money(parent, false); });
    registerWindow(QStringLiteral("N17"), [](QWidget* parent) { return new TF_Member_Money(parent, true); });
    // Opened by name from the member list's "导入" menu, which checks their rights.
    registerWindow(QStringLiteral("TF_M_InputMerber_New"),
                   [](QWidget* parent) { return new TF_M_InputMerber_New(parent); });
    registerWindow(QStringLiteral("TF_M_InputMember_Sycs"),
                   [](QWidget* parent) { return new TF_M_InputMember_Sycs(parent); });
    // Must be a reference: assigning to a copy would leave the shared hooks empty.
    MemberEditorHooks& editor = memberEditorHooks();
    // No value means the picker was left without OK, which a caller can tell apart from an
    // accepted empty text.
    editor.pickSkin = [](QWidget* parent) -> std::optional<QString> {
        TFpflx picker(parent);
        if (zd::execModal(picker) != QDialog::Accepted)
            return std::nullopt;
        return picker.TempStr;
    };
    editor.photoPage = [](QWidget* parent) -> QWidget* { return new MemberAlbum(parent); };
    editor.savePhotos = [](QWidget* page, const QString& memberId) {
        // The page travels as a plain QWidget. The cast gives null for a null pointer or another
        // kind of widget, and then nothing is saved. The hook returns nothing, so saveAlbum's
        // result ends here.
        if (auto* album = qobject_cast<MemberAlbum*>(page))
            album->saveAlbum(memberId);
    };
    editor.clearPhotos = [](QWidget* page) {
        if (auto* album = qobject_cast<MemberAlbum*>(page)) {
            // The tick is removed before the photos, so that clear has the last word on the list
            // whatever a change of the box sets off.
            album->CheckBox1->setChecked(false);
            album->clear();
        }
    };
    // The builder is lent the address of the caller's dataset, which therefore has to live until
    // the modal run ends. The return value tells whether the query was accepted.
    clientHooks().memberQuery = [](QWidget* parent, const QString& baseSql, zd::ClientDataSet& result) {
        TF_M_Query builder(parent);
        builder.T_SQL_Str = baseSql;
        builder.CDS = &result;
        return zd::execModal(builder) == QDialog::Accepted;
    };
}

// One switch that is on is enough; the later ones are not asked once an earlier one is on.
bool memberReceiptsOffered()
{
    return receiptSwitch(Receipt::Member) || receiptSwitch(Receipt::Card) || receiptSwitch(Receipt::Package);
}

// An empty result means the editor ended without being accepted; otherwise it is the trimmed text
// of Edit1, read before the editor is destroyed.
QString addMemberRecord(QWidget* parent, bool showReceipt, bool keepAdding)
{
    TF_Member_Basic_Add editor(parent);
    editor.CheckBox5->setVisible(showReceipt);
    // Unticked even when the box is about to be hidden, so a hidden box cannot start out ticked.
    editor.CheckBox4->setChecked(false);
    editor.CheckBox4->setVisible(keepAdding);
    if (zd::execModal(editor) != QDialog::Accepted)
        return QString();
    return editor.Edit1->text().trimmed();
}

// The record is loaded before the modal run, because execModal returns only when the editor has
// closed.
bool modifyMemberRecord(QWidget* parent, const zd::ClientDataSet& member, bool showReceipt)
{
    TF_Member_Basic_Add editor(parent);
    editor.CheckBox5->setVisible(showReceipt);
    editor.setUpModification(member);
    return zd::execModal(editor) == QDialog::Accepted;
}

// credited is written only after acceptance, so on false the caller's variable keeps its old
// value.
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

// Same contract as rechargeCard: deducted is left alone unless the dialog was accepted.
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

// Unlike the card functions, this writes knjeAfter even when the dialog was not accepted, so the
// caller must take success from the return value and not from a changed amount.
bool buyMemberPackages(QWidget* parent, const PackageMoneyFacts& member, zd::Currency* knjeAfter)
{
    TF_Member_Package_Money dialog(parent);
    dialog.setPackageMember(member.memberId, member.name, member.cardType, member.knje);
    // The shown balance is a ready text, separate from the number knje passed above; the caller
    // has to keep the two in agreement.
    dialog.Label_Knje->setText(member.balanceText);
    dialog.srzt = member.srzt;
    dialog.csrq = member.csrq;
    dialog.lxdh = member.phone;
    const bool saved = zd::execModal(dialog) == QDialog::Accepted;
    if (knjeAfter)
        *knjeAfter = dialog.knje;
    return saved;
}

// knjeAfter is written on both outcomes, as in buyMemberPackages. The list is taken as const, so
// the caller's rows are not changed through it.
bool refundMemberPackages(QWidget* parent, const PackageMoneyFacts& member, const zd::ClientDataSet& packages,
                          zd::Currency* knjeAfter)
{
    TF_Member_Package_MoneyTF dialog(parent);
    dialog.setPackageMember(member.memberId, member.name, member.cardType, member.knje);
    dialog.Label_Knje->setText(member.balanceText);
    dialog.srzt = member.srzt;
    dialog.csrq = member.csrq;
    dialog.lxdh = member.phone;
    dialog.setItems(packages);
    const bool saved = zd::execModal(dialog) == QDialog::Accepted;
    if (knjeAfter)
        *knjeAfter = dialog.knje;
    return saved;
}

// Reports acceptance only; neither the repaid sum nor the remaining debts come back to the caller.
bool repayMemberDebt(QWidget* parent, const DebtFacts& member, const zd::ClientDataSet& debts)
{
    TF_Member_Money_HK dialog(parent);
    dialog.setDebtMember(member.memberId, member.name, member.phone, member.debtText);
    dialog.knje = member.knje;
    dialog.setDebts(debts);
    return zd::execModal(dialog) == QDialog::Accepted;
}

// Both dialogs share the base ManualPoints, so from setMember on the code is the same for adding
// and subtracting. The amount is passed on as the dialog gives it, with no change of sign here for
// subtract, and only after acceptance.
bool changeMemberPoints(QWidget* parent, bool subtract, const QString& memberId, const QString& name,
                        const QString& consumedText, const QString& pointsText, int points, int* changed)
{
    std::unique_ptr<ManualPoints> dialog;
    if (subtract)
        dialog = std::make_unique<TF_Integral_Dec>(parent);
    else
        dialog = std::make_unique<TF_Integral_Add>(parent);
    dialog->setMember(memberId, name, consumedText, pointsText, points);
    if (zd::execModal(*dialog) != QDialog::Accepted)
        return false;
    if (changed)
        *changed = dialog->amount();
    return true;
}

namespace {

// A time of day "hh:mm" or "hh:mm:ss".
std::optional<QTime> timeOf(const QString& text)
{
    // The longer format is tried first: "9:30:15" matches it, while "9:30" fails it and matches
    // the second. Text that fits neither, such as "25:00", gives no value.
    for (const char* format : {"H:m:s", "H:m"}) {
        const QTime t = QTime::fromString(text.trimmed(), QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

// Both limits are allowed values. Empty text and text that is not a whole number give no value,
// just like a number out of range.
std::optional<int> numberOf(const QString& text, int low, int high)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace

// Takes the facts by value and returns the changed copy. The type decides how rq is read; parts
// that a type does not use keep what the caller put in.
ReminderFacts reminderTime(ReminderFacts facts, const QString& rq)
{
    switch (facts.type) {
    case 0:
        try {
            // Parsed completely before the first assignment, so a text that makes ChangeDateTime
            // throw leaves both date and time as they came.
            const QDateTime at = ChangeDateTime(rq);
            facts.date = at.date();
            facts.time = at.time();
        } catch (const std::exception&) {
        }
        break;
    case 1:
        // Assigned without a check, unlike the other types: unreadable text replaces an earlier
        // time with none.
        facts.time = timeOf(rq);
        break;
    case 2: {
        // Fixed positions: "15 09:30" gives day 15 from the first two characters and the time from
        // the fourth on. The character between is skipped unread.
        const auto d = numberOf(rq.left(2), 1, 31);
        const auto t = timeOf(rq.mid(3));
        // Both or neither, so a good day is never paired with a time left from before.
        if (d && t) {
            facts.day = d;
            facts.time = t;
        }
        break;
    }
    case 3: {
        // One field more than the day form: "03-15 09:30" gives month 3, day 15 and 09:30. With
        // month 13 none of the three parts is set.
        const auto m = numberOf(rq.left(2), 1, 12);
        const auto d = numberOf(rq.mid(3, 2), 1, 31);
        const auto t = timeOf(rq.mid(6));
        if (m && d && t) {
            facts.month = m;
            facts.day = d;
            facts.time = t;
        }
        break;
    }
    // An unknown type is no error; the facts go back unchanged.
    default:
        break;
    }
    return facts;
}

bool editMemberReminder(QWidget* parent, const ReminderFacts& reminder)
{
    TF_M_RemindSet editor(parent);
    editor.setUp(reminder);
    return zd::execModal(editor) == QDialog::Accepted;
}

// The photos are loaded before the window is shown; when load returns false, no window appears and
// the caller is not told.
void showMemberPhotos(QWidget* parent, const QString& memberId)
{
    TF_Member_Photo viewer(parent);
    if (viewer.load(memberId))
        zd::execModal(viewer);
}
