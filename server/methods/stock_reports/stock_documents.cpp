/*
 * Books opening stock, purchases and purchase returns, sent as a header packet v0 and a line
 * packet v1. The first callback of updateStock turns both into a StockDocument; the second checks
 * the right that belongs to its kind and books line after line. Each line ends as one StockMove
 * passed to moveStock, its quantity signed according to the kind.
 */
#include "common/ResultCodes.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Stock.h"
#include "server/methods/stock_reports/StockReportsMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QList>

namespace zd::server {

namespace {

// The text opening-stock rows carry in DW_ID instead of a supplier.
const QString kOpeningMark = QStringLiteral("期初建账");

struct StockLine
{
    QString productId;
    QString chainId;
    Currency price;
    double quantity = 0;
};

// The supplier stays empty when the header has no dw_id. Opening stock does not use it, since its
// moves carry kOpeningMark instead.
struct StockDocument
{
    StockKind kind = StockKind::Purchase;
    QString supplier;
    QList<StockLine> lines;
};

StockDocument readDocument(DedicatedCall& call)
{
    StockDocument doc;
    const PacketReader header = call.packet("v0", QStringLiteral("单据"));
    header.requireRows(1);
    header.requireFields({"zt"});
    const int zt = header.integer(0, "zt");
    // Relies on Opening being the lowest and PurchaseReturn the highest number of the document
    // kinds, with Purchase between them. A new StockKind numbered inside this range would pass
    // here and be treated as a return by the default cases of rightOf and bookLine.
    if (zt < int(StockKind::Opening) || zt > int(StockKind::PurchaseReturn))
        throw Refusal(QStringLiteral("不支持的库存单据类型：") + QString::number(zt));
    doc.kind = StockKind(zt);
    if (header.hasField("dw_id"))
        doc.supplier = header.text(0, "dw_id").trimmed();

    const PacketReader lines = call.packet("v1", QStringLiteral("产品明细"));
    lines.requireFields({"p_id", "dj", "sl", "Chain_ID"});
    if (lines.rowCount() == 0)
        throw Refusal(QStringLiteral("请先选择商品后再保存！"));
    if (doc.kind == StockKind::Opening)
        lines.requireRows(1);
    for (int row = 0; row < lines.rowCount(); ++row) {
        StockLine line;
        line.productId = lines.text(row, "p_id").trimmed();
        line.chainId = lines.text(row, "Chain_ID").trimmed();
        line.price = lines.currency(row, "dj");
        line.quantity = lines.number(row, "sl");
        if (line.productId.isEmpty())
            throw Refusal(QStringLiteral("产品编号不能为空！"));
        if (line.price < Currency())
            throw Refusal(QStringLiteral("产品“") + line.productId + QStringLiteral("”的价格不能为负数！"));
        doc.lines.append(line);
    }
    return doc;
}

// The window each kind is booked from is opened under a right of its own.
int rightOf(StockKind kind)
{
    switch (kind) {
    case StockKind::Opening:
        return 2;
    case StockKind::Purchase:
        return 3;
    default:
        return 4;
    }
}

// Books one line, provided its product exists. The sign comes from the kind: a purchase of 5 moves
// +5, a return of 5 moves -5, and opening stock moves whatever is missing to the entered figure.
void bookLine(store::Connection& db, const Actor& actor, const StockDocument& doc, const StockLine& line,
              const QString& now)
{
    if (!store::queryValue(db, QStringLiteral("SELECT 1 FROM Product WHERE P_ID = ?"), {line.productId})
             .isValid())
        throw Refusal(QStringLiteral("产品“") + line.productId + QStringLiteral("”不存在！"));
    const StockBranch branch = stockBranchOf(db, actor, line.chainId);
    StockMove m;
    m.productId = line.productId;
    // The id comes from the resolved branch, not from the line's own text, so the lookup of the
    // held stock and the move itself concern the same branch.
    m.chainId = branch.id;
    m.chainName = branch.name;
    m.kind = doc.kind;
    m.price = line.price;
    switch (doc.kind) {
    case StockKind::Opening: {
        // A new opening stock replaces the earlier one: the row books the difference.
        const double held = store::queryValue(db,
                                              QStringLiteral("SELECT P_SL FROM Stock WHERE P_ID = ? AND "
                                                             "Chain_ID = ?"),
                                              {m.productId, m.chainId}, 0.0)
                                .toDouble();
        // With 12 held and 20 entered the move is +8; with 30 held it is -10. Without a stock row
        // the held quantity counts as 0 and the full entry is booked.
        m.quantity = line.quantity - held;
        m.supplier = kOpeningMark;
        break;
    }
    case StockKind::Purchase:
        m.quantity = line.quantity;
        m.supplier = doc.supplier;
        break;
    default:
        m.quantity = -line.quantity;
        m.supplier = doc.supplier;
        break;
    }
    moveStock(db, actor, m, now);
}

QCborValue updateStock(CallContext& context, CallArgs& args)
{
    // Declared outside the two callbacks because the first fills it and the second reads it.
    StockDocument doc;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存库存单据失败")},
        [&](DedicatedCall& call) { doc = readDocument(call); },
        [&](DedicatedCall& call) {
            store::Connection::ServerScope server(call.db());
            const Actor actor = actorOf(call);
            // The right depends on the kind, so it can only be checked once the document has been
            // read.
            actor.require(RightGroup::Stock, rightOf(doc.kind));
            // Taken once, so that all lines of a document carry the same time.
            const QString now = serverTimestamp();
            for (const StockLine& line : doc.lines)
                bookLine(call.db(), actor, doc, line, now);
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerStockDocumentMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Stock, updateStock);
}

} // namespace zd::server
