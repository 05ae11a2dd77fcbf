/*
 * Books package purchases, package refunds and debt repayments of members. Each handler opens a
 * server scope, checks the operator's right, reads its packets and throws Refusal when they do not
 * fit each other or the stored rows. Purchase and refund share the header reader and bookPayment;
 * the purchase writes the Member_Package rows whose remaining uses a refund later lowers. A
 * repayment does not go through bookPayment: it pays into existing Member_Account rows, oldest
 * first, and posts one journal row under a number it draws itself.
 */
#include "common/DoublePoints.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/Rights.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Commission.h"
#include "server/methods/ledger/Journal.h"
#include "server/methods/ledger/Money.h"
#include "server/methods/ledger/Numbers.h"
#include "server/methods/ledger/Points.h"
#include "server/methods/ledger/Tender.h"
#include "server/methods/members/MemberPayments.h"
#include "server/methods/members/MembersMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

namespace zd::server {

namespace {

// The two prefixes lead the stored remark and also tell readPackageMoney which wording its
// refusals need, so they must stay different.
const QString kPurchasePrefix = QStringLiteral("套餐交费;");
const QString kRefundPrefix = QStringLiteral("套餐退费;");
// Limit for the content text of a payment or journal row; longer text is cut, not refused.
constexpr int kContentWidth = 100;

// The header both package dialogs send.
struct PackageMoney
{
    QString memberId;
    // Its ys equals price once readPackageMoney has returned.
    Tender t;
    Currency price; // Package_Sj: the sale price, or the refund amount
    // Empty for a custom mix, which is then neither looked up in Package nor given a validity.
    QString packageId;
    QString packageName;
    QString bz;
    QString nr;
};

// Serves both dialogs; the prefix is the only thing that tells a purchase from a refund here.
PackageMoney readPackageMoney(const PacketReader& p, const QString& prefix)
{
    p.requireRows(1);
    p.requireFields({"Member_ID", "ys", "ss", "yh", "bz", "Package_id", "Package_Name", "Package_Sj", "ssxj",
                     "CZK", "DJQ", "XYK", "NR", "wx", "zfb"});
    PackageMoney m;
    m.memberId = p.text(0, "Member_ID").trimmed();
    m.t = readTender(p);
    checkBillTender(m.t);
    m.price = p.currency(0, "Package_Sj");
    if (m.price < Currency())
        throw Refusal(prefix == kPurchasePrefix ? QStringLiteral("套餐售价不能为负数！")
                                                : QStringLiteral("退费金额不能为负数！"));
    // The amount arrives twice, as ys and as Package_Sj, and both must agree: a price of 500 with
    // a ys of 480 is refused. A discount of 20 therefore belongs in yh, with ys left at 500.
    if (m.t.ys != m.price)
        throw Refusal(QStringLiteral("应收金额（") + m.t.ys.format2() + QStringLiteral("元）与") +
                      (prefix == kPurchasePrefix ? QStringLiteral("套餐售价") : QStringLiteral("退费金额")) +
                      QStringLiteral("（") + m.price.format2() + QStringLiteral("元）不符！"));
    m.packageId = p.text(0, "Package_id", 20, QStringLiteral("套餐编号")).trimmed();
    m.packageName = p.text(0, "Package_Name", 100, QStringLiteral("套餐名称"));
    m.bz = fitWidth(p.text(0, "bz"), 100, QStringLiteral("备注"));
    // A prefix the dialog already sent is not doubled. When it is added, the remark has grown and
    // is fitted to the width a second time.
    if (!m.bz.startsWith(prefix))
        m.bz = fitWidth(prefix + m.bz, 100, QStringLiteral("备注"));
    m.nr = p.text(0, "NR").left(kContentWidth);
    return m;
}

struct BoughtItem
{
    QString id;
    QString name;
    // Above 0 after reading; it becomes both the bought and the remaining count of the package
    // row.
    int uses = 0;
    Currency price;
    int cycle = 0;
    QString remark;
    // 0 means id is a key of Services, 1 that it is a key of Product.
    int type = 0;
};

// Checks the complete list before the purchase is booked; one bad line refuses the whole purchase.
QList<BoughtItem> readBoughtItems(store::Connection& db, const PacketReader& rows)
{
    if (rows.rowCount() == 0)
        throw Refusal(QStringLiteral("请选择要交费的套餐！"));
    rows.requireFields({"S_ID", "S_Name", "Package_CS", "Package_DJ", "BZ", "Package_LX", "Package_ZQ"});
    QList<BoughtItem> items;
    for (int i = 0; i < rows.rowCount(); ++i) {
        // Filled by position, so the order here must follow the members of BoughtItem: the cycle
        // comes before the remark, and the type is last.
        BoughtItem item{
            rows.text(i, "S_ID").trimmed(), rows.text(i, "S_Name"),
            rows.integer(i, "Package_CS"),  rows.currency(i, "Package_DJ"),
            rows.integer(i, "Package_ZQ"),  fitWidth(rows.text(i, "BZ"), 100, QStringLiteral("套餐备注")),
            rows.integer(i, "Package_LX")};
        const QString which = QStringLiteral("套餐项目“") + item.id;
        if (item.id.isEmpty())
            throw Refusal(QStringLiteral("套餐项目编号不能为空！"));
        if (item.uses <= 0)
            throw Refusal(which + QStringLiteral("”的次数或数量必须大于0！"));
        // Zero is allowed for both: an item may be free, and it may have no cycle.
        if (item.price < Currency() || item.cycle < 0)
            throw Refusal(which + QStringLiteral("”的优惠价或周期不能为负数！"));
        if (item.type != 0 && item.type != 1)
            throw Refusal(which + QStringLiteral("”的类型应为0（服务）或1（产品）！"));
        // The type chooses the table, so a product's number sent with type 0 is looked up among
        // the services.
        const QString exists = item.type == 0 ? QStringLiteral("SELECT 1 FROM Services WHERE S_ID = ?")
                                              : QStringLiteral("SELECT 1 FROM Product WHERE P_ID = ?");
        if (!store::queryValue(db, exists, {item.id}).isValid())
            throw Refusal(which + (item.type == 0 ? QStringLiteral("”的服务项目不存在！")
                                                  : QStringLiteral("”的产品不存在！")));
        items << item;
    }
    return items;
}

// Points for a package payment by the shop's rules: the whole part of (receivable - discount)
// per Package_JF, doubled on the server's double-points day and again on the member's birthday.
qint64 packagePoints(store::Connection& db, const QString& memberId, const Tender& t, const QDate& today)
{
    store::Statement rules(db, QStringLiteral("SELECT Package_JF, Member_Birthday, Double_zt, Double_Begin, "
                                              "Double_End, Double_Week FROM Jfsz LIMIT 1"));
    // Without a rules row there are no points.
    if (!rules.step())
        return 0;
    const Currency rate = moneyOf(rules.value(0));
    const Currency earning = t.ys - t.yh;
    // A rate of 0 would divide by zero below, and a discount as large as the receivable leaves
    // nothing to earn on.
    if (rate <= Currency() || earning <= Currency())
        return 0;
    // Both raw values have the same scale, so their quotient is a plain count with the fraction
    // dropped. With 500 receivable, 20 discount and a rate of 50, 480 / 50 gives 9 points; the
    // double-points day makes that 18, and a birthday on the same day 36.
    qint64 points = earning.raw() / rate.raw();
    // An empty result counts as no double-points day.
    if (zd::Double_Jf(int(rules.integer(2)), rules.text(3), rules.text(4), rules.text(5), today)
            .value_or(false))
        points *= 2;
    // The rules' own Member_Birthday column is the switch for birthday doubling; the member's date
    // is read only when it is on and there is something to double.
    if (points != 0 && rules.integer(1) != 0) {
        store::Statement member(
            db, QStringLiteral("SELECT Member_Birthday_zt, Member_Birthday FROM Member WHERE Member_ID = ?"));
        member.bind(1, memberId);
        if (member.step() && zd::IsBirthday(int(member.integer(0)), member.text(1), today))
            points *= 2;
    }
    return points;
}

void writePackageRows(store::Connection& db, const Actor& actor, const PackageMoney& m,
                      const QList<BoughtItem>& items, const QString& now)
{
    // A package from the list keeps its validity; a custom mix has none.
    qint64 validDays = 0;
    // A missing or non-numeric Package_QX becomes 0 here, and a negative one is raised to 0 when
    // the rows are written.
    if (!m.packageId.isEmpty())
        validDays =
            store::queryValue(db, QStringLiteral("SELECT Package_QX FROM Package WHERE Package_ID = ?"),
                              {m.packageId})
                .toLongLong();
    // Package_CS and Package_SYCS both start at the bought uses. Refunds lower only Package_SYCS,
    // so the bought count stays readable. All items of one purchase share the same validity and
    // start time.
    for (const BoughtItem& item : items)
        store::execute(
            db,
            QStringLiteral("INSERT INTO Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_ZQ, "
                           "BZ, U_Name, Package_SYCS, Package_lx, Member_Package_Yxts, Member_Package_Jrrq, "
                           "Package_XFCS, xzzt, ygtc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, '')"),
            {m.memberId, item.id, item.uses, storedMoney(item.price), item.cycle, item.remark, actor.name,
             item.uses, item.type, std::max<qint64>(validDays, 0), now});
}

// v0 carries the money, v1 the staff commissions and v3 the bought items. All three are fetched,
// and member and package checked, before the payment is booked; package rows, points and
// commissions follow.
QCborValue updateMemberPackageMoney(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("会员套餐交费失败")}, [&](DedicatedCall& call) {
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            const Actor actor = actorOf(call);
            actor.requireAny({rights::kDeskBuyPackage, rights::kPaymentsWindow});
            const PackageMoney m =
                readPackageMoney(call.packet("v0", QStringLiteral("套餐交费")), kPurchasePrefix);
            const PacketReader staff = call.packet("v1", QStringLiteral("员工提成"));
            const QList<BoughtItem> items =
                readBoughtItems(db, call.packet("v3", QStringLiteral("套餐项目")));
            usableMember(db, m.memberId);
            if (!m.packageId.isEmpty() &&
                !store::queryValue(db, QStringLiteral("SELECT 1 FROM Package WHERE Package_ID = ?"),
                                   {m.packageId})
                     .isValid())
                throw Refusal(QStringLiteral("套餐“") + m.packageId + QStringLiteral("”不存在！"));

            // One clock reading serves payment, package rows, points and commissions, so they
            // carry the same moment and a call around midnight cannot fall on two days.
            const QDateTime at = serverNow();
            const QString now = timestampOf(at);
            // The returned number goes into the points text and the commission rows, which is how
            // these can be traced back to the payment.
            const QString number = bookPayment(
                db, actor,
                {{m.memberId, QString(), JournalKind::PackagePurchase, false, m.t, Currency(), m.bz, m.nr}},
                at);
            writePackageRows(db, actor, m, items, now);
            addPoints(db, actor, m.memberId, packagePoints(db, m.memberId, m.t, at.date()),
                      QStringLiteral("套餐交费积分;") + number, now);

            // The fields are demanded only when there are rows, so a purchase without commissions
            // may send an empty list.
            if (staff.rowCount() > 0)
                staff.requireFields({"ygmc", "tcje"});
            // Stands in as the item name on the commission row when the dialog sent no package
            // name.
            const QString what = m.packageName.isEmpty() ? QStringLiteral("套餐交费") : m.packageName;
            for (int i = 0; i < staff.rowCount(); ++i) {
                const Currency commission = staff.currency(i, "tcje");
                if (commission.isZero())
                    continue;
                // One row for each employee with an amount, each naming the full sale price and a
                // quantity of 1; the price is not divided among them.
                writeCommission(db, actor,
                                {staff.text(i, "ygmc"), commission, QStringLiteral("套餐交费"), m.packageId,
                                 what, m.price, 1, m.memberId, number, CommissionKind::PackageSale},
                                now);
            }
            return int(ResultCode::Ok);
        });
}

