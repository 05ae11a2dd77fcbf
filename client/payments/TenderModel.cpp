/*
 * Turns the amounts typed in a tender dialog into change, received and debt, and decides whether
 * the dialog may be confirmed. Amounts come in through setDue, setBalance and set, are brought to
 * two decimals there, and the typed ones sit in one array indexed by field. figures() derives the
 * results afresh from that array, and both check() and split() build on it, so what is judged and
 * what is handed over agree. A recorded scan locks its channel's amount. OnAccount follows its own
 * branch, with one paid amount instead of a sum of tenders.
 */
#include "client/payments/TenderModel.h"

#include <algorithm>

using zd::Currency;

namespace {

// Discount is left out: it lowers what is payable and is not money handed over, so tendered() must
// not add it.
constexpr TenderField kTenders[] = {TenderField::Cash,    TenderField::StoredValue, TenderField::BankCard,
                                    TenderField::Voucher, TenderField::WeChat,      TenderField::Alipay};

TenderVerdict refuse(const char* message, TenderField focus)
{
    return {TenderVerdict::Refuse, QString::fromUtf8(message), focus};
}

} // namespace

TenderModel::TenderModel(TenderKind kind) : m_kind(kind) {}

bool TenderModel::offers(TenderField field) const
{
    switch (m_kind) {
    case TenderKind::Combined:
        return true;
    case TenderKind::NoStoredValue:
        return field != TenderField::StoredValue;
    case TenderKind::CashOnly:
        return field == TenderField::Cash || field == TenderField::Discount;
    case TenderKind::OnAccount:
        return field == TenderField::Cash || field == TenderField::StoredValue ||
               field == TenderField::BankCard || field == TenderField::Voucher;
    }
    return false;
}

Currency TenderModel::twoDecimals(Currency amount)
{
    // The round trip through text yields the value the field displays. It relies on parse
    // accepting whatever format2 writes, since the result is dereferenced unchecked.
    return *Currency::parse(amount.format2());
}

TenderField TenderModel::fieldOf(PayChannel channel)
{
    return channel == PayChannel::WeChat ? TenderField::WeChat : TenderField::Alipay;
}

void TenderModel::setDue(Currency due)
{
    m_due = twoDecimals(due);
}

void TenderModel::setBalance(Currency balance, bool checked)
{
    m_balance = twoDecimals(balance);
    m_balanceChecked = checked;
}

bool TenderModel::set(TenderField field, Currency amount)
{
    // The last test, together with the clearing in setPaidWith, keeps at most one OnAccount slot
    // non-zero, so split() can read all four tenders without counting an amount twice.
    if (!offers(field) || locked(field) || (m_kind == TenderKind::OnAccount && field != m_paidWith))
        return false;
    m_values[tenderSlot(field)] = twoDecimals(amount);
    return true;
}

Currency TenderModel::value(TenderField field) const
{
    return m_values[tenderSlot(field)];
}

void TenderModel::setPaidWith(TenderField tender)
{
    Q_ASSERT(m_kind == TenderKind::OnAccount && offers(tender));
    if (tender == m_paidWith)
        return;
    // Read before m_paidWith changes, because paid() looks the amount up through it.
    const Currency amount = paid();
    m_values[tenderSlot(m_paidWith)] = Currency();
    m_paidWith = tender;
    m_values[tenderSlot(tender)] = amount;
}

Currency TenderModel::tendered() const
{
    Currency sum;
    for (TenderField f : kTenders)
        sum += m_values[tenderSlot(f)];
    return sum;
}

TenderFigures TenderModel::figures() const
{
    TenderFigures out;
    // With 100 due and 30 paid in part, received is 30 and debt 70. Without m_partial received is
    // 0 and debt 100, even if an amount is still stored.
    if (m_kind == TenderKind::OnAccount) {
        out.received = m_partial ? paid() : Currency();
        out.debt = std::max(Currency(), m_due - out.received);
        return out;
    }
    const Currency cash = value(TenderField::Cash);
    const Currency discount = value(TenderField::Discount);
    const Currency tenders = tendered();
    // With 100 due, discount 10, cash 50 and card 60, payable is 90, tenders 110, change 20 and
    // received 90. The max around cash keeps the clamp's upper bound from falling below zero,
    // which std::clamp does not allow.
    const Currency payable = m_due - discount;
    // Only cash comes back, and never more of it than was handed over.
    out.change = std::clamp(tenders - payable, Currency(), std::max(cash, Currency()));
    // Received stops at payable even when the surplus cannot be returned. Cash 5 and card 100
    // against a payable of 90 give change 5 and received 90; the 10 left over shows up nowhere
    // here, so check() compares the tenders themselves.
    out.received = std::max(Currency(), std::min(tenders, payable));
    out.discount = discount;
    out.debt = std::max(Currency(), payable - tenders);
    return out;
}

