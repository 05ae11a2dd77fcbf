#pragma once

#include "client/payments/TenderSplit.h"
#include "platform/data/Currency.h"

#include <QList>
#include <QString>
#include <array>

// Which tender dialog the figures belong to.
enum class TenderKind
{
    Combined,      // every tender, stored value included
    NoStoredValue, // every tender but stored value
    CashOnly,      // cash and a discount
    OnAccount      // a part paid now by one tender, the rest on the member's account
};

// The amounts an operator types. OnAccount keeps its paid amount in the field of the tender
// chosen for it.
enum class TenderField
{
    Cash,
    StoredValue,
    BankCard,
    Voucher,
    WeChat,
    Alipay,
    Discount
};

// A field's place in an array of all the fields.
constexpr size_t tenderSlot(TenderField field)
{
    return static_cast<size_t>(field);
}

// The read-only results a dialog shows.
struct TenderFigures
{
    zd::Currency change;
    zd::Currency received;
    zd::Currency discount;
    zd::Currency debt; // OnAccount: the amount put on account

    bool operator==(const TenderFigures&) const = default;
};

// What the confirm checks found. A refusal carries the message to show and the field to focus.
struct TenderVerdict
{
    enum Outcome
    {
        Accept,
        AskDebt, // a debt is left; the operator must agree to it
        Refuse
    };
    Outcome outcome = Accept;
    QString message;
    TenderField focus = TenderField::Cash;
};

// The arithmetic of the tender dialogs, free of widgets. Every amount is kept with two decimals,
// as its field shows it, and the results depend only on the amounts, never on the order in which
// they were typed. Only cash gives change, and never more than the cash itself.
class TenderModel
{
public:
    static constexpr int kFieldCount = 7;

    explicit TenderModel(TenderKind kind);

    TenderKind kind() const { return m_kind; }
    // Whether this kind has the field at all.
    bool offers(TenderField field) const;

    // The receivable (OnAccount: the bill total).
    void setDue(zd::Currency due);
    zd::Currency due() const { return m_due; }
    // The stored-value balance and whether the confirm holds the stored-value amount to it.
    void setBalance(zd::Currency balance, bool checked);
    // Refund mode: a shortfall is refused, never left as the member's debt, and nothing is
    // collected by scanning (a scan takes money from the customer).
    void setRefund(bool refund) { m_refund = refund; }
    bool refund() const { return m_refund; }

    // An amount changed. False, and nothing changes, for a field the kind does not offer, one
    // locked by a collected scan, or (OnAccount) a tender other than the one paid with.
    bool set(TenderField field, zd::Currency amount);
    zd::Currency value(TenderField field) const;

    // OnAccount: "部分挂账" (true) or "全部挂账", and the tender of the part paid now (cash,
    // stored value, bank card or voucher); the paid amount moves with the tender.
    void setPartial(bool partial) { m_partial = partial; }
    bool partial() const { return m_partial; }
    void setPaidWith(TenderField tender);
    TenderField paidWith() const { return m_paidWith; }
    void setPaid(zd::Currency amount) { set(m_paidWith, amount); }
    zd::Currency paid() const { return value(m_paidWith); }

    TenderFigures figures() const;

    // The confirm checks in their order, up to the debt question. mayLeaveDebt is the
    // operator's right to leave a debt, asked only when there is one.
    TenderVerdict check(bool mayLeaveDebt = true) const;

    // The channels still to be scanned, WeChat first, given which scan switches are on: those
    // with an amount and no collected scan. None in refund mode.
    QList<PayChannel> scansNeeded(bool weChatOn, bool alipayOn) const;
    // A scan that collected its channel's amount; that field is locked from then on.
    void recordScan(const CollectedScan& scan);
    bool scanned(PayChannel channel) const;
    bool locked(TenderField field) const;
    const QList<CollectedScan>& scans() const { return m_scans; }

    // What the caller takes when the dialog ends with OK (the remark excepted).
    TenderSplit split() const;

    // The field that holds a channel's amount.
    static TenderField fieldOf(PayChannel channel);
    // The amount as a two-decimal field holds it.
    static zd::Currency twoDecimals(zd::Currency amount);

private:
    zd::Currency tendered() const;

    TenderKind m_kind;
    zd::Currency m_due;
    zd::Currency m_balance;
    bool m_balanceChecked = false;
    bool m_refund = false;
    bool m_partial = false;
    TenderField m_paidWith = TenderField::Cash;
    std::array<zd::Currency, kFieldCount> m_values{};
    QList<CollectedScan> m_scans;
};

// The messages of the confirm checks.
namespace TenderText {
inline constexpr char kCardBalance[] = "卡内金额小于储值卡收费，请重新输入！";
inline constexpr char kOverTendered[] = "实收金额大于应收金额，请重新输入！";
inline constexpr char kNoDebtRight[] = "本操作员无权欠款！";
inline constexpr char kDebtQuestion[] = "本单有欠款，确定是否保存?";
inline constexpr char kCashShort[] = "收费金额小于应收金额，请重新输入！";
inline constexpr char kPaidOverBill[] = "付款金额大于消费金额，请重新输入！";
inline constexpr char kNegative[] = "金额不能为负数，请重新输入！";
inline constexpr char kDiscountOverDue[] = "优惠金额大于应收金额，请重新输入！";
inline constexpr char kRefundShort[] = "退费必须全额付清，不能欠款，请重新输入！";
} // namespace TenderText
