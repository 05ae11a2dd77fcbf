#include "common/PYIndexUnit.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/checkout/CheckoutMethods.h"
#include "server/methods/ServerTime.h"
#include "server/methods/operators.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <optional>

namespace zd::server {

namespace {

const QString kWalkIn = QStringLiteral("无");

constexpr int kLineService = 1;
constexpr int kLineProduct = 2;
constexpr int kLinePackageService = 3;
constexpr int kLinePackageProduct = 4;

constexpr int kStockSale = 6;
constexpr int kStockSaleReturn = 7;

constexpr int kJournalCheckout = 2;
constexpr int kJournalRepayment = 3;
constexpr int kAccountBill = 2;

// Rights of the M_Consume string that the server checks again.
constexpr int kRightDebt = 7;
constexpr int kRightVoid = 9;

QVariant money(Currency c)
{
    return c.toDouble();
}

Currency moneyOf(const QVariant& stored)
{
    return Currency::fromDouble(stored.toDouble());
}

// The acting operator's row: his branch is the bill's, his rights string the server's test.
struct Actor
{
    QString name;
    QString chainId;
    QString chainName;
    QString rights;

    // The client's rule: a '0' at the position refuses, a shorter string allows; "admin" may all.
    bool may(int position) const
    {
        return isAdminName(name) || position > rights.size() || rights.at(position - 1) != u'0';
    }
};

Actor actorOf(store::Connection& db, const QString& name)
{
    store::Statement s(db, QStringLiteral("SELECT U_Name, Chain_ID, Chain_Name, M_Consume FROM Users "
                                          "WHERE U_Name = ? ORDER BY rowid LIMIT 1"));
    s.bind(1, name);
    if (!s.step())
        throw Refusal(QStringLiteral("当前操作员已不存在，请重新登录！"));
    return Actor{s.text(0), s.text(1), s.text(2), s.text(3)};
}

void requireRight(const Actor& actor, int position, const QString& refusal)
{
    if (!actor.may(position))
        throw Refusal(refusal);
}

// The member's aggregates that bills move.
struct MemberTotals
{
    int status = 0;
    Currency balance;
    Currency ys, ss, yh, spent;
    qint64 points = 0;
};

std::optional<MemberTotals> memberTotals(store::Connection& db, const QString& memberId)
{
    store::Statement s(db, QStringLiteral("SELECT Member_zt, Member_Money, Member_YS, Member_SS, Member_YH, "
                                          "Member_xfje, Member_Integral FROM Member WHERE Member_ID = ?"));
    s.bind(1, memberId);
    if (!s.step())
        return std::nullopt;
    MemberTotals t;
    t.status = int(s.integer(0));
    t.balance = moneyOf(s.value(1));
    t.ys = moneyOf(s.value(2));
    t.ss = moneyOf(s.value(3));
    t.yh = moneyOf(s.value(4));
    t.spent = moneyOf(s.value(5));
    t.points = s.integer(6);
    return t;
}

void writeMemberTotals(store::Connection& db, const QString& memberId, const MemberTotals& t)
{
    store::execute(
        db,
        QStringLiteral("UPDATE Member SET Member_Money = ?, Member_YS = ?, Member_SS = ?, "
                       "Member_YH = ?, Member_xfje = ?, Member_Integral = ? WHERE Member_ID = ?"),
        {money(t.balance), money(t.ys), money(t.ss), money(t.yh), money(t.spent), t.points, memberId});
}

void logPoints(store::Connection& db, const QString& memberId, qint64 added, qint64 taken, qint64 now,
               const QString& who, const QString& when, const QString& note)
{
    store::execute(
        db,
        QStringLiteral("INSERT INTO Member_Integral (Member_ID, Date_Time, Integral_Add, Integral_Dec, "
                       "Integral, U_Name, bz) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {memberId, when, added, taken, now, who, note});
}

// What the bill's header says it was paid with.
struct Tender
{
    Currency ys, ss, yh, cash, storedValue, card, voucher, wechat, alipay;

    Currency debt() const { return ys - ss - yh; }
};

// One line as the bill tables keep it.
struct BillLine
{
    int kind = 0; // kLineService .. kLinePackageProduct
    qint64 key = 0;
    QString code;
    QString name;
    Currency price;
    double count = 0;
    QString staff;
    qint64 packageRow = 0;

    // By kind, never by the row id: a consumed row that names no package is refused, not free.
    bool isPackage() const { return kind == kLinePackageService || kind == kLinePackageProduct; }
};

struct Bill
{
    QString memberId;
    Tender tender;
    QString remark;
    qint64 points = 0;
    QString guestName, guestTel, guestAddress, guestNote;
    QList<BillLine> lines;
    bool isWalkIn() const { return memberId == kWalkIn; }
};

void refuseNegative(bool negative, const QString& what)
{
    if (negative)
        throw Refusal(what + QStringLiteral("不能为负数！"));
}

// The service and product lines of V_Fw or V_Cp.
void readLines(const PacketReader& p, int kind, const char* nameField, QList<BillLine>& out)
{
    const QString what = kind == kLineService ? QStringLiteral("服务项目") : QStringLiteral("产品");
    for (int row = 0; row < p.rowCount(); ++row) {
        BillLine line;
        line.kind = kind;
        line.key = p.integer(row, "ID");
        line.code = p.text(row, "T_ID").trimmed();
        line.name = p.text(row, nameField);
        line.price = p.currency(row, "dj");
        line.count = p.number(row, "sl");
        line.staff = p.text(row, "tcbz");
        if (line.code.isEmpty())
            throw Refusal(what + QStringLiteral("编号不能为空！"));
        refuseNegative(line.price < Currency(),
                       what + QStringLiteral("“") + line.name + QStringLiteral("”的单价"));
        refuseNegative(line.count < 0, what + QStringLiteral("“") + line.name + QStringLiteral("”的数量"));
        out.append(line);
    }
}

// The ticked rows of V_Tc; the others are the member's unused package items.
void readPackageUses(const PacketReader& p, QList<BillLine>& out)
{
    for (int row = 0; row < p.rowCount(); ++row) {
        if (!p.boolean(row, "xzzt"))
            continue;
        BillLine line;
        line.kind = p.integer(row, "Package_LX") == 1 ? kLinePackageProduct : kLinePackageService;
        line.key = p.integer(row, "ID");
        line.packageRow = line.key;
        line.code = p.text(row, "S_ID").trimmed();
        line.name = p.text(row, "S_Name");
        line.price = p.currency(row, "Package_DJ");
        line.count = p.integer(row, "Package_XFCS");
        line.staff = p.text(row, "ygtc");
        if (line.count <= 0)
            throw Refusal(QStringLiteral("套餐项目“") + line.name + QStringLiteral("”的消费次数必须大于0！"));
        out.append(line);
    }
}

QList<BillLine> readAllLines(const DedicatedCall& call)
{
    QList<BillLine> lines;
    readLines(call.packet("V_Fw", QStringLiteral("服务消费")), kLineService, "S_Name", lines);
    readLines(call.packet("V_Cp", QStringLiteral("产品消费")), kLineProduct, "P_Name", lines);
    readPackageUses(call.packet("V_Tc", QStringLiteral("套餐消费")), lines);
    return lines;
}

Bill readBill(const DedicatedCall& call)
{
    const PacketReader head = call.packet("V_Dj", QStringLiteral("单据"));
    head.requireRows(1);
    Bill bill;
    bill.memberId = head.text(0, "Member_ID").trimmed();
    Tender& t = bill.tender;
    t.ys = head.currency(0, "ys");
    t.ss = head.currency(0, "ss");
    t.yh = head.currency(0, "yh");
    t.cash = head.currency(0, "ssxj");
    t.storedValue = head.currency(0, "CZK");
    t.card = head.currency(0, "Xyk");
    t.voucher = head.currency(0, "DJQ");
    t.wechat = head.currency(0, "Wx");
    t.alipay = head.currency(0, "Zfb");
    const std::pair<Currency, const char*> amounts[] = {
        {t.ys, "应收金额"},    {t.ss, "实收金额"},        {t.yh, "优惠金额"},
        {t.cash, "现金"},      {t.storedValue, "储值卡"}, {t.card, "信用卡"},
        {t.voucher, "代金券"}, {t.wechat, "微信"},        {t.alipay, "支付宝"}};
    for (const auto& [amount, what] : amounts)
        refuseNegative(amount < Currency(), QString::fromUtf8(what));
    if (t.yh > t.ys)
        throw Refusal(QStringLiteral("优惠金额不能大于应收金额！"));
    // A negative debt would lower the member's debt without a repayment.
    if (t.debt() < Currency())
        throw Refusal(QStringLiteral("实收金额不能大于应收金额减去优惠金额！"));
    bill.remark = head.text(0, "NR");
    bill.points = head.integer(0, "Consumption_Integral");
    refuseNegative(bill.points < 0, QStringLiteral("本单消费积分"));
    bill.guestName = head.text(0, "Temp_M_Name").trimmed();
    bill.guestTel = head.text(0, "Temp_M_Tel").trimmed();
    bill.guestAddress = head.text(0, "Temp_M_Add").trimmed();
    bill.guestNote = head.text(0, "Temp_M_Bz").trimmed();
    bill.lines = readAllLines(call);
    return bill;
}

// A commission row of V_Ygtc tied to its line by the line's key.
struct Commission
{
    qint64 key = 0;
    QString staff;
    Currency amount;
    QString note;
    QString code;
    int kind = 0;
};

QList<Commission> readCommissions(const DedicatedCall& call)
{
    const PacketReader p = call.packet("V_Ygtc", QStringLiteral("员工提成"));
    QList<Commission> out;
    for (int row = 0; row < p.rowCount(); ++row)
        out.append(Commission{p.integer(row, "ID"), p.text(row, "Staff_name"), p.currency(row, "tcje"),
                              p.text(row, "bz"), p.text(row, "T_id"), p.integer(row, "zt")});
    return out;
}

// Bill numbers: the branch, the day and a sequence of the day over all branches, at most 20
// characters; the sequence alone keeps them apart.
QString nextBillNumber(store::Connection& db, const QString& chainId)
{
    const QString day = serverDay();
    store::execute(db,
                   QStringLiteral("INSERT INTO srv_sequence (Name, Day, Value) VALUES ('bill', ?, 1) "
                                  "ON CONFLICT (Name, Day) DO UPDATE SET Value = Value + 1"),
                   {day});
    const qint64 value =
        store::queryValue(
            db, QStringLiteral("SELECT Value FROM srv_sequence WHERE Name = 'bill' AND Day = ?"), {day})
            .toLongLong();
    const QString serial = QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    return chainId.left(20 - int(date.size() + serial.size())) + date + serial;
}

struct StockRow
{
    qint64 id = 0;
    double quantity = 0;
    Currency cost;
};

std::optional<StockRow> stockRow(store::Connection& db, const QString& productId, const QString& chainId)
{
    store::Statement s(db,
                       QStringLiteral("SELECT id, P_SL, P_CBJ FROM Stock WHERE P_ID = ? AND Chain_ID = ?"));
    s.bind(1, productId);
    s.bind(2, chainId);
    if (!s.step())
        return std::nullopt;
    return StockRow{s.integer(0), s.real(1), moneyOf(s.value(2))};
}

bool zeroStockSalesAllowed(store::Connection& db)
{
    return store::queryValue(db, QStringLiteral("SELECT Stock FROM Sys_Parameter LIMIT 1"), {}, 1).toInt() !=
           0;
}

// One stock movement of a bill: `change` is signed (a sale takes, its void gives back).
struct StockMove
{
    QString productId;
    QString chainId;
    QString chainName;
    double change = 0;
    Currency price;
};

void moveStock(store::Connection& db, const StockMove& m, int kind, const QString& billNumber,
               const QString& who, const QString& when, bool mayGoBelowZero)
{
    std::optional<StockRow> row = stockRow(db, m.productId, m.chainId);
    if (!row) {
        store::execute(db,
                       QStringLiteral("INSERT INTO Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) "
                                      "VALUES (?, ?, ?, 0, 0)"),
                       {m.productId, m.chainId, m.chainName});
        row = stockRow(db, m.productId, m.chainId);
    }
    const double after = row->quantity + m.change;
    // A quantity is a float; a hair below zero from adding fractions is still zero.
    if (!mayGoBelowZero && after < -1e-9)
        throw Refusal(QStringLiteral("产品“") + m.productId + QStringLiteral("”库存不足（现有") +
                      QString::number(row->quantity) + QStringLiteral("），不允许零库存消费！"));
    store::execute(db, QStringLiteral("UPDATE Stock SET P_SL = ? WHERE id = ?"), {after, row->id});
    store::execute(
        db,
        QStringLiteral("INSERT INTO StockChange (Date_Time, zt, ztsm, p_id, dj, sl, dzl, cb, u_name, "
                       "kc_sl, Chain_ID, Chain_Name, DW_ID) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, "
                       "?, ?)"),
        {when, kind, kind == kStockSale ? QStringLiteral("产品销售") : QStringLiteral("销售退货"),
         m.productId, money(m.price), m.change, money(row->cost), who, after, m.chainId, m.chainName,
         billNumber});
}

// The journal row of a bill or of its reversal: amounts of the bill times `sign`.
void writeJournal(store::Connection& db, const QString& memberId, const QString& billNumber, const Tender& t,
                  int sign, const QString& note, const QString& remark, const Actor& actor,
                  const QString& when)
{
    store::execute(
        db,
        QStringLiteral(
            "INSERT INTO Member_Account_FKJL (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, NR, U_Name, "
            "Chain_ID, Chain_Name, Fk_zt, Consumption_ZT, xj, czk, xyk, djq, wx, zfb, Member_Money) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {memberId, when, money(t.ys * sign), money(t.ss * sign), money(t.yh * sign), billNumber, note, remark,
         actor.name, actor.chainId, actor.chainName, kJournalCheckout, kAccountBill, money(t.cash * sign),
         money(t.storedValue * sign), money(t.card * sign), money(t.voucher * sign), money(t.wechat * sign),
         money(t.alipay * sign)});
}

QString billNote(const QString& memberId)
{
    return memberId == kWalkIn ? QStringLiteral("散客消费;") : QStringLiteral("会员消费;");
}

// Takes the uses of one package line from the member's row; refuses what the row cannot give.
qint64 takePackageUses(store::Connection& db, const QString& memberId, const BillLine& line)
{
    store::Statement s(
        db, QStringLiteral("SELECT Package_SYCS FROM Member_Package WHERE id = ? AND Member_ID = ? "
                           "AND S_id = ? AND Package_lx = ?"));
    s.bind(1, line.packageRow);
    s.bind(2, memberId);
    s.bind(3, line.code);
    s.bind(4, qint64(line.kind == kLinePackageProduct ? 1 : 0));
    if (!s.step())
        throw Refusal(QStringLiteral("套餐项目“") + line.name + QStringLiteral("”不属于该会员或已不存在！"));
    const qint64 left = s.integer(0);
    const qint64 uses = qint64(line.count);
    if (uses > left)
        throw Refusal(QStringLiteral("套餐项目“") + line.name + QStringLiteral("”只剩") +
                      QString::number(left) + QStringLiteral("次，不能消费") + QString::number(uses) +
                      QStringLiteral("次！"));
    store::execute(db, QStringLiteral("UPDATE Member_Package SET Package_SYCS = ? WHERE id = ?"),
                   {left - uses, line.packageRow});
    return left - uses;
}

const BillLine* lineOfCommission(const QList<BillLine>& lines, const Commission& c)
{
    const int kind = c.kind == 1 ? kLineService : c.kind == 2 ? kLineProduct : 0;
    for (const BillLine& line : lines) {
        const bool kindFits = kind ? line.kind == kind : line.isPackage();
        if (line.key == c.key && kindFits)
            return &line;
    }
    return nullptr;
}

void saveProspect(store::Connection& db, const Bill& bill, const Actor& actor)
{
    store::execute(
        db,
        QStringLiteral("INSERT INTO Member_Temp (Member_Name, Member_Name_Code, Member_Tel, Member_Add, "
                       "Staff_Name, bz, Member_JoinDate, Chain_ID) VALUES (?, ?, ?, ?, '', ?, ?, ?)"),
        {bill.guestName, GetStrPYIndex(bill.guestName), bill.guestTel, bill.guestAddress, bill.guestNote,
         serverDay(), actor.chainId});
}

// The whole save of a bill, under the write lock; answers the bill number.
QString bookBill(store::Connection& db, const Bill& bill, const QList<Commission>& commissions,
                 const Actor& actor)
{
    const QString now = serverTimestamp();
    const Tender& t = bill.tender;
    const bool hasDebt = t.debt() > Currency();
    std::optional<MemberTotals> member;
    if (bill.isWalkIn()) {
        if (hasDebt)
            throw Refusal(QStringLiteral("散客消费不能挂账！"));
        if (t.storedValue > Currency())
            throw Refusal(QStringLiteral("散客消费不能使用储值卡付款！"));
        for (const BillLine& line : bill.lines)
            if (line.isPackage())
                throw Refusal(QStringLiteral("散客消费不能使用套餐！"));
    } else {
        member = memberTotals(db, bill.memberId);
        if (!member)
            throw Refusal(QStringLiteral("会员“") + bill.memberId + QStringLiteral("”不存在！"));
        if (member->status != 0)
            throw Refusal(QStringLiteral("该会员已被禁用或到期，不能消费！"));
        if (t.storedValue > member->balance)
            throw Refusal(QStringLiteral("卡内金额不足（余额") + member->balance.toString() +
                          QStringLiteral("元），请选择其它付款方式！"));
    }
    if (hasDebt)
        requireRight(actor, kRightDebt, QStringLiteral("本操作员无权欠款！"));

    const QString number = nextBillNumber(db, actor.chainId);
    store::execute(
        db,
        QStringLiteral(
            "INSERT INTO Member_Account (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, NR, U_Name, "
            "Chain_ID, Chain_Name, xj, czk, xyk, djq, wx, zfb, Consumption_ZT, Consumption_Integral, "
            "Temp_M_Name, Temp_M_Tel, Temp_M_Add, hkzt, Member_Money) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
        {bill.memberId,
         now,
         money(t.ys),
         money(t.ss),
         money(t.yh),
         number,
         billNote(bill.memberId),
         bill.remark,
         actor.name,
         actor.chainId,
         actor.chainName,
         money(t.cash),
         money(t.storedValue),
         money(t.card),
         money(t.voucher),
         money(t.wechat),
         money(t.alipay),
         kAccountBill,
         bill.isWalkIn() ? 0 : bill.points,
         bill.guestName.left(20),
         bill.guestTel,
         bill.guestAddress});
    writeJournal(db, bill.memberId, number, t, 1, billNote(bill.memberId), bill.remark, actor, now);

    const bool mayGoBelowZero = zeroStockSalesAllowed(db);
    for (const BillLine& line : bill.lines) {
        qint64 left = 0;
        if (line.isPackage())
            left = takePackageUses(db, bill.memberId, line);
        store::execute(
            db,
            QStringLiteral("INSERT INTO Member_Consumption (Consumption_id, Member_ID, T_ID, T_Name, dj, "
                           "sl, tcyg, zt, Date_Time, Chain_ID, Chain_Name, u_name, SYCS, Package_ID) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, bill.memberId, line.code, line.name, money(line.price), line.count, line.staff,
             line.kind, now, actor.chainId, actor.chainName, actor.name, left, line.packageRow});
        if (line.kind == kLineProduct || line.kind == kLinePackageProduct) {
            if (!store::queryValue(db, QStringLiteral("SELECT 1 FROM Product WHERE P_ID = ?"), {line.code})
                     .isValid())
                throw Refusal(QStringLiteral("产品“") + line.code + QStringLiteral("”不存在！"));
            // A package product was paid with the package: its stock moves at amount 0.
            const Currency price = line.kind == kLineProduct ? line.price : Currency();
            moveStock(db, {line.code, actor.chainId, actor.chainName, -line.count, price}, kStockSale, number,
                      actor.name, now, mayGoBelowZero);
        }
    }

    for (const Commission& c : commissions) {
        const BillLine* line = lineOfCommission(bill.lines, c);
        if (!line)
            throw Refusal(QStringLiteral("员工“") + c.staff +
                          QStringLiteral("”的提成找不到对应的消费项目！"));
        store::execute(db,
                       QStringLiteral("INSERT INTO StaffTC (Staff_name, tcje, tcbz, T_ID, T_Name, dj, sl, "
                                      "Member_ID, U_Name, Date_Time, DJ_ID, kind, Chain_ID) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {c.staff, money(c.amount), c.note, line->code, line->name, money(line->price),
                        line->count, bill.memberId, actor.name, now, number, line->kind, actor.chainId});
    }

    if (member) {
        member->balance -= t.storedValue;
        member->ys += t.ys;
        member->ss += t.ss;
        member->yh += t.yh;
        member->spent += t.ys - t.yh;
        member->points += bill.points;
        writeMemberTotals(db, bill.memberId, *member);
        if (bill.points != 0)
            logPoints(db, bill.memberId, bill.points, 0, member->points, actor.name, now,
                      QStringLiteral("会员消费;") + number);
        store::execute(db, QStringLiteral("DELETE FROM TempSave_Consumption WHERE Member_ID = ?"),
                       {bill.memberId});
    } else if (!bill.guestName.isEmpty()) {
        saveProspect(db, bill, actor);
    }
    return number;
}

QCborValue updateSaveConsumption(CallContext& context, CallArgs& args)
{
    Bill bill;
    QList<Commission> commissions;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存消费单失败")},
        [&](DedicatedCall& call) {
            bill = readBill(call);
            commissions = readCommissions(call);
        },
        [&](DedicatedCall& call) {
            store::Connection::ServerScope server(call.db());
            const Actor actor = actorOf(call.db(), call.operatorName());
            args.setText(QStringLiteral("ID"), bookBill(call.db(), bill, commissions, actor));
            return int(ResultCode::Ok);
        });
}

QCborValue updateTempSaveConsumption(CallContext& context, CallArgs& args)
{
    QList<BillLine> lines;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("临时保存失败")},
        [&](DedicatedCall& call) { lines = readAllLines(call); },
        [&](DedicatedCall& call) {
            store::Connection::ServerScope server(call.db());
            store::Connection& db = call.db();
            const QString memberId = args.text(QStringLiteral("Member_ID")).trimmed();
            if (memberId == kWalkIn || memberId.isEmpty())
                throw Refusal(QStringLiteral("散客消费不能临时保存！"));
            if (!memberTotals(db, memberId))
                throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在！"));
            const QString now = serverTimestamp();
            store::execute(db, QStringLiteral("DELETE FROM TempSave_Consumption WHERE Member_ID = ?"),
                           {memberId});
            for (const BillLine& line : lines)
                store::execute(
                    db,
                    QStringLiteral("INSERT INTO TempSave_Consumption (Member_ID, T_ID, T_Name, dj, sl, "
                                   "tcbz, zt, Date_Time, U_Name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {memberId, line.code, line.name, money(line.price), line.count, line.staff, line.kind,
                     now, call.operatorName()});
            return int(ResultCode::Ok);
        });
}

// The bill's row as the save wrote it.
struct SavedBill
{
    qint64 id = 0;
    QString memberId;
    Tender tender;
    qint64 points = 0;
    bool repaid = false;
    QString note;
};

std::optional<SavedBill> savedBill(store::Connection& db, const QString& memberId, const QString& number)
{
    store::Statement s(db, QStringLiteral("SELECT id, Member_ID, YS, SS, YH, xj, czk, xyk, djq, wx, zfb, "
                                          "Consumption_Integral, hkzt, BZ FROM Member_Account "
                                          "WHERE DJ_ID = ? AND Member_ID = ? AND Consumption_ZT = ?"));
    s.bind(1, number);
    s.bind(2, memberId);
    s.bind(3, qint64(kAccountBill));
    if (!s.step())
        return std::nullopt;
    SavedBill b;
    b.id = s.integer(0);
    b.memberId = s.text(1);
    Currency* fields[] = {&b.tender.ys,      &b.tender.ss,          &b.tender.yh,
                          &b.tender.cash,    &b.tender.storedValue, &b.tender.card,
                          &b.tender.voucher, &b.tender.wechat,      &b.tender.alipay};
    for (int i = 0; i < 9; ++i)
        *fields[i] = moneyOf(s.value(2 + i));
    b.points = s.integer(11);
    b.repaid = s.integer(12) != 0;
    b.note = s.text(13);
    return b;
}

// Gives back the package uses of the bill's package lines.
void returnPackageUses(store::Connection& db, const QString& number)
{
    store::Statement s(db, QStringLiteral("SELECT Package_ID, sl, T_Name FROM Member_Consumption "
                                          "WHERE Consumption_id = ? AND zt IN (?, ?) AND Package_ID <> 0"));
    s.bind(1, number);
    s.bind(2, qint64(kLinePackageService));
    s.bind(3, qint64(kLinePackageProduct));
    while (s.step()) {
        if (store::execute(db,
                           QStringLiteral("UPDATE Member_Package SET Package_SYCS = Package_SYCS + ? "
                                          "WHERE id = ?"),
                           {qint64(s.real(1)), s.integer(0)}) == 0)
            throw Refusal(QStringLiteral("套餐项目“") + s.text(2) +
                          QStringLiteral("”已退费或删除，本单不能作废！"));
    }
}

void returnStock(store::Connection& db, const QString& number, const Actor& actor, const QString& now)
{
    QList<StockMove> moves;
    store::Statement s(db, QStringLiteral("SELECT p_id, Chain_ID, Chain_Name, sl, dj FROM StockChange "
                                          "WHERE DW_ID = ? AND zt = ? ORDER BY id"));
    s.bind(1, number);
    s.bind(2, qint64(kStockSale));
    while (s.step())
        moves.append({s.text(0), s.text(1), s.text(2), -s.real(3), moneyOf(s.value(4))});
    for (const StockMove& m : moves)
        moveStock(db, m, kStockSaleReturn, number, actor.name, now, true);
}

QCborValue deleteConsumption(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("作废消费单失败")}, [&](DedicatedCall& call) {
            store::Connection::ServerScope server(call.db());
            store::Connection& db = call.db();
            const Actor actor = actorOf(db, call.operatorName());
            requireRight(actor, kRightVoid, QStringLiteral("您没有权限操作该功能！"));
            const QString memberId = args.text(QStringLiteral("Member_ID")).trimmed();
            const QString number = args.text(QStringLiteral("dj_id")).trimmed();
            const std::optional<SavedBill> bill = savedBill(db, memberId, number);
            if (!bill)
                throw Refusal(QStringLiteral("单据“") + number + QStringLiteral("”不存在或已作废！"));
            const bool repaid =
                bill->repaid ||
                store::queryValue(db,
                                  QStringLiteral("SELECT 1 FROM Member_Account_FKJL WHERE DJ_ID = ? AND "
                                                 "Fk_zt = ? LIMIT 1"),
                                  {number, kJournalRepayment})
                    .isValid();
            if (repaid)
                throw Refusal(QStringLiteral("本单欠款已有还款，不能作废！"));

            const QString now = serverTimestamp();
            if (memberId != kWalkIn) {
                std::optional<MemberTotals> member = memberTotals(db, memberId);
                if (!member)
                    throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在！"));
                // The points the bill stored, whatever the desk shows.
                if (member->points < bill->points)
                    throw Refusal(QStringLiteral("本单积分已被使用（会员现有积分") +
                                  QString::number(member->points) + QStringLiteral("），不能作废！"));
                const Tender& t = bill->tender;
                member->balance += t.storedValue;
                member->ys -= t.ys;
                member->ss -= t.ss;
                member->yh -= t.yh;
                member->spent -= t.ys - t.yh;
                member->points -= bill->points;
                writeMemberTotals(db, memberId, *member);
                if (bill->points != 0)
                    logPoints(db, memberId, 0, bill->points, member->points, actor.name, now,
                              QStringLiteral("作废单据;") + number);
                returnPackageUses(db, number);
            }
            returnStock(db, number, actor, now);
            store::execute(db, QStringLiteral("DELETE FROM StaffTC WHERE DJ_ID = ?"), {number});
            store::execute(db, QStringLiteral("DELETE FROM Member_Consumption WHERE Consumption_id = ?"),
                           {number});
            store::execute(db, QStringLiteral("DELETE FROM Member_Account WHERE id = ?"), {bill->id});
            // Dated now and booked to the voiding operator, so that his shift gives the money back.
            writeJournal(db, memberId, number, bill->tender, -1, QStringLiteral("作废;") + bill->note,
                         QString(), actor, now);
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerConsumptionMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Save_Consumption, updateSaveConsumption);
    d.handle(MethodId::Update_TempSave_Consumption, updateTempSaveConsumption);
    d.handle(MethodId::Delete_Consumption, deleteConsumption);
}

} // namespace zd::server
