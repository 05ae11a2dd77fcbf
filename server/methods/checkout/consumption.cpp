/*
 * Saves, suspends and voids checkout bills. A save reads the desk's packets into a Bill and its
 * Commission rows, then bookBill checks the payer and writes account, journal, lines, stock,
 * commissions and points under the write lock. A suspend keeps just the lines of a member's
 * unfinished bill, until his next suspend or saved bill removes them. A void finds the bill by
 * member and number, refuses it once its debt has a repayment, gives back points, package uses and
 * stock, and only then deletes the bill's rows and books a journal entry against it.
 */
#include "common/PYIndexUnit.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/checkout/CheckoutMethods.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Commission.h"
#include "server/methods/ledger/Journal.h"
#include "server/methods/ledger/Money.h"
#include "server/methods/ledger/Numbers.h"
#include "server/methods/ledger/Packages.h"
#include "server/methods/ledger/Points.h"
#include "server/methods/ledger/Stock.h"
#include "server/methods/ledger/Tender.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QList>
#include <optional>

namespace zd::server {

namespace {

// These numbers are stored in the zt column of Member_Consumption and TempSave_Consumption, are
// used by the void to find package lines, and are cast to CommissionKind. Renumbering them would
// misread rows already saved.
constexpr int kLineService = 1;
constexpr int kLineProduct = 2;
constexpr int kLinePackageService = 3;
constexpr int kLinePackageProduct = 4;

// Rights of the M_Consume string that the server checks again.
constexpr int kRightDebt = 7;
constexpr int kRightVoid = 9;

// V_Ygtc.tclx of a commission given as a percentage.
constexpr int kPercentage = 1;

// One line as the bill tables keep it.
struct BillLine
{
    int kind = 0; // kLineService .. kLinePackageProduct
    // The ID the desk gave the row in its packet. Commissions refer to it, and it is unique at
    // most within one packet, so a lookup needs the kind as well.
    qint64 key = 0;
    QString code;
    QString name;
    Currency price;
    // A product line's list price, which its stock movement keeps with the member factor.
    Currency listPrice;
    // Product and service lines may carry fractions; package uses are read as whole numbers.
    double count = 0;
    QString staff;
    // Stays 0 for lines that use no package. It is saved as Package_ID, from which a void knows
    // where to return the uses.
    qint64 packageRow = 0;
    // A package line: the unit price the member's package row holds.
    Currency packagePrice;

