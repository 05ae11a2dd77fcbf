#pragma once

#include "server/methods/ledger/Tender.h"

#include <QString>
#include <optional>

namespace zd::store {
class Connection;
}

namespace zd::server {

struct Actor;

// Member_Account_FKJL.Fk_zt.
enum class JournalKind
{
    Recharge = 0,
    PackagePurchase = 1,
    Checkout = 2,
    Repayment = 3,
    StoredValueRefund = 4,
    PackageRefund = 5,
};

// Consumption_ZT of the journal and of Member_Account: a member payment record or a bill.
enum class RecordKind
{
    Payment = 1,
    Bill = 2,
};

// Member_ID of a walk-in bill: no member is touched.
inline const QString kWalkInMember = QStringLiteral("无");

// One movement of money. Every amount is what moved and is never negative; the journal stores a
// refund's amounts and a reversal's negative, so that sums over a shift give the drawer's cash.
struct Posting
{
    QString memberId;
    QString number; // DJ_ID
    JournalKind kind = JournalKind::Recharge;
    // A void: the posting of the save taken back, dated now and booked to the voiding operator.
    bool reversal = false;
    Tender tender;
    // Member_Money: money put onto the card (a recharge), or taken off it (a stored-value refund).
    Currency credited;
    QString bz; // the client's kind prefix and remark
    QString nr;

    RecordKind record() const
    {
        return kind == JournalKind::Checkout ? RecordKind::Bill : RecordKind::Payment;
    }
    // +1, or -1 for a refund or a reversal (a reversed refund counts +1).
    int sign() const;
};

// What the payment and bill code needs of a member row.
struct MemberState
{
    int status = 0; // Member_zt: 0 usable
    Currency balance;
    qint64 points = 0;
    QString openId;
};

std::optional<MemberState> findMember(store::Connection& db, const QString& memberId);
// The member, refused when he is missing or not usable (Member_zt 0).
MemberState usableMember(store::Connection& db, const QString& memberId);

// The journal row of `p` and, unless it is a walk-in's, the member's aggregates with it:
// Member_Money by credited - czk, Member_YS (not for a repayment), Member_SS and Member_YH by
// the tender, Member_xfje by ys - yh for a bill; each times the posting's sign. Refused when the
// member is missing or his balance would go below 0. This is the only writer of the journal and
// of those aggregates, so that a balance is always Σ Member_Money - Σ czk of the member's rows.
void postJournal(store::Connection& db, const Actor& actor, const Posting& p, const QString& when);

// What a bill's Member_Account row holds beyond its posting.
struct BillExtras
{
    qint64 points = 0;
    QString guestName, guestTel, guestAddress;
};

// The Member_Account row that goes with a posting that is not a reversal: the bill, or the member
// payment record whose debt a repayment later pays. Amounts signed as in the journal.
void writeAccount(store::Connection& db, const Actor& actor, const Posting& p, const QString& when,
                  const BillExtras& extras = {});

} // namespace zd::server
