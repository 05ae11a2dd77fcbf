/*
 * Applies a stock movement to one product in one branch and logs it. moveStock checks the
 * quantity's sign against the kind, finds or creates the Stock row, works out the new quantity and
 * cost, and writes them to Stock and to a StockChange row. Small helpers sort the kinds by
 * direction and by effect on cost, and stockBranchOf settles which branch an operator acts for. A
 * Refusal can come after a Stock row was created, so the caller's transaction has to cover the
 * whole call.
 */
#include "server/methods/ledger/Stock.h"

#include "server/methods/Refusal.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Money.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

namespace zd::server {

namespace {

// A quantity is a float: a hair below zero from adding fractions is still zero.
constexpr double kEpsilon = 1e-9;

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

// +1 for kinds that only add, -1 for kinds that only take, 0 for either.
int signOf(StockKind kind)
{
    switch (kind) {
    case StockKind::Purchase:
    case StockKind::TransferIn:
    case StockKind::SaleReturn:
        return 1;
    case StockKind::PurchaseReturn:
    case StockKind::TransferOut:
    case StockKind::Sale:
        return -1;
    case StockKind::Opening:
    case StockKind::Stocktake:
        return 0;
    }
    return 0;
}

// These kinds average their price into the cost. Opening sets the cost outright in moveStock, and
// the others leave it as it is.
bool weightsCost(StockKind kind)
{
    return kind == StockKind::Purchase || kind == StockKind::TransferIn;
}

} // namespace

// The name is stored in the StockChange row as ztsm, so a changed text shows only in new rows.
QString stockKindName(StockKind kind)
{
    switch (kind) {
    case StockKind::Opening:
        return QStringLiteral("期初建账");
    case StockKind::Purchase:
        return QStringLiteral("产品进货");
    case StockKind::PurchaseReturn:
        return QStringLiteral("产品退货");
    case StockKind::TransferOut:
        return QStringLiteral("调拔出库");
    case StockKind::TransferIn:
        return QStringLiteral("调拔入库");
    case StockKind::Sale:
        return QStringLiteral("产品销售");
    case StockKind::SaleReturn:
        return QStringLiteral("销售退货");
    case StockKind::Stocktake:
        return QStringLiteral("库存盘点");
    }
    return QString();
}

StockBranch stockBranchOf(store::Connection& db, const Actor& actor, const QString& requestedId)
{
    const QString id = requestedId.trimmed();
    // An operator outside head office gets his own branch whatever he asked for, without a
    // refusal. Head office asking for itself also ends here and needs no lookup.
    if (!actor.isHeadOffice() || id == actor.chainId)
        return {actor.chainId, actor.chainName};
    if (id.isEmpty())
        throw Refusal(QStringLiteral("请选择分店！"));
    store::Connection::ServerScope server(db);
    const QVariant name =
        store::queryValue(db, QStringLiteral("SELECT Chain_Name FROM Chain WHERE Chain_ID = ?"), {id});
    if (!name.isValid())
        throw Refusal(QStringLiteral("分店“") + id + QStringLiteral("”不存在！"));
    return {id, name.toString()};
}

// One setting serves all branches: the query has no branch condition.
bool zeroStockSalesAllowed(store::Connection& db)
{
    store::Connection::ServerScope server(db);
    return store::queryValue(db, QStringLiteral("SELECT Stock FROM Sys_Parameter LIMIT 1"), {}, 1).toInt() !=
           0;
}

double moveStock(store::Connection& db, const Actor& actor, const StockMove& m, const QString& when)
{
    store::Connection::ServerScope server(db);
    const int sign = signOf(m.kind);
    // Quantities are signed: a sale of 2 arrives as -2, a purchase of 2 as 2. Zero is refused for
    // both directions, while Opening and Stocktake accept either sign and zero.
    if ((sign > 0 && m.quantity <= 0) || (sign < 0 && m.quantity >= 0))
        throw Refusal(QStringLiteral("产品“") + m.productId + QStringLiteral("”的数量必须大于0！"));
    // An opening sets the cost outright, so it may not follow movements of other kinds. Earlier
    // Opening rows do not block it; the new quantity is added to what they left.
    if (m.kind == StockKind::Opening &&
        store::queryValue(
            db,
            QStringLiteral("SELECT 1 FROM StockChange WHERE p_id = ? AND Chain_ID = ? AND zt <> ? "
                           "LIMIT 1"),
            {m.productId, m.chainId, int(StockKind::Opening)})
            .isValid())
        throw Refusal(QStringLiteral("产品“") + m.productId +
                      QStringLiteral("”在该分店已有进货或销售记录，不能再建期初库存！"));

    std::optional<StockRow> row = stockRow(db, m.productId, m.chainId);
    // A first movement starts from quantity 0 at cost 0. Reading the new row back gives the id
    // that the UPDATE below needs.
    if (!row) {
        store::execute(db,
                       QStringLiteral("INSERT INTO Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) "
                                      "VALUES (?, ?, ?, 0, 0)"),
                       {m.productId, m.chainId, m.chainName});
        row = stockRow(db, m.productId, m.chainId);
    }
    const double after = row->quantity + m.quantity;
    // Only removals can run short, so adding to a negative stock passes. In doubles 0.3 - 0.1 -
    // 0.2 is about -3e-17, which kEpsilon lets through as zero. The setting applies to every kind
    // that removes stock; the kind only changes the message.
    if (m.quantity < 0 && after < -kEpsilon && !zeroStockSalesAllowed(db)) {
        const QString held = QStringLiteral("产品“") + m.productId + QStringLiteral("”库存不足（现有") +
                             QString::number(row->quantity) + QStringLiteral("）");
        throw Refusal(held + (m.kind == StockKind::Sale ? QStringLiteral("，不允许零库存消费！")
                                                        : QStringLiteral("，不能出库！")));
    }
    Currency cost = row->cost;
    if (m.kind == StockKind::Opening) {
        cost = m.price;
    } else if (weightsCost(m.kind)) {
        // Weighted average: 10 held at 5 plus 10 received at 7 gives (50 + 70) / 20 = 6. With
        // nothing or less held, the price is taken as it is: -5 at 4 plus 10 at 6 would average to
        // 8, above both prices, and -5 plus 5 would divide by zero.
        cost = row->quantity <= 0
                   ? m.price
                   : Currency::fromDouble(
                         (row->quantity * row->cost.toDouble() + m.quantity * m.price.toDouble()) / after);
    }
    store::execute(db, QStringLiteral("UPDATE Stock SET P_SL = ?, P_CBJ = ? WHERE id = ?"),
                   {after, storedMoney(cost), row->id});
    // ZJ_Price follows the latest purchase in any branch, as Product is matched by P_ID alone. A
    // transfer in changes the branch's cost but not this price.
    if (m.kind == StockKind::Purchase)
        store::execute(db, QStringLiteral("UPDATE Product SET ZJ_Price = ? WHERE P_ID = ?"),
                       {storedMoney(m.price), m.productId});
    const bool sale = m.kind == StockKind::Sale || m.kind == StockKind::SaleReturn;
    // sl keeps its sign and kc_sl is the quantity after the move. cb is the cost the caller
    // supplied, or else the branch's cost as just updated. Kinds other than a sale or its return
    // log a dzl of 1.
    store::execute(
        db,
        QStringLiteral(
            "INSERT INTO StockChange (Date_Time, zt, ztsm, p_id, dj, sl, dzl, cb, u_name, kc_sl, "
            "Chain_ID, Chain_Name, DW_ID, Bill_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {when, int(m.kind), stockKindName(m.kind), m.productId, storedMoney(m.price), m.quantity,
         sale ? m.factor : 1.0, storedMoney(m.cost.value_or(cost)), actor.name, after, m.chainId, m.chainName,
         m.supplier, m.billNumber});
    return after;
}

} // namespace zd::server