    // By kind, never by the row id: a consumed row that names no package is refused, not free.
    bool isPackage() const { return kind == kLinePackageService || kind == kLinePackageProduct; }
};

// A bill as the desk sent it, filled before the write lock is taken and not changed afterwards.
// The guest fields matter for a walk-in, whose name decides whether he is also kept as a prospect.
struct Bill
{
    QString memberId;
    Tender tender;
    QString remark;
    qint64 points = 0;
    QString guestName, guestTel, guestAddress, guestNote;
    QList<BillLine> lines;
    bool isWalkIn() const { return memberId == kWalkInMember; }
};

// The caller makes the comparison itself, so one function serves money, counts and points alike.
// Zero passes.
void refuseNegative(bool negative, const QString& what)
{
    if (negative)
        throw Refusal(what + QStringLiteral("不能为负数！"));
}

// The service and product lines of V_Fw or V_Cp.
void readLines(const PacketReader& p, int kind, const char* nameField, const char* listField,
               QList<BillLine>& out)
{
    const QString what = kind == kLineService ? QStringLiteral("服务项目") : QStringLiteral("产品");
    for (int row = 0; row < p.rowCount(); ++row) {
        BillLine line;
        line.kind = kind;
        line.key = p.integer(row, "ID");
        line.code = p.text(row, "T_ID", 20, what + QStringLiteral("编号")).trimmed();
        line.name = p.text(row, nameField, kind == kLineService ? 100 : 50, what + QStringLiteral("名称"));
        line.price = p.currency(row, "dj");
        // A packet without the list price column counts as sold at list price, which gives the
        // stock movement a factor of 1 whenever the price is above zero.
        line.listPrice = p.hasField(listField) ? p.currency(row, listField) : line.price;
        line.count = p.number(row, "sl");
        line.staff = p.text(row, "tcbz", 200, QStringLiteral("服务员工"));
        if (line.code.isEmpty())
            throw Refusal(what + QStringLiteral("编号不能为空！"));
        // Free items at price 0 are allowed. The item's name goes into the message, so that the
        // desk can tell which row is meant.
        refuseNegative(line.price < Currency(),
                       what + QStringLiteral("“") + line.name + QStringLiteral("”的单价"));
        // A negative count must not get through: saleOf turns the sign round, so a count of -2
        // would add 2 to the stock as a sale.
        refuseNegative(line.count < 0, what + QStringLiteral("“") + line.name + QStringLiteral("”的数量"));
        out.append(line);
    }
}

// The ticked rows of V_Tc with uses; the others are the member's unused package items.
void readPackageUses(const PacketReader& p, QList<BillLine>& out)
{
    for (int row = 0; row < p.rowCount(); ++row) {
        // A tick whose count dialog was cancelled stays at 0 uses: it uses nothing and books nothing.
        if (!p.boolean(row, "xzzt") || p.integer(row, "Package_XFCS") == 0)
            continue;
        BillLine line;
        // Package_LX 1 marks a product, and any other value is taken as a service. The choice
        // decides whether bookBill moves stock for the line.
        line.kind = p.integer(row, "Package_LX") == 1 ? kLinePackageProduct : kLinePackageService;
        line.key = p.integer(row, "ID");
        // For a package line the desk's ID is also the id of the member's package row, so key and
        // packageRow hold the same number: the first ties commissions to the line, the second
        // takes the uses.
        line.packageRow = line.key;
        line.code = p.text(row, "S_ID", 20, QStringLiteral("套餐项目编号")).trimmed();
        line.name = p.text(row, "S_Name", 100, QStringLiteral("套餐项目名称"));
        line.price = p.currency(row, "Package_DJ");
        line.count = p.integer(row, "Package_XFCS");
        line.staff = p.text(row, "ygtc", 200, QStringLiteral("服务员工"));
        out.append(line);
    }
}

// Shared by save and suspend, so both accept the same lines. Services come first, then products,
// then packages, and bookBill books them in that order.
QList<BillLine> readAllLines(const DedicatedCall& call)
{
    QList<BillLine> lines;
    readLines(call.packet("V_Fw", QStringLiteral("服务消费")), kLineService, "S_Name", "S_Price", lines);
    readLines(call.packet("V_Cp", QStringLiteral("产品消费")), kLineProduct, "P_Name", "P_S_Price", lines);
    readPackageUses(call.packet("V_Tc", QStringLiteral("套餐消费")), lines);
    return lines;
}

// Works on the packets alone and never asks the database, which lets it run before the write lock
// is taken. Whether the member exists and can pay is left to checkPayer, which must see the rows
// as they stand under the lock.
Bill readBill(const DedicatedCall& call)
{
    const PacketReader head = call.packet("V_Dj", QStringLiteral("单据"));
    head.requireRows(1);
    Bill bill;
    bill.memberId = head.text(0, "Member_ID").trimmed();
    head.requireFields({"CZK", "Wx", "Zfb"});
    bill.tender = readTender(head);
    bill.remark = head.text(0, "NR", 100, QStringLiteral("消费备注"));
    bill.points = head.integer(0, "Consumption_Integral");
    // Points are added to the member as sent, so a negative number would take points away from him
    // for buying.
    refuseNegative(bill.points < 0, QStringLiteral("本单消费积分"));
    // The walk-in's name is cut to its 20 characters, as his account row always had it.
    bill.guestName = head.text(0, "Temp_M_Name").trimmed().left(20);
    bill.guestTel = head.text(0, "Temp_M_Tel", 50, QStringLiteral("散客电话")).trimmed();
    bill.guestAddress = head.text(0, "Temp_M_Add", 100, QStringLiteral("散客地址")).trimmed();
    bill.guestNote = head.text(0, "Temp_M_Bz", 100, QStringLiteral("散客备注")).trimmed();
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
    // tclx: 1 a percentage of the line's unit price (the rate in tcbl), 2 a fixed amount.
    int type = 2;
    double rate = 0;
};

// The braces fill Commission by position, so the order here must follow the order of its fields.
// Without tclx a row counts as a fixed amount, and without tcbl its rate is 0.
QList<Commission> readCommissions(const DedicatedCall& call)
{
    const PacketReader p = call.packet("V_Ygtc", QStringLiteral("员工提成"));
    QList<Commission> out;
    for (int row = 0; row < p.rowCount(); ++row)
        out.append(Commission{p.integer(row, "ID"), p.text(row, "Staff_name", 50, QStringLiteral("提成员工")),
                              p.currency(row, "tcje"), p.text(row, "bz", 300, QStringLiteral("提成说明")),
                              p.text(row, "T_id", 20, QStringLiteral("提成项目编号")), p.integer(row, "zt"),
                              p.hasField("tclx") ? p.integer(row, "tclx") : 2,
                              p.hasField("tcbl") ? p.number(row, "tcbl") : 0.0});
    return out;
}

QString billNote(const QString& memberId)
{
    return memberId == kWalkInMember ? QStringLiteral("散客消费;") : QStringLiteral("会员消费;");
}

// Finds the line a commission belongs to, or null when there is none. Key and kind must both fit,
// because the IDs come from different packets: a service and a package row may both have ID 12.
// The pointer leads into `lines`, so the list must not change while it is in use.
const BillLine* lineOfCommission(const QList<BillLine>& lines, const Commission& c)
{
    // Kind 1 asks for a service and 2 for a product. Any other value becomes 0, which accepts a
    // package line of either sort, so a commission with kind 3 also fits a package product.
    const int kind = c.kind == 1 ? kLineService : c.kind == 2 ? kLineProduct : 0;
    for (const BillLine& line : lines) {
        const bool kindFits = kind ? line.kind == kind : line.isPackage();
        if (line.key == c.key && kindFits)
            return &line;
    }
    return nullptr;
}

// Keeps a walk-in who gave his name as a prospective member, with the name's index from
// GetStrPYIndex beside it and the branch of the acting operator. Staff_Name is left empty.
void saveProspect(store::Connection& db, const Bill& bill, const Actor& actor, const QString& day)
{
    store::execute(
        db,
        QStringLiteral("INSERT INTO Member_Temp (Member_Name, Member_Name_Code, Member_Tel, Member_Add, "
                       "Staff_Name, bz, Member_JoinDate, Chain_ID) VALUES (?, ?, ?, ?, '', ?, ?, ?)"),
        {bill.guestName, GetStrPYIndex(bill.guestName), bill.guestTel, bill.guestAddress, bill.guestNote, day,
         actor.chainId});
}

// Who may pay how: a walk-in pays now and without a package or the card; a member must be usable
// and hold the stored value he pays with.
void checkPayer(store::Connection& db, const Bill& bill)
{
    // Runs before anything is written. The walk-in branch returns early because the rules after it
    // need a member row with status and balance.
    const Tender& t = bill.tender;
    if (bill.isWalkIn()) {
        if (t.debt() > Currency())
            throw Refusal(QStringLiteral("散客消费不能挂账！"));
        if (t.czk > Currency())
            throw Refusal(QStringLiteral("散客消费不能使用储值卡付款！"));
        for (const BillLine& line : bill.lines)
            if (line.isPackage())
                throw Refusal(QStringLiteral("散客消费不能使用套餐！"));
        return;
    }
    const std::optional<MemberState> member = findMember(db, bill.memberId);
    if (!member)
        throw Refusal(QStringLiteral("会员“") + bill.memberId + QStringLiteral("”不存在！"));
    if (member->status != 0)
        throw Refusal(QStringLiteral("该会员已被禁用或到期，不能消费！"));
    // Paying the whole balance is allowed: with 50 on the card a payment of 50 passes and 50.01 is
    // refused.
    if (t.czk > member->balance)
        throw Refusal(QStringLiteral("卡内金额不足（余额") + member->balance.toString() +
                      QStringLiteral("元），请选择其它付款方式！"));
}

// The stock movement of a product line: a sale at the list price with the member factor; a
// package product was paid with the package and moves at amount 0.
StockMove saleOf(const BillLine& line, const Actor& actor, const QString& number)
{
    StockMove m;
    m.productId = line.code;
    m.chainId = actor.chainId;
    m.chainName = actor.chainName;
    m.kind = StockKind::Sale;
    // Goods leaving the stock count as negative: a line of 3 moves -3.
    m.quantity = -line.count;
    // Together with the kind Sale this number is how returnStock finds the movement again when the
    // bill is voided.
    m.billNumber = number;
    if (line.kind == kLineProduct) {
        // The factor is what the customer paid divided by the list price: list 100 and price 80
        // give price 100 with factor 0.8. With a list price of 0 the division has no meaning, so
        // the paid price itself is kept with factor 1.
        const bool listed = line.listPrice > Currency();
        m.price = listed ? line.listPrice : line.price;
        m.factor = listed ? line.price.toDouble() / line.listPrice.toDouble() : 1.0;
    }
    return m;
}

// The whole save of a bill, under the write lock; answers the bill number.
QString bookBill(store::Connection& db, const Bill& bill, const QList<Commission>& commissions,
                 const Actor& actor)
{
    // The clock is read once, so that the bill number, the timestamps of the rows and the
    // prospect's date all belong to the same moment, even around midnight.
    const QDateTime at = serverNow();
    const QString now = timestampOf(at);
    const Tender& t = bill.tender;
    checkPayer(db, bill);
    // The right is asked for only when something stays unpaid; a fully paid bill needs no
    // permission for debts.
    if (t.debt() > Currency())
        actor.require(RightGroup::M_Consume, kRightDebt, QStringLiteral("本操作员无权欠款！"));
    checkBillTender(t);

    const QString number = nextNumber(db, NumberKind::Bill, actor.chainId, at);
    // One posting feeds both the account row and the journal, so the two cannot differ in amounts
    // or notes. The `false` is the flag that a void sets to `true`.
    const Posting posting{bill.memberId,           number,     JournalKind::Checkout, false, t, Currency(),
                          billNote(bill.memberId), bill.remark};
    // A walk-in has no points to collect, so his row stores 0 whatever the desk sent. A later void
    // relies on the stored points, not on the desk's.
    writeAccount(db, actor, posting, now,
                 {bill.isWalkIn() ? 0 : bill.points, bill.guestName, bill.guestTel, bill.guestAddress});
    postJournal(db, actor, posting, now);

    // A copy, because the loop fills in packagePrice and the bill itself is const. The commissions
    // further down must use this list, not bill.lines, where that price is still unset.
    QList<BillLine> lines = bill.lines;
    for (BillLine& line : lines) {
        // Saved as SYCS: the uses left in the package after this line, or 0 for a line without a
        // package.
        qint64 left = 0;
        if (line.isPackage()) {
            // Taken one line after another, so two lines on the same package row each see what the
            // one before has left. The cast loses nothing, since package counts were read as
            // integers.
            const PackageRowState row =
                takePackageUses(db, {line.packageRow, bill.memberId, line.code,
                                     line.kind == kLinePackageProduct, qint64(line.count), line.name});
            left = row.left;
            // The unit price comes from the member's own row, while line.price stays what the desk
            // sent. Percentage commissions are reckoned from the former.
            line.packagePrice = row.unitPrice;
        }
        store::execute(
            db,
            QStringLiteral("INSERT INTO Member_Consumption (Consumption_id, Member_ID, T_ID, T_Name, dj, "
                           "sl, tcyg, zt, Date_Time, Chain_ID, Chain_Name, u_name, SYCS, Package_ID) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, bill.memberId, line.code, line.name, storedMoney(line.price), line.count, line.staff,
             line.kind, now, actor.chainId, actor.chainName, actor.name, left, line.packageRow});
        // Package products leave the shelf just like sold ones, so both kinds move stock; services
        // do not.
        if (line.kind == kLineProduct || line.kind == kLinePackageProduct) {
            if (!store::queryValue(db, QStringLiteral("SELECT 1 FROM Product WHERE P_ID = ?"), {line.code})
                     .isValid())
                throw Refusal(QStringLiteral("产品“") + line.code + QStringLiteral("”不存在！"));
            moveStock(db, actor, saleOf(line, actor, number), now);
        }
    }

    // Must follow the loop over the lines, which sets the package prices that percentages need.
    for (const Commission& c : commissions) {
        const BillLine* line = lineOfCommission(lines, c);
        if (!line)
            throw Refusal(QStringLiteral("员工“") + c.staff +
                          QStringLiteral("”的提成找不到对应的消费项目！"));
        // The desk sends a percentage on package uses with the rate alone.
        const Currency amount = line->isPackage() && c.type == kPercentage
                                    ? percentageCommission(c.rate, line->packagePrice, line->count)
                                    : c.amount;
        // The cast needs the line kinds and CommissionKind to share their numbers. Code, name,
        // price and count are taken from the line, so the commission row agrees with the bill even
        // if the desk's commission row says otherwise.
        writeCommission(db, actor,
                        {c.staff, amount, c.note, line->code, line->name, line->price, line->count,
                         bill.memberId, number, CommissionKind(line->kind)},
                        now);
    }

    // The finished bill replaces what the member had suspended, so those lines go in the same save
    // and cannot be booked a second time from there. A walk-in has neither points nor suspended
    // lines; he is kept as a prospect if he gave a name.
    if (!bill.isWalkIn()) {
        addPoints(db, actor, bill.memberId, bill.points, QStringLiteral("会员消费;") + number, now);
        store::execute(db, QStringLiteral("DELETE FROM TempSave_Consumption WHERE Member_ID = ?"),
                       {bill.memberId});
    } else if (!bill.guestName.isEmpty()) {
        saveProspect(db, bill, actor, at.date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    return number;
}

// Bill and commissions are declared outside the two steps because the first fills them and the
// second, under the write lock, books them. The new bill number goes back to the desk in the
// argument ID.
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
            const Actor actor = actorOf(call);
            args.setText(QStringLiteral("ID"), bookBill(call.db(), bill, commissions, actor));
            return int(ResultCode::Ok);
        });
}

// Keeps the lines of a bill that is not finished. Nothing is booked: stock, points and package
// uses stay as they are, and tender and commissions are not read at all.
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
            // Suspended lines are kept under the member's id alone, so those of different walk-ins
            // could not be told apart.
            if (memberId == kWalkInMember || memberId.isEmpty())
                throw Refusal(QStringLiteral("散客消费不能临时保存！"));
            if (!findMember(db, memberId))
                throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在！"));
            const QString now = serverTimestamp();
            // A member has one suspended bill at a time: the new lines replace the former ones
            // instead of joining them. Saving with no lines therefore just clears what was there.
            store::execute(db, QStringLiteral("DELETE FROM TempSave_Consumption WHERE Member_ID = ?"),
                           {memberId});
            for (const BillLine& line : lines)
                store::execute(
                    db,
                    QStringLiteral("INSERT INTO TempSave_Consumption (Member_ID, T_ID, T_Name, dj, sl, "
                                   "tcbz, zt, Date_Time, U_Name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {memberId, line.code, line.name, storedMoney(line.price), line.count, line.staff,
                     line.kind, now, call.operatorName()});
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

// Looks for the bill under both number and member, and only among records of kind Bill. Nothing
// comes back for an unknown number, a number of another member, or a bill already voided, whose
// row is gone.
std::optional<SavedBill> savedBill(store::Connection& db, const QString& memberId, const QString& number)
{
    store::Statement s(db, QStringLiteral("SELECT id, Member_ID, YS, SS, YH, xj, czk, xyk, djq, wx, zfb, "
                                          "Consumption_Integral, hkzt, BZ FROM Member_Account "
                                          "WHERE DJ_ID = ? AND Member_ID = ? AND Consumption_ZT = ?"));
    s.bind(1, number);
    s.bind(2, memberId);
    s.bind(3, qint64(RecordKind::Bill));
    if (!s.step())
        return std::nullopt;
    SavedBill b;
    b.id = s.integer(0);
    b.memberId = s.text(1);
    Tender& t = b.tender;
    // The order must match columns 2 to 10 of the SELECT, from YS to zfb. A column added or moved
    // there shifts the amounts into the wrong fields without an error, along with the fixed
    // positions 11 to 13 below.
    Currency* fields[] = {&t.ys, &t.ss, &t.yh, &t.xj, &t.czk, &t.xyk, &t.djq, &t.wx, &t.zfb};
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
    // Reads the saved lines, so it has to run before the void deletes them.
    store::Statement s(db, QStringLiteral("SELECT Package_ID, sl, T_Name FROM Member_Consumption "
                                          "WHERE Consumption_id = ? AND zt IN (?, ?) AND Package_ID <> 0"));
    s.bind(1, number);
    s.bind(2, qint64(kLinePackageService));
    s.bind(3, qint64(kLinePackageProduct));
    while (s.step())
        givePackageUsesBack(db, s.integer(0), qint64(s.real(1)), s.text(2));
}

// Each sale row of the bill taken back by a sale return of the same price, factor and cost.
void returnStock(store::Connection& db, const QString& number, const Actor& actor, const QString& now)
{
    // The sale rows are read to the end before the first return is booked, so that rows moveStock
    // writes cannot turn up in a query still running.
    QList<StockMove> moves;
    store::Statement s(db,
                       QStringLiteral("SELECT p_id, Chain_ID, Chain_Name, sl, dj, dzl, cb FROM StockChange "
                                      "WHERE Bill_ID = ? AND zt = ? ORDER BY id"));
    s.bind(1, number);
    s.bind(2, qint64(StockKind::Sale));
    while (s.step()) {
        StockMove m;
        m.productId = s.text(0);
        // The branch comes from the sale row, not from the voiding operator: goods go back to
        // where they were sold.
        m.chainId = s.text(1);
        m.chainName = s.text(2);
        m.kind = StockKind::SaleReturn;
        // A sale of 2 was booked as -2, so turning the sign gives +2 back to the stock.
        m.quantity = -s.real(3);
        m.price = moneyOf(s.value(4));
        m.factor = s.real(5);
        m.cost = moneyOf(s.value(6));
        m.billNumber = number;
        moves.append(m);
    }
    for (const StockMove& m : moves)
        moveStock(db, actor, m, now);
}

// Everything that can refuse the void comes before the first change: the right, the bill's
// existence, repayments and, for a member, his points. Points, package uses and stock are then
// given back while the bill's lines can still be read.
QCborValue deleteConsumption(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("作废消费单失败")}, [&](DedicatedCall& call) {
            store::Connection::ServerScope server(call.db());
            store::Connection& db = call.db();
            const Actor actor = actorOf(call);
            actor.require(RightGroup::M_Consume, kRightVoid);
            const QString memberId = args.text(QStringLiteral("Member_ID")).trimmed();
            const QString number = args.text(QStringLiteral("dj_id")).trimmed();
            const std::optional<SavedBill> bill = savedBill(db, memberId, number);
            if (!bill)
                throw Refusal(QStringLiteral("单据“") + number + QStringLiteral("”不存在或已作废！"));
            // A repayment may show in three places, and one is enough: the flag on the bill's row,
            // a repayment in the journal under the bill's number, or an entry in srv_repaid_bill
            // for the row's id. Voiding such a bill would leave a repayment for a debt that no
            // longer exists.
            const bool repaid =
                bill->repaid ||
                store::queryValue(db,
                                  QStringLiteral("SELECT 1 FROM Member_Account_FKJL WHERE DJ_ID = ? AND "
                                                 "Fk_zt = ? LIMIT 1"),
                                  {number, int(JournalKind::Repayment)})
                    .isValid() ||
                store::queryValue(
                    db, QStringLiteral("SELECT 1 FROM srv_repaid_bill WHERE Account_ID = ? LIMIT 1"),
                    {bill->id})
                    .isValid();
            if (repaid)
                throw Refusal(QStringLiteral("本单欠款已有还款，不能作废！"));

            const QString now = serverTimestamp();
            // A walk-in skips this part: checkPayer refuses him packages, and his bill stores 0
            // points.
            if (memberId != kWalkInMember) {
                const std::optional<MemberState> member = findMember(db, memberId);
                if (!member)
                    throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在！"));
                // The points the bill stored, whatever the desk shows.
                if (member->points < bill->points)
                    throw Refusal(QStringLiteral("本单积分已被使用（会员现有积分") +
                                  QString::number(member->points) + QStringLiteral("），不能作废！"));
                addPoints(db, actor, memberId, -bill->points, QStringLiteral("作废单据;") + number, now);
                returnPackageUses(db, number);
            }
            // The original sale movements stay, and the returns stand beside them, so the stock
            // history shows both.
            returnStock(db, number, actor, now);
            store::execute(db, QStringLiteral("DELETE FROM StaffTC WHERE DJ_ID = ?"), {number});
            store::execute(db, QStringLiteral("DELETE FROM Member_Consumption WHERE Consumption_id = ?"),
                           {number});
            // With this row gone savedBill finds nothing, which is what stops a second void. The
            // journal entry below still works, as it uses the copy in `bill`.
            store::execute(db, QStringLiteral("DELETE FROM Member_Account WHERE id = ?"), {bill->id});
            // Dated now and booked to the voiding operator, so that his shift gives the money back.
            postJournal(db, actor,
                        {memberId, number, JournalKind::Checkout, true, bill->tender, Currency(),
                         QStringLiteral("作废;") + bill->note, QString()},
                        now);
            return int(ResultCode::Ok);
        });
}

} // namespace

// The handlers sit in the unnamed namespace, so they can be reached from other files only through
// the dispatcher set up here.
void registerConsumptionMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Save_Consumption, updateSaveConsumption);
    d.handle(MethodId::Update_TempSave_Consumption, updateTempSaveConsumption);
    d.handle(MethodId::Delete_Consumption, deleteConsumption);
}

} // namespace zd::server
