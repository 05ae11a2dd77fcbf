/*
 * Drives TenderModel through its setters and compares what it then reports: the amounts from
 * figures() and split(), the verdict from check() and the list from scansNeeded(). Most cases sit
 * in tables, with amounts written as text and turned into Currency by money(), and each row gets a
 * new model so that nothing carries over between rows. The first test goes through build() and
 * expectResult() and repeats every row for each typing order. The others cover retyped amounts,
 * fields a kind does not offer, payment on account, and scans that lock a field.
 */
#include "client/payments/TenderModel.h"
#include "tests/client/ClientTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using zd::Currency;
using zd::test::money;
using F = TenderField;
using V = TenderVerdict;
namespace T = TenderText;

namespace {

// Amounts are compared as text so that a failed expectation prints them readably. Expected values
// usually go through money() and show() as well, which gives both sides the same formatting.
std::string show(Currency c)
{
    return c.toString().toStdString();
}

// One typing step: build() passes amount through money() and hands it to TenderModel::set() for
// this field.
struct Edit
{
    F field;
    const char* amount;
};

// Expected state after all edits of a row. The four amounts are checked for refused rows too, so
// the model has to report consistent figures even when it will not accept the payment.
struct Expect
{
    const char* change;
    const char* received;
    const char* debt;
    const char* ssxj;
    V::Outcome outcome;
    const char* message = nullptr; // for a refusal or the debt question
    // Compared only when message is set, so a row with a message but no focus, such as the debt
    // question, still expects Cash.
    F focus = F::Cash;
};

// The members after expect have defaults so that plain rows can stop there. Rows are filled by
// position, so one that needs refund must also spell out balance, balanceChecked and mayLeaveDebt.
struct Case
{
    const char* name;
    TenderKind kind;
    const char* due;
    std::vector<Edit> edits;
    Expect expect;
    const char* balance = "0";
    // Decides whether the balance limits stored value: 50.01 against a balance of 50 is refused
    // when this is true and accepted when it is false.
    bool balanceChecked = false;
    // Argument for check(). With 80 paid of 100 in a Combined row, true leads to the debt question
    // and false to a refusal. In refund mode the same shortfall is refused even with true.
    bool mayLeaveDebt = true;
    bool refund = false;
};

// Sets the receivable, balance and refund mode first, then types the edits in the order given, so
// only the typing order differs between runs of one row.
TenderModel build(const Case& c, const std::vector<Edit>& edits)
{
    TenderModel m(c.kind);
    m.setDue(money(c.due));
    m.setBalance(money(c.balance), c.balanceChecked);
    m.setRefund(c.refund);
    // set() must return true for every edit, so a row that uses a field its kind does not offer
    // fails here. EXPECT is used because the ASSERT macros cannot be used in a function that
    // returns a value.
    for (const Edit& e : edits)
        EXPECT_TRUE(m.set(e.field, money(e.amount))) << int(e.field);
    return m;
}

void expectResult(const TenderModel& m, const Case& c)
{
    const TenderFigures f = m.figures();
    EXPECT_EQ(show(f.change), show(money(c.expect.change))) << "change";
    EXPECT_EQ(show(f.received), show(money(c.expect.received))) << "received";
    EXPECT_EQ(show(f.debt), show(money(c.expect.debt))) << "debt";
    // In every row of the table ssxj is the cash typed less the change: 60 in cash with 5 change
    // gives 55, and 150 with 150 change gives 0.
    EXPECT_EQ(show(m.split().ssxj), show(money(c.expect.ssxj))) << "ssxj";
    const TenderVerdict v = m.check(c.mayLeaveDebt);
    EXPECT_EQ(v.outcome, c.expect.outcome);
    // Rows that expect plain acceptance leave message null, and then neither the text nor the
    // focus is compared.
    if (c.expect.message) {
        EXPECT_EQ(v.message, QString::fromUtf8(c.expect.message));
        EXPECT_EQ(v.focus, c.expect.focus);
    }
}

} // namespace