// One ticked row of the refund list with what it gives back.
struct ReturnedUses
{
    // The id of the Member_Package row, not the number of the service or product.
    qint64 row = 0;
    qint64 uses = 0;
};

// An empty list is no error here; updateMemberPackageMoneyTF decides whether a refund may go
// without returned uses.
QList<ReturnedUses> readReturnedUses(const PacketReader& rows)
{
    QList<ReturnedUses> returned;
    if (rows.rowCount() == 0)
        return returned;
    rows.requireFields({"xzzt", "ID", "S_ID", "Package_TFCS"});
    for (int i = 0; i < rows.rowCount(); ++i) {
        // Rows that are not ticked or name no item are passed over before their count is looked
        // at, so a bad count in them does not refuse the refund.
        if (!rows.boolean(i, "xzzt") || rows.text(i, "S_ID").trimmed().isEmpty())
            continue;
        const qint64 uses = rows.integer(i, "Package_TFCS");
        if (uses < 0)
            throw Refusal(QStringLiteral("套餐项目“") + rows.text(i, "S_ID") +
                          QStringLiteral("”的退回次数不能为负数！"));
        // A ticked row with nothing to return is sent all the same and books nothing.
        if (uses > 0)
            returned.append({rows.integer(i, "ID"), uses});
    }
    return returned;
}

