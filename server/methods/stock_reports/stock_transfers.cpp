/*
 * Moves stock between branches in two steps and corrects it after a count. A transfer is first
 * stored in Stock_Exchange with zt 0; the audit sets zt to 1 and books an outgoing and an incoming
 * move through moveStock. The stocktake turns each counted quantity into a difference and books
 * that. Storing and stocktake parse their packet in a first callback, into a list the second works
 * through, while the audit takes just a record id from the arguments.
 */
#include "common/ResultCodes.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Money.h"
#include "server/methods/ledger/Stock.h"
#include "server/methods/stock_reports/StockReportsMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QList>

namespace zd::server {

namespace {

// One right covers both storing a transfer and auditing it; what sets the two apart is the audit's
// check of the receiving branch.
constexpr int kRightTransfer = 5;

// One product on its way from one branch to another. After readTransfer the quantity is above 0,
// but the ids are merely trimmed; they are checked when the line is stored.
struct TransferLine
{
    QString productId;
    QString shippingId;
    QString receivingId;
    double quantity = 0;
};

QList<TransferLine> readTransfer(DedicatedCall& call)
{
    const PacketReader lines = call.packet("v0", QStringLiteral("调拔明细"));
    lines.requireFields({"P_ID", "SL", "Chain_ID_C", "Chain_ID_R"});
    if (lines.rowCount() == 0)
        throw Refusal(QStringLiteral("请选择要调出的产品信息！"));
    QList<TransferLine> result;
    for (int row = 0; row < lines.rowCount(); ++row) {
        TransferLine line;
        line.productId = lines.text(row, "P_ID").trimmed();
        line.shippingId = lines.text(row, "Chain_ID_C").trimmed();
        line.receivingId = lines.text(row, "Chain_ID_R").trimmed();
        line.quantity = lines.number(row, "SL");
        // The audit negates this quantity for the shipping branch and adds it to the receiving
        // one, so a negative figure would turn the transfer round.
        if (line.quantity <= 0)
            throw Refusal(QStringLiteral("产品“") + line.productId +
                          QStringLiteral("”的调出数量必须大于0！"));
        result.append(line);
    }
    return result;
}

// Gives the name and proves that the branch exists in one query, since an id without a Chain row
// ends in a Refusal.
QString branchName(store::Connection& db, const QString& id)
{
    const QVariant name =
        store::queryValue(db, QStringLiteral("SELECT Chain_Name FROM Chain WHERE Chain_ID = ?"), {id});
    if (!name.isValid())
        throw Refusal(QStringLiteral("分店“") + id + QStringLiteral("”不存在！"));
    return name.toString();
}

// Stores the lines as unaudited records: no stock moves until the receiving branch audits.
QCborValue updateStockExchange(CallContext& context, CallArgs& args)
{
    QList<TransferLine> lines;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存调拔失败")},
        [&](DedicatedCall& call) { lines = readTransfer(call); },
        [&](DedicatedCall& call) {
            store::Connection::ServerScope server(call.db());
            store::Connection& db = call.db();
            const Actor actor = actorOf(call);
            actor.require(RightGroup::Stock, kRightTransfer);
            const QString now = serverTimestamp();
            for (const TransferLine& line : lines) {
                if (!store::queryValue(db, QStringLiteral("SELECT 1 FROM Product WHERE P_ID = ?"),
                                       {line.productId})
                         .isValid())
                    throw Refusal(QStringLiteral("产品“") + line.productId + QStringLiteral("”不存在！"));
                const StockBranch shipping = stockBranchOf(db, actor, line.shippingId);
                if (line.receivingId.isEmpty())
                    throw Refusal(QStringLiteral("请选择调入分店！"));
                const QString receivingName = branchName(db, line.receivingId);
                // Compared with the resolved shipping id, because that is the one stored, not the
                // text the line arrived with.
                if (line.receivingId == shipping.id)
                    throw Refusal(QStringLiteral("请选择出货分店与调入分店不能相同！"));
                // Both names are stored beside the ids, so the audit can book its moves without
                // looking the branches up again. The zt of 0 is what the audit's UPDATE waits for.
                store::execute(db,
                               QStringLiteral("INSERT INTO Stock_Exchange (p_id, Chain_ID_C, Chain_Name_C, "
                                              "Chain_ID_R, Chain_Name_R, sl, U_Name, zt, rq) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                               {line.productId, shipping.id, shipping.name, line.receivingId, receivingName,
                                line.quantity, actor.name, now});
            }
            return int(ResultCode::Ok);
        });
}

// The audit: one conditional step from unaudited to audited, so that a second audit finds
// nothing to do, then the stock out of the shipping branch and into the receiving one at the
// shipping branch's cost.
QCborValue updateStockExchangeSh(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("审核调拔失败")}, [&](DedicatedCall& call) {
            store::Connection::ServerScope server(call.db());
            store::Connection& db = call.db();
            const Actor actor = actorOf(call);
            actor.require(RightGroup::Stock, kRightTransfer);
            bool ok = false;
            // toLongLong gives 0 for text that is no number, so ok is needed to tell a bad or
            // empty id from a real one.
            const qint64 id = args.text(QStringLiteral("ID")).trimmed().toLongLong(&ok);
            if (!ok)
                throw Refusal(QStringLiteral("调拔记录编号不正确！"));
            store::Statement s(db, QStringLiteral("SELECT p_id, Chain_ID_C, Chain_Name_C, Chain_ID_R, "
                                                  "Chain_Name_R, sl FROM Stock_Exchange WHERE id = ?"));
            s.bind(1, id);
            if (!s.step())
                throw Refusal(QStringLiteral("该调拔记录已经不存在！"));
            const QString productId = s.text(0);
            const StockBranch shipping{s.text(1), s.text(2)};
            const StockBranch receiving{s.text(3), s.text(4)};
            const double quantity = s.real(5);
            // The columns have been copied into locals by now; the reset ends this read before the
            // same table is updated below.
            s.reset();
            // Checked before zt changes, so an attempt from another branch leaves the record open
            // for the right one. Head office has no exception here.
            if (actor.chainId != receiving.id)
                throw Refusal(QStringLiteral("只有调入分店的操作员才能审核该调拔！"));
            // The number of changed rows decides. The record was found above, so 0 means its zt
            // was no longer 0, and the handler stops before any stock is moved.
            if (store::execute(db, QStringLiteral("UPDATE Stock_Exchange SET zt = 1 WHERE id = ? AND zt = 0"),
                               {id}) == 0)
                throw Refusal(QStringLiteral("该调拔已经审核过了，不能再审核！"));

            // Read once, ahead of both moves, so that they carry the same cost. If the shipping
            // branch has no stock row for the product, the cost is 0.
            const Currency cost = moneyOf(store::queryValue(
                db, QStringLiteral("SELECT P_CBJ FROM Stock WHERE P_ID = ? AND Chain_ID = ?"),
                {productId, shipping.id}, 0));
            const QString now = serverTimestamp();
            // A transfer of 5 books -5 at the shipping branch and then +5 at the receiving one, so
            // the two moves cancel out across the branches.
            StockMove out;
            out.productId = productId;
            out.chainId = shipping.id;
            out.chainName = shipping.name;
            out.kind = StockKind::TransferOut;
            out.quantity = -quantity;
            out.price = cost;
            moveStock(db, actor, out, now);
            // The copy keeps product and cost; the branch, kind and quantity set below are what
            // differs.
            StockMove in = out;
            in.chainId = receiving.id;
            in.chainName = receiving.name;
            in.kind = StockKind::TransferIn;
            in.quantity = quantity;
            moveStock(db, actor, in, now);
            return int(ResultCode::Ok);
        });
}