TenderVerdict TenderModel::check(bool mayLeaveDebt) const
{
    if (m_due < Currency())
        return refuse(TenderText::kNegative, TenderField::Cash);
    // Runs before the sums are compared, since a negative amount could hide in them: cash -10 and
    // card 110 would settle 100 exactly.
    for (int i = 0; i < kFieldCount; ++i) {
        const auto field = static_cast<TenderField>(i);
        if (offers(field) && value(field) < Currency())
            return refuse(TenderText::kNegative, field);
    }

    if (m_kind == TenderKind::OnAccount) {
        if (!m_partial)
            return {};
        // The balance is compared here whatever setBalance said about checking; that flag counts
        // for Combined alone.
        if (m_paidWith == TenderField::StoredValue && paid() > m_balance)
            return refuse(TenderText::kCardBalance, m_paidWith);
        if (paid() > m_due)
            return refuse(TenderText::kPaidOverBill, m_paidWith);
        return {};
    }

    if (m_kind == TenderKind::Combined && m_balanceChecked && value(TenderField::StoredValue) > m_balance)
        return refuse(TenderText::kCardBalance, TenderField::StoredValue);
    // Past this point payable cannot be negative.
    if (value(TenderField::Discount) > m_due)
        return refuse(TenderText::kDiscountOverDue, TenderField::Discount);

    const TenderFigures f = figures();
    // No test for too much is needed: the surplus is at most the cash itself, so it all returns as
    // change. Cash 100 for 80 due gives 20 back.
    if (m_kind == TenderKind::CashOnly) {
        if (f.debt > Currency())
            return refuse(TenderText::kCashShort, TenderField::Cash);
        return {};
    }
    // What is kept beyond the change may not exceed the receivable: the tenders that give no
    // change cover more than is due.
    if (tendered() + value(TenderField::Discount) - f.change > m_due)
        return refuse(TenderText::kOverTendered, TenderField::Cash);
    // The order matters: a refund is refused even for an operator who may leave debts, and the
    // question is put only to one who has the right.
    if (f.debt > Currency()) {
        if (m_refund)
            return refuse(TenderText::kRefundShort, TenderField::Cash);
        if (!mayLeaveDebt)
            return refuse(TenderText::kNoDebtRight, TenderField::Cash);
        return {TenderVerdict::AskDebt, QString::fromUtf8(TenderText::kDebtQuestion), TenderField::Cash};
    }
    return {};
}

QList<PayChannel> TenderModel::scansNeeded(bool weChatOn, bool alipayOn) const
{
    QList<PayChannel> out;
    if (m_refund)
        return out;
    const std::pair<PayChannel, bool> channels[] = {{PayChannel::WeChat, weChatOn},
                                                    {PayChannel::Alipay, alipayOn}};
    for (const auto& [channel, on] : channels) {
        const TenderField field = fieldOf(channel);
        // Leaving out a scanned channel lets the caller ask again after each scan without charging
        // the customer twice.
        if (on && offers(field) && value(field) > Currency() && !scanned(channel))
            out << channel;
    }
    return out;
}

void TenderModel::recordScan(const CollectedScan& scan)
{
    // One scan per channel is the caller's duty; the assertion disappears in builds without debug
    // checks.
    Q_ASSERT(!scanned(scan.channel));
    m_scans << scan;
}

bool TenderModel::scanned(PayChannel channel) const
{
    return std::any_of(m_scans.begin(), m_scans.end(),
                       [channel](const CollectedScan& s) { return s.channel == channel; });
}

bool TenderModel::locked(TenderField field) const
{
    // The amount must keep matching the money already taken, so set() refuses the field from then
    // on.
    return (field == TenderField::WeChat && scanned(PayChannel::WeChat)) ||
           (field == TenderField::Alipay && scanned(PayChannel::Alipay));
}

TenderSplit TenderModel::split() const
{
    TenderSplit s;
    s.ys = m_due;
    s.scans = m_scans;
    const TenderFigures f = figures();
    if (m_kind == TenderKind::OnAccount) {
        s.ss = f.received;
        s.qk = f.debt;
        // An amount typed before switching to full on account stays in m_values, so it is passed
        // on only for a part payment.
        if (m_partial) {
            s.xj = value(TenderField::Cash);
            s.czk = value(TenderField::StoredValue);
            s.xyk = value(TenderField::BankCard);
            s.djq = value(TenderField::Voucher);
        }
        // The cash of a part paid now stays in the drawer.
        s.ssxj = s.xj;
        return s;
    }
    s.yh = f.discount;
    // Cash goes out as typed, before change. With 100 due, discount 10, cash 50 and card 60, xj is
    // 50, zl 20, ss 90, qk 0 and ssxj 30.
    s.xj = value(TenderField::Cash);
    s.czk = value(TenderField::StoredValue);
    s.xyk = value(TenderField::BankCard);
    s.djq = value(TenderField::Voucher);
    s.wx = value(TenderField::WeChat);
    s.zfb = value(TenderField::Alipay);
    s.zl = f.change;
    s.qk = f.debt;
    s.ss = f.received;
    s.ssxj = s.xj - s.zl;
    return s;
}