// Takes the uses back from the member's own rows; refused for another member's row and for more
// than the uses left.
void returnUses(store::Connection& db, const QString& memberId, const QList<ReturnedUses>& returned)
{
    // The remaining uses are read afresh for each entry, so a row listed twice is counted
    // correctly: with 5 left, returning 3 and then 3 again finds 2 the second time and is refused.
    for (const ReturnedUses& r : returned) {
        store::Statement s(db,
                           QStringLiteral("SELECT Package_SYCS, S_id FROM Member_Package WHERE id = ? AND "
                                          "Member_ID = ?"));
        s.bind(1, r.row);
        s.bind(2, memberId);
        if (!s.step())
            throw Refusal(QStringLiteral("要退的套餐项目不属于该会员或已不存在，请重新打开退费窗口！"));
        const qint64 left = s.integer(0);
        if (r.uses > left)
            throw Refusal(QStringLiteral("套餐项目“") + s.text(1) + QStringLiteral("”只剩") +
                          QString::number(left) + QStringLiteral("次，不能退回") + QString::number(r.uses) +
                          QStringLiteral("次！"));
        store::execute(db, QStringLiteral("UPDATE Member_Package SET Package_SYCS = ? WHERE id = ?"),
                       {left - r.uses, r.row});
    }
}