// One counted product. The stockId picks the Stock row, and the productId serves as a cross-check
// that this row is still the product that was counted.
struct CountLine
{
    qint64 stockId = 0;
    QString productId;
    double counted = 0;
};

QList<CountLine> readCounts(DedicatedCall& call)
{
    const PacketReader lines = call.packet("v0", QStringLiteral("盘点明细"));
    lines.requireFields({"p_id", "pdsl", "id"});
    if (lines.rowCount() == 0)
        throw Refusal(QStringLiteral("没有要修正的盘点信息！"));
    QList<CountLine> result;
    for (int row = 0; row < lines.rowCount(); ++row) {
        CountLine line;
        line.productId = lines.text(row, "p_id").trimmed();
        line.stockId = lines.integer(row, "id");
        line.counted = lines.number(row, "pdsl");
        if (line.counted < 0)
            throw Refusal(QStringLiteral("产品“") + line.productId +
                          QStringLiteral("”的盘点数量不能为负数！"));
        // A second line for the same stock row would be measured against stock the first had
        // already corrected, so counts of 8 and 10 would end at 10 with two ledger rows. Each line
        // is compared with all earlier ones, so the work grows with the square of the line count.
        for (const CountLine& earlier : result)
            if (earlier.stockId == line.stockId)
                throw Refusal(QStringLiteral("产品“") + line.productId + QStringLiteral("”重复盘点！"));
        result.append(line);
    }
    return result;
}

// The stock of the session's branch becomes the counted quantity; the ledger row holds the
// difference from the stock at this moment, so a sale since the count was begun is not lost
// from the ledger.
QCborValue updateStockKcpd(CallContext& context, CallArgs& args)
{
    QList<CountLine> lines;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("修正库存失败")},
        [&](DedicatedCall& call) { lines = readCounts(call); },
        [&](DedicatedCall& call) {
            store::Connection::ServerScope server(call.db());
            store::Connection& db = call.db();
            const Actor actor = actorOf(call);
            const QString now = serverTimestamp();
            for (const CountLine& line : lines) {
                // The branch condition keeps a session to its own stock: the id of another
                // branch's row finds nothing and is refused below.
                store::Statement s(db, QStringLiteral("SELECT P_ID, P_SL, P_CBJ FROM Stock WHERE id = ? AND "
                                                      "Chain_ID = ?"));
                s.bind(1, line.stockId);
                s.bind(2, actor.chainId);
                // Case is ignored when the product ids are compared, and the move then takes the
                // spelling of the Stock row, not that of the packet.
                if (!s.step() || s.text(0).compare(line.productId, Qt::CaseInsensitive) != 0)
                    throw Refusal(QStringLiteral("产品“") + line.productId +
                                  QStringLiteral("”在本店没有库存记录，不能盘点！"));
                StockMove m;
                m.productId = s.text(0);
                m.chainId = actor.chainId;
                m.chainName = actor.chainName;
                m.kind = StockKind::Stocktake;
                // With 10 in stock and 8 counted the move is -2. A count that matches gives 0 and
                // is still passed to moveStock.
                m.quantity = line.counted - s.real(1);
                m.price = moneyOf(s.value(2));
                // Price and quantity have to be taken from the row before this, and the read is
                // ended before moveStock runs.
                s.reset();
                moveStock(db, actor, m, now);
            }
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerStockTransferMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Stock_Exchange, updateStockExchange);
    d.handle(MethodId::Update_Stock_Exchange_Sh, updateStockExchangeSh);
    d.handle(MethodId::Update_Stock_Kcpd, updateStockKcpd);
}

} // namespace zd::server
