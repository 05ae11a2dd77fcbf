/*
 * Records a movement of money as a signed journal row and moves the member's running totals with
 * it. A Posting carries unsigned amounts; its sign() is applied in sharedValues for the row and in
 * moveMemberAggregates for the totals. postJournal does both steps, while writeAccount adds the
 * matching Member_Account row and leaves the totals alone. The balance and range checks run after
 * the totals are updated, so a Refusal there relies on the caller's transaction being rolled back.
 */
#include "server/methods/ledger/Journal.h"

#include "server/methods/Refusal.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Money.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QStringList>

namespace zd::server {

namespace {

bool isRefund(JournalKind kind)
{
    return kind == JournalKind::StoredValueRefund || kind == JournalKind::PackageRefund;
}

// Sums that leave the range of money would break every later read of the member.
void refuseOutOfRange(store::Connection& db, const QString& memberId)
{
    store::Statement s(db, QStringLiteral("SELECT Member_Money, Member_YS, Member_SS, Member_YH, Member_xfje "
                                          "FROM Member WHERE Member_ID = ?"));
    s.bind(1, memberId);
    while (s.step()) {
        for (int i = 0; i < 5; ++i) {
            // Reading the sum back is the test: an exception from the conversion becomes a Refusal
            // that names the member. NULL counts as 0 and passes.
            try {
                moneyOf(s.value(i));
            } catch (const std::exception&) {
                throw Refusal(QStringLiteral("会员“") + memberId +
                              QStringLiteral("”的金额累计将超出可记录的范围，本次操作未执行！"));
            }
        }
    }
}

void moveMemberAggregates(store::Connection& db, const Posting& p)
{
    const int s = p.sign();
    const Tender& t = p.tender;
    // A repayment pays a debt whose YS an earlier record already added, so adding it again would
    // count it twice.
    const Currency ys = p.kind == JournalKind::Repayment ? Currency() : t.ys;
    const Currency spent = p.kind == JournalKind::Checkout ? t.ys - t.yh : Currency();
    // A checkout paying 30 by czk changes Member_Money by (0 - 30) * 1 = -30, and its reversal by
    // +30. Rounding to 4 decimals keeps binary fractions from piling up in the REAL columns.
    const int changed = store::execute(
        db,
        QStringLiteral("UPDATE Member SET Member_Money = round(Member_Money + ?, 4), "
                       "Member_YS = round(Member_YS + ?, 4), Member_SS = round(Member_SS + ?, 4), "
                       "Member_YH = round(Member_YH + ?, 4), Member_xfje = round(Member_xfje + ?, 4) "
                       "WHERE Member_ID = ?"),
        {storedMoney((p.credited - t.czk) * s), storedMoney(ys * s), storedMoney(t.ss * s),
         storedMoney(t.yh * s), storedMoney(spent * s), p.memberId});
    if (changed == 0)
        throw Refusal(QStringLiteral("会员“") + p.memberId + QStringLiteral("”不存在！"));
    // Must come before findMember, which converts the balance itself and would let the raw
    // exception out in place of this Refusal.
    refuseOutOfRange(db, p.memberId);
    // The UPDATE matched a row, so the result holds a value here.
    const std::optional<MemberState> after = findMember(db, p.memberId);
    // The message takes the change back out to show the balance before it: with 20 on the card and
    // 30 taken, -10 + (30 - 0) * 1 = 20.
    if (after->balance < Currency())
        throw Refusal(QStringLiteral("会员“") + p.memberId + QStringLiteral("”卡内金额不足（余额") +
                      (after->balance + (t.czk - p.credited) * s).format2() + QStringLiteral("元）！"));
}

// The columns the journal and Member_Account share, and their values for a posting, signed.
const QString kSharedColumns =
    QStringLiteral("Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, NR, U_Name, Chain_ID, "
                   "Chain_Name, xj, czk, xyk, djq, wx, zfb, Member_Money, "
                   "Consumption_ZT");
// Must equal the number of names in kSharedColumns and of values in sharedValues, because the
// placeholders are counted from it.
constexpr int kSharedCount = 19;

// Values are bound by position, so this list must keep the order of kSharedColumns. A stored-value
// refund of 50 gets Member_Money -50, and its reversal +50.
QVariantList sharedValues(const Actor& actor, const Posting& p, const QString& when)
{
    const int s = p.sign();
    const Tender t = s < 0 ? p.tender.negated() : p.tender;
    return {p.memberId,
            when,
            storedMoney(t.ys),
            storedMoney(t.ss),
            storedMoney(t.yh),
            p.number,
            p.bz,
            p.nr,
            actor.name,
            actor.chainId,
            actor.chainName,
            storedMoney(t.xj),
            storedMoney(t.czk),
            storedMoney(t.xyk),
            storedMoney(t.djq),
            storedMoney(t.wx),
            storedMoney(t.zfb),
            storedMoney(p.credited * s),
            int(p.record())};
}

QString placeholders(int count)
{
    return QStringList(count, QStringLiteral("?")).join(u',');
}

} // namespace

int Posting::sign() const
{
    return isRefund(kind) != reversal ? -1 : 1;
}

std::optional<MemberState> findMember(store::Connection& db, const QString& memberId)
{
    store::Connection::ServerScope server(db);
    // The balance is rounded to the same 4 decimals as the writes, so a tiny float remainder
    // cannot make an empty card look overdrawn.
    store::Statement s(db, QStringLiteral("SELECT Member_zt, round(Member_Money, 4), Member_Integral, OpenID "
                                          "FROM Member WHERE Member_ID = ? ORDER BY rowid LIMIT 1"));
    s.bind(1, memberId);
    if (!s.step())
        return std::nullopt;
    return MemberState{int(s.integer(0)), moneyOf(s.value(1)), s.integer(2), s.text(3)};
}

MemberState usableMember(store::Connection& db, const QString& memberId)
{
    const std::optional<MemberState> m = findMember(db, memberId);
    if (!m)
        throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在！"));
    if (m->status != 0)
        throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”已被禁用或到期！"));
    return *m;
}

// Member_zt is not looked at here, so a caller that must refuse a disabled member calls
// usableMember first.
void postJournal(store::Connection& db, const Actor& actor, const Posting& p, const QString& when)
{
    store::Connection::ServerScope server(db);
    // Fk_zt is the one column beyond the shared ones, hence the extra placeholder and the value
    // appended last.
    store::execute(db,
                   QStringLiteral("INSERT INTO Member_Account_FKJL (") + kSharedColumns +
                       QStringLiteral(", Fk_zt) VALUES (") + placeholders(kSharedCount + 1) +
                       QLatin1Char(')'),
                   sharedValues(actor, p, when) + QVariantList{int(p.kind)});
    // A walk-in has no member to update, and an UPDATE that matches no row would refuse the bill.
    if (p.memberId != kWalkInMember)
        moveMemberAggregates(db, p);
}

void writeAccount(store::Connection& db, const Actor& actor, const Posting& p, const QString& when,
                  const BillExtras& extras)
{
    // Q_ASSERT is normally compiled out of release builds, so callers have to keep this rule
    // themselves.
    Q_ASSERT(!p.reversal);
    store::Connection::ServerScope server(db);
    // The five extra values follow the shared ones in column order; hkzt starts at 0.
    store::execute(db,
                   QStringLiteral("INSERT INTO Member_Account (") + kSharedColumns +
                       QStringLiteral(", Consumption_Integral, Temp_M_Name, Temp_M_Tel, Temp_M_Add, hkzt) "
                                      "VALUES (") +
                       placeholders(kSharedCount + 5) + QLatin1Char(')'),
                   sharedValues(actor, p, when) + QVariantList{extras.points, extras.guestName,
                                                               extras.guestTel, extras.guestAddress, 0});
}

} // namespace zd::server