// The refund's amounts are stored negative; what is paid back onto the card raises the balance.
QCborValue updateMemberPackageMoneyTF(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("会员套餐退费失败")}, [&](DedicatedCall& call) {
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            const Actor actor = actorOf(call);
            actor.requireAny({rights::kDeskRefundPackage, rights::kPaymentsWindow});
            const PackageMoney m =
                readPackageMoney(call.packet("v0", QStringLiteral("套餐退费")), kRefundPrefix);
            const QList<ReturnedUses> returned =
                readReturnedUses(call.packet("v1", QStringLiteral("套餐项目")));
            usableMember(db, m.memberId);
            // Repayments look for debts owed by the member, so a refund has to be settled in full
            // at once; the purchase handler makes no such check.
            if (m.t.debt() > Currency())
                throw Refusal(QStringLiteral("退费金额未付足，退费不能留下欠款！"));
            // Money needs returned uses, but not the other way round: uses may be given back for
            // an amount of 0.
            if (returned.isEmpty() && !m.t.ys.isZero())
                throw Refusal(QStringLiteral("没有退回任何次数，不能退款！"));
            returnUses(db, m.memberId, returned);
            // The tender is passed on as read, without turning its signs;
            // JournalKind::PackageRefund is what sets this posting apart from a purchase.
            bookPayment(
                db, actor,
                {{m.memberId, QString(), JournalKind::PackageRefund, false, m.t, Currency(), m.bz, m.nr}},
                serverNow());
            return int(ResultCode::Ok);
        });
}