// Every case is typed in every order of its fields: the figures and the verdict must not depend
// on which field was typed last.
TEST(members_TenderModel, FiguresAndVerdictsInEveryEditOrder)
{
    // The discount lowers the receivable, and change comes out of cash only. In "every tender at
    // once" 300 less 35 leaves 265; the tenders add up to 270, so change is 5 and received is 265.
    // With 120 by bank card and 50 in cash against 100, the excess is 70 but change stops at the
    // 50 in cash, and the card alone being over the receivable causes the refusal. 33.3333 counts
    // as 33.33, so 40 in cash gives 6.67 back.
    const Case cases[] = {
        {"cash equal to the receivable",
         TenderKind::Combined,
         "100",
         {{F::Cash, "100"}},
         {"0", "100", "0", "100", V::Accept}},
        {"cash above gives change",
         TenderKind::Combined,
         "100",
         {{F::Cash, "150"}},
         {"50", "100", "0", "100", V::Accept}},
        {"short cash leaves a debt and asks",
         TenderKind::Combined,
         "100",
         {{F::Cash, "80"}},
         {"0", "80", "20", "80", V::AskDebt, T::kDebtQuestion}},
        {"a debt without the right",
         TenderKind::Combined,
         "100",
         {{F::Cash, "80"}},
         {"0", "80", "20", "80", V::Refuse, T::kNoDebtRight, F::Cash},
         "0",
         false,
         false},
        {"refund mode forbids a debt",
         TenderKind::NoStoredValue,
         "100",
         {{F::Cash, "80"}},
         {"0", "80", "20", "80", V::Refuse, T::kRefundShort, F::Cash},
         "0",
         false,
         true,
         true},
        {"refund paid back in full",
         TenderKind::NoStoredValue,
         "100",
         {{F::Cash, "100"}},
         {"0", "100", "0", "100", V::Accept},
         "0",
         false,
         true,
         true},
        {"bank card above the receivable",
         TenderKind::Combined,
         "100",
         {{F::Cash, "0"}, {F::BankCard, "120"}},
         {"0", "100", "0", "0", V::Refuse, T::kOverTendered, F::Cash}},
        {"bank card above the receivable is refused though cash could pay the difference",
         TenderKind::Combined,
         "100",
         {{F::BankCard, "120"}, {F::Cash, "50"}},
         {"50", "100", "0", "0", V::Refuse, T::kOverTendered, F::Cash}},
        {"cash and bank card: change never exceeds the cash",
         TenderKind::Combined,
         "100",
         {{F::BankCard, "80"}, {F::Cash, "50"}},
         {"30", "100", "0", "20", V::Accept}},
        {"discount and cash",
         TenderKind::Combined,
         "100",
         {{F::Discount, "10"}, {F::Cash, "90"}},
         {"0", "90", "0", "90", V::Accept}},
        {"discount above the receivable",
         TenderKind::Combined,
         "100",
         {{F::Discount, "120"}, {F::Cash, "0"}},
         {"0", "0", "0", "0", V::Refuse, T::kDiscountOverDue, F::Discount}},
        {"WeChat above the receivable",
         TenderKind::NoStoredValue,
         "100",
         {{F::WeChat, "100.01"}, {F::Cash, "0"}},
         {"0", "100", "0", "0", V::Refuse, T::kOverTendered, F::Cash}},
        {"WeChat with cash change",
         TenderKind::NoStoredValue,
         "100",
         {{F::WeChat, "60"}, {F::Cash, "50"}},
         {"10", "100", "0", "40", V::Accept}},
        {"every tender at once",
         TenderKind::Combined,
         "300",
         {{F::Cash, "60"},
          {F::StoredValue, "50"},
          {F::BankCard, "40"},
          {F::Voucher, "30"},
          {F::WeChat, "70"},
          {F::Alipay, "20"},
          {F::Discount, "35"}},
         {"5", "265", "0", "55", V::Accept},
         "50",
         true},
        {"stored value equal to the balance",
         TenderKind::Combined,
         "100",
         {{F::StoredValue, "50"}, {F::Cash, "50"}},
         {"0", "100", "0", "50", V::Accept},
         "50",
         true},
        {"stored value above the balance",
         TenderKind::Combined,
         "100",
         {{F::StoredValue, "50.01"}, {F::Cash, "49.99"}},
         {"0", "100", "0", "49.99", V::Refuse, T::kCardBalance, F::StoredValue},
         "50",
         true},
        {"stored value above the balance without the balance check",
         TenderKind::Combined,
         "100",
         {{F::StoredValue, "50.01"}, {F::Cash, "49.99"}},
         {"0", "100", "0", "49.99", V::Accept},
         "50",
         false},
        {"negative cash preset",
         TenderKind::Combined,
         "100",
         {{F::Cash, "-5"}, {F::BankCard, "105"}},
         {"0", "100", "0", "-5", V::Refuse, T::kNegative, F::Cash}},
        {"nothing due, nothing paid",
         TenderKind::Combined,
         "0",
         {{F::Cash, "0"}},
         {"0", "0", "0", "0", V::Accept}},
        {"receivable kept to two decimals",
         TenderKind::Combined,
         "33.3333",
         {{F::Cash, "40"}},
         {"6.67", "33.33", "0", "33.33", V::Accept}},
        {"cash only: one cent short",
         TenderKind::CashOnly,
         "100",
         {{F::Cash, "99.99"}},
         {"0", "99.99", "0.01", "99.99", V::Refuse, T::kCashShort, F::Cash}},
        {"cash only: exact",
         TenderKind::CashOnly,
         "100",
         {{F::Cash, "100"}},
         {"0", "100", "0", "100", V::Accept}},
        {"cash only: a cent of discount",
         TenderKind::CashOnly,
         "100",
         {{F::Cash, "99.99"}, {F::Discount, "0.01"}},
         {"0", "99.99", "0", "99.99", V::Accept}},
        {"cash only: change after a discount",
         TenderKind::CashOnly,
         "100",
         {{F::Cash, "150"}, {F::Discount, "10"}},
         {"60", "90", "0", "90", V::Accept}},
        {"cash only: discount above the receivable",
         TenderKind::CashOnly,
         "100",
         {{F::Cash, "150"}, {F::Discount, "100.01"}},
         {"150", "0", "0", "0", V::Refuse, T::kDiscountOverDue, F::Discount}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Indices are permuted because Edit has no ordering of its own. They must start in
        // ascending order, since next_permutation returns false once it wraps round to the sorted
        // sequence; any other start would skip orders. Seven edits give 5040 runs.
        std::vector<size_t> order(c.edits.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // The body runs before the first permutation step, so a row with a single edit is still
        // tested once. Every row needs at least one edit, because front() is called on the list
        // below.
        do {
            std::vector<Edit> edits;
            for (size_t i : order)
                edits.push_back(c.edits[i]);
            SCOPED_TRACE("first typed: field " + std::to_string(int(edits.front().field)));
            expectResult(build(c, edits), c);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(members_TenderModel, RetypingAFieldKeepsOnlyItsLastAmount)
{
    // Cash passes through 1000 and 150 before ending at 30, and the bank card through 90 before
    // 70. The result must equal a model that only ever saw 30 and 70, which add up to the 100 due.
    // Any leftover from the earlier amounts would show up as change.
    TenderModel typed(TenderKind::Combined);
    typed.setDue(Currency(100));
    for (const char* cash : {"1000", "150", "30"})
        typed.set(F::Cash, money(cash));
    typed.set(F::BankCard, Currency(90));
    typed.set(F::BankCard, Currency(70));

    TenderModel direct(TenderKind::Combined);
    direct.setDue(Currency(100));
    direct.set(F::BankCard, Currency(70));
    direct.set(F::Cash, Currency(30));
    EXPECT_EQ(typed.figures(), direct.figures());
    EXPECT_EQ(typed.split(), direct.split());
    EXPECT_EQ(show(typed.figures().change), "0");
    EXPECT_EQ(typed.check().outcome, V::Accept);
}

TEST(members_TenderModel, FieldsAKindDoesNotOfferStayZero)
{
    struct Probe
    {
        TenderKind kind;
        F field;
        bool offered;
    };
    const Probe probes[] = {
        {TenderKind::Combined, F::StoredValue, true}, {TenderKind::NoStoredValue, F::StoredValue, false},
        {TenderKind::NoStoredValue, F::Alipay, true}, {TenderKind::CashOnly, F::BankCard, false},
        {TenderKind::CashOnly, F::Discount, true},    {TenderKind::OnAccount, F::WeChat, false},
        {TenderKind::OnAccount, F::Discount, false},
    };
    for (const Probe& p : probes) {
        // The trace number packs both values: the tens hold the kind and the last digit the field,
        // as long as field numbers stay below ten.
        SCOPED_TRACE(int(p.kind) * 10 + int(p.field));
        TenderModel m(p.kind);
        m.setDue(Currency(100));
        EXPECT_EQ(m.offers(p.field), p.offered);
        if (p.kind == TenderKind::OnAccount)
            continue; // paid with cash: the other tenders are not typed into
        // A field that is not offered must be rejected by set() and must also still read 0
        // afterwards, so both the return value and the stored amount are checked.
        EXPECT_EQ(m.set(p.field, Currency(30)), p.offered);
        EXPECT_EQ(show(m.value(p.field)), p.offered ? "30" : "0");
    }
}

TEST(members_TenderModel, OnAccountKeepsThePaidPartInItsTender)
{
    // Hides the Case of the outer namespace inside this test. The on-account rows need a chosen
    // tender and a paid part instead of a list of edits.
    struct Case
    {
        const char* name;
        bool partial;
        F tender;
        const char* paid;
        const char* balance;
        V::Outcome outcome;
        const char* message;
        // ss, xj, czk, xyk, djq, ssxj, qk
        std::array<const char*, 7> split;
    };
    // The paid part appears under its own tender and the rest of the 100 stays owed: 30 in cash
    // leaves 70. Without partial, a typed 30 is ignored and all 100 stays owed. Refused rows still
    // report the typed amount, and the rest stops at zero, so 100.01 by voucher leaves 0 and not
    // -0.01.
    const Case cases[] = {
        {"all on account",
         false,
         F::Cash,
         "0",
         "0",
         V::Accept,
         nullptr,
         {"0", "0", "0", "0", "0", "0", "100"}},
        {"all on account ignores a typed part",
         false,
         F::Cash,
         "30",
         "0",
         V::Accept,
         nullptr,
         {"0", "0", "0", "0", "0", "0", "100"}},
        {"thirty in cash keeps the cash",
         true,
         F::Cash,
         "30",
         "0",
         V::Accept,
         nullptr,
         {"30", "30", "0", "0", "0", "30", "70"}},
        {"by stored value within the balance",
         true,
         F::StoredValue,
         "50",
         "50",
         V::Accept,
         nullptr,
         {"50", "0", "50", "0", "0", "0", "50"}},
        {"by stored value above the balance",
         true,
         F::StoredValue,
         "50.01",
         "50",
         V::Refuse,
         T::kCardBalance,
         {"50.01", "0", "50.01", "0", "0", "0", "49.99"}},
        {"by bank card",
         true,
         F::BankCard,
         "100",
         "0",
         V::Accept,
         nullptr,
         {"100", "0", "0", "100", "0", "0", "0"}},
        {"by voucher above the bill",
         true,
         F::Voucher,
         "100.01",
         "0",
         V::Refuse,
         T::kPaidOverBill,
         {"100.01", "0", "0", "0", "100.01", "0", "0"}},
        {"cash above the bill gives no change",
         true,
         F::Cash,
         "120",
         "500",
         V::Refuse,
         T::kPaidOverBill,
         {"120", "120", "0", "0", "0", "120", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tender chosen before and after the amount is typed.
        for (bool tenderFirst : {true, false}) {
            TenderModel m(TenderKind::OnAccount);
            m.setDue(Currency(100));
            // The balance check is on for every row, yet 30 in cash passes with a balance of 0,
            // because the balance limits stored value only.
            m.setBalance(money(c.balance), true);
            if (tenderFirst)
                m.setPaidWith(c.tender);
            m.setPaid(money(c.paid));
            if (!tenderFirst)
                m.setPaidWith(c.tender);
            // Switched last, so the model has to keep an amount and a tender that were set before
            // it knew the payment was partial.
            m.setPartial(c.partial);
            // The last split value of a row doubles as the expected debt, which ties figures() to
            // split().
            EXPECT_EQ(show(m.figures().debt), show(money(c.split[6])));
            const TenderVerdict v = m.check();
            EXPECT_EQ(v.outcome, c.outcome);
            if (c.message) {
                EXPECT_EQ(v.message, QString::fromUtf8(c.message));
                EXPECT_EQ(v.focus, c.tender);
            }
            const TenderSplit s = m.split();
            // The order must match the split column of the table, and the loop bound below must
            // match the length of both.
            const Currency got[] = {s.ss, s.xj, s.czk, s.xyk, s.djq, s.ssxj, s.qk};
            for (size_t i = 0; i < 7; ++i)
                EXPECT_EQ(show(got[i]), show(money(c.split[i]))) << "split field " << i;
            EXPECT_EQ(show(s.ys), "100");
            EXPECT_TRUE(s.yh.isZero() && s.zl.isZero() && s.wx.isZero() && s.zfb.isZero());
        }
    }
}

TEST(members_TenderModel, ScansAreNeededOnceAndLockTheirField)
{
    TenderModel m(TenderKind::Combined);
    m.setDue(Currency(100));
    m.set(F::WeChat, Currency(30));
    m.set(F::Alipay, Currency(20));
    m.set(F::Cash, Currency(50));

    using L = QList<PayChannel>;
    // The extra parentheses are needed because the preprocessor would split the macro arguments at
    // the comma inside the braces. The list is compared in order, WeChat before Alipay.
    EXPECT_EQ(m.scansNeeded(true, true), (L{PayChannel::WeChat, PayChannel::Alipay}));
    // The first flag governs WeChat and the second Alipay; a channel whose flag is false is left
    // out even though its amount is not zero.
    EXPECT_EQ(m.scansNeeded(false, true), L{PayChannel::Alipay});
    EXPECT_EQ(m.scansNeeded(false, false), L{});

    const CollectedScan weChat{PayChannel::WeChat, "WFK20240102030405", Currency(30)};
    // From here on the 30 counts as collected: WeChat drops out of the needed scans, its field is
    // locked, and set() must return false and leave 30 in place. Alipay stays editable.
    m.recordScan(weChat);
    EXPECT_EQ(m.scansNeeded(true, true), L{PayChannel::Alipay});
    EXPECT_TRUE(m.locked(F::WeChat));
    EXPECT_FALSE(m.locked(F::Alipay));
    EXPECT_FALSE(m.set(F::WeChat, Currency(10)));
    EXPECT_EQ(show(m.value(F::WeChat)), "30");
    // Clearing the amount that was not yet scanned removes its need for a scan, so nothing is left
    // to collect.
    EXPECT_TRUE(m.set(F::Alipay, Currency(0)));
    EXPECT_EQ(m.scansNeeded(true, true), L{});

    const TenderSplit s = m.split();
    // The split carries the recorded scan along with the amount.
    EXPECT_EQ(s.scans, QList<CollectedScan>{weChat});
    EXPECT_EQ(show(s.wx), "30");

    TenderModel refund(TenderKind::NoStoredValue);
    refund.setDue(Currency(100));
    refund.setRefund(true);
    // Without refund mode this amount would call for a WeChat scan, so the empty list below
    // depends on the refund flag alone.
    refund.set(F::WeChat, Currency(100));
    EXPECT_EQ(refund.scansNeeded(true, true), L{}) << "a refund never takes money by scanning";

    TenderModel zero(TenderKind::NoStoredValue);
    zero.setDue(Currency(100));
    // Everything is paid in cash, so both channels stay at zero and neither is listed although
    // both flags are true.
    zero.set(F::Cash, Currency(100));
    EXPECT_EQ(zero.scansNeeded(true, true), L{}) << "no amount, no scan";
}