// The repayment's header: the tender with its cash as xj.
Tender readRepaymentTender(const PacketReader& p)
{
    // Separate from readTender because this dialog uses its own field names, such as xj where the
    // package header has ssxj.
    p.requireRows(1);
    p.requireFields({"Member_ID", "ys", "ss", "yh", "xj", "czk", "djq", "xyk", "wx", "zfb"});
    Tender t;
    // Pairs each amount with its packet field, so reading and the check for negatives are written
    // once. Another means of payment needs an entry here and in the required fields above.
    const std::pair<Currency Tender::*, const char*> fields[] = {
        {&Tender::ys, "ys"},   {&Tender::ss, "ss"},   {&Tender::yh, "yh"},
        {&Tender::xj, "xj"},   {&Tender::czk, "czk"}, {&Tender::xyk, "xyk"},
        {&Tender::djq, "djq"}, {&Tender::wx, "wx"},   {&Tender::zfb, "zfb"}};
    for (const auto& [member, name] : fields) {
        t.*member = p.currency(0, name);
        if (t.*member < Currency())
            throw Refusal(QStringLiteral("还款金额不能为负数！"));
    }
    checkBillTender(t);
    return t;
}

// A ticked debt as the dialog listed it.
struct TickedDebt
{
    // The id of the Member_Account row that holds the debt.
    qint64 id = 0;
    Currency listed; // QK
};

QList<TickedDebt> readTickedDebts(const PacketReader& rows)
{
    QList<TickedDebt> ticked;
    if (rows.rowCount() == 0)
        return ticked;
    rows.requireFields({"hkzt", "ID", "QK"});
    for (int i = 0; i < rows.rowCount(); ++i)
        if (rows.boolean(i, "hkzt"))
            ticked.append({rows.integer(i, "ID"), rows.currency(i, "QK")});
    return ticked;
}

struct OpenDebt
{
    // Here when is the row's Date_Time as text, and number its DJ_ID, which may be empty.
    qint64 id = 0;
    QString number;
    Currency debt;
    QString when;
};

// Shared by the refusals in currentDebts, since reopening the window loads a fresh list in each
// case.
const QString kStaleList = QStringLiteral("该会员的欠款已有变化（可能已在别处还款），请重新打开还款窗口！");

// The ticked rows re-read, oldest first; refused unless each is listed once and is still the
// member's debt of the amount the dialog showed.
QList<OpenDebt> currentDebts(store::Connection& db, const QString& memberId, const QList<TickedDebt>& ticked)
{
    QList<OpenDebt> debts;
    QSet<qint64> seen;
    for (const TickedDebt& d : ticked) {
        // A row of 100 listed twice would add 200 to the total, and spreadRepayment would then pay
        // more into it than is owed.
        if (seen.contains(d.id))
            throw Refusal(kStaleList);
        seen.insert(d.id);
        // With YS 300, SS 200 and YH 20 the open debt is 80. The rounding makes the stored values
        // comparable with the amount the dialog listed.
        store::Statement s(db, QStringLiteral("SELECT DJ_ID, round(YS - SS - YH, 4), Date_Time FROM "
                                              "Member_Account WHERE id = ? AND Member_ID = ? AND "
                                              "Consumption_ZT <> 0"));
        s.bind(1, d.id);
        s.bind(2, memberId);
        if (!s.step())
            throw Refusal(kStaleList);
        const Currency debt = moneyOf(s.value(1));
        // Zero or less means nothing is open any more; another amount means something was paid or
        // changed since the list was loaded.
        if (debt <= Currency() || debt != d.listed)
            throw Refusal(kStaleList);
        debts.append({d.id, s.text(0), debt, s.text(2)});
    }
    // Date_Time is compared as text, which gives the order in time as long as the stamps share one
    // year-first format. Equal stamps fall back to the id, so the order is fixed.
    std::stable_sort(debts.begin(), debts.end(), [](const OpenDebt& a, const OpenDebt& b) {
        return a.when != b.when ? a.when < b.when : a.id < b.id;
    });
    return debts;
}

// The received amount, then the discount, paid into the debts oldest first; a row whose debt
// reaches 0 is marked repaid. Returns the numbers of the rows paid into.
QStringList spreadRepayment(store::Connection& db, const QString& payment, const QString& memberId,
                            const QList<OpenDebt>& debts, const Tender& t)
{
    // Example with debts of 100 and 80, 150 received and 30 discount: the first row takes 100 of
    // the money, the second the other 50 and the whole discount, and both are repaid. With 120
    // received and no discount the second row gets 20, keeps a debt of 60 and stays unmarked.
    Currency paid = t.ss;
    Currency discount = t.yh;
    QStringList numbers;
    for (const OpenDebt& d : debts) {
        const Currency intoSs = std::min(paid, d.debt);
        const Currency intoYh = std::min(discount, d.debt - intoSs);
        paid -= intoSs;
        discount -= intoYh;
        // Once money and discount are used up, the remaining ticked rows are left untouched and
        // get no srv_repaid_bill row.
        if ((intoSs + intoYh).isZero())
            continue;
        store::execute(
            db,
            QStringLiteral("UPDATE Member_Account SET SS = round(SS + ?, 4), YH = round(YH + ?, 4), "
                           "hkzt = ? WHERE id = ?"),
            {storedMoney(intoSs), storedMoney(intoYh), intoSs + intoYh == d.debt ? 1 : 0, d.id});
        // Keeps what this payment put into this row, money and discount in one amount, under the
        // payment's number.
        store::execute(
            db,
            QStringLiteral("INSERT INTO srv_repaid_bill (Payment_No, Member_ID, Account_ID, DJ_ID, Amount) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {payment, memberId, d.id, d.number, storedMoney(intoSs + intoYh)});
        // A row without a number is paid like the others but cannot be named in the journal text.
        if (!d.number.isEmpty())
            numbers << d.number;
    }
    // The caller has matched ys with the sum of the debts, so nothing is left over as long as ss
    // and yh together stay within ys. Q_ASSERT tests this in debug builds only.
    Q_ASSERT(paid.isZero() && discount.isZero());
    return numbers;
}

// Checks the ticked debts against the stored ones before a number is drawn, then pays into them
// and posts the journal row.
QCborValue updateMemberHK(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("会员还款失败")}, [&](DedicatedCall& call) {
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            const Actor actor = actorOf(call);
            actor.requireAny({rights::kDeskRepay, rights::kPaymentsWindow});
            const PacketReader header = call.packet("v0", QStringLiteral("还款"));
            const Tender t = readRepaymentTender(header);
            const QString memberId = header.text(0, "Member_ID").trimmed();
            const QList<TickedDebt> ticked = readTickedDebts(call.packet("v1", QStringLiteral("欠款记录")));
            if (ticked.isEmpty())
                throw Refusal(QStringLiteral("请选择要还款的记录！"));
            usableMember(db, memberId);
            const QList<OpenDebt> debts = currentDebts(db, memberId, ticked);
            Currency total;
            for (const OpenDebt& d : debts)
                total += d.debt;
            // ys must be the full sum of the ticked debts even for a part payment, which is
            // expressed by a smaller ss: debts of 180 with 120 received arrive as ys 180 and ss
            // 120.
            if (t.ys != total)
                throw Refusal(QStringLiteral("还款应收金额（") + t.ys.format2() +
                              QStringLiteral("元）与所选欠款合计（") + total.format2() +
                              QStringLiteral("元）不符！"));
            if ((t.ss + t.yh).isZero())
                throw Refusal(QStringLiteral("还款金额不能为0！"));

            const QDateTime at = serverNow();
            const QString now = timestampOf(at);
            // Drawn before the money is spread, because the srv_repaid_bill rows already store it.
            const QString number = nextNumber(db, NumberKind::Payment, actor.chainId, at);
            const QStringList repaid = spreadRepayment(db, number, memberId, debts, t);
            // The joined list may be cut to the content width in the journal row; srv_repaid_bill
            // still holds each row paid into.
            const QString nr = QStringLiteral("还款单据：") + repaid.join(u',');
            // No Member_Account row: the repayment lowers the debts of the rows it paid into.
            postJournal(db, actor,
                        {memberId, number, JournalKind::Repayment, false, t, Currency(),
                         QStringLiteral("会员还款;"), nr.left(kContentWidth)},
                        now);
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerMemberPackageMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Member_Package_Money, updateMemberPackageMoney);
    d.handle(MethodId::Update_Member_Package_Money_TF, updateMemberPackageMoneyTF);
    d.handle(MethodId::Update_Member_HK, updateMemberHK);
}

} // namespace zd::server
