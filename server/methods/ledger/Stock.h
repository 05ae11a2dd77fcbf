#pragma once

#include "platform/data/Currency.h"

#include <QString>
#include <optional>

namespace zd::store {
class Connection;
}

namespace zd::server {

struct Actor;

// StockChange.zt; the names the ledger shows are ztsm.
enum class StockKind
{
    Opening = 1,        // "期初建账", only while the product has no other movement in the branch
    Purchase = 2,       // "产品进货", +, weights the average cost with its price
    PurchaseReturn = 3, // "产品退货", -
    TransferOut = 4,    // "调拔出库", -
    TransferIn = 5,     // "调拔入库", +, weights the cost with the shipping branch's
    Sale = 6,           // "产品销售", -
    SaleReturn = 7,     // "销售退货", +, a void's inverse of its sale rows
    Stocktake = 8,      // "库存盘点", ± the difference counted
};

QString stockKindName(StockKind kind);

// One change of a product's stock in one branch.
struct StockMove
{
    QString productId;
    QString chainId;
    QString chainName;
    StockKind kind = StockKind::Sale;
    // Signed: what the branch gains (+) or gives (-).
    double quantity = 0;
    // dj: the purchase price, the shipping branch's cost of a transfer, the list price of a sale.
    Currency price;
    // dzl: the member factor of a sale and its return; 1 for every other kind.
    double factor = 1;
    // cb of a sale return: the cost its sale row booked. Otherwise the branch's cost is written.
    std::optional<Currency> cost;
    // Bill_ID: the bill of a sale or sale return.
    QString billNumber;
    // DW_ID: the supplier of a purchase or purchase return.
    QString supplier;
};

// The branch a stock line books: the one the line names for a head-office operator, else his
// own whatever the packet says. Refusal when the named branch does not exist.
struct StockBranch
{
    QString id;
    QString name;
};
StockBranch stockBranchOf(store::Connection& db, const Actor& actor, const QString& requestedId);

// Whether the shop sells below zero stock (Sys_Parameter.Stock).
bool zeroStockSalesAllowed(store::Connection& db);

// Books `m` by the session's operator: creates the branch's Stock row on first use, changes P_SL
// (and P_CBJ for a purchase or incoming transfer, P_CBJ := the price for an opening stock,
// Product.ZJ_Price for a purchase) and writes the
// StockChange row with kc_sl, the quantity after it. Refused when the quantity's sign does not
// fit the kind, when an opening stock follows other movements, and when the branch's stock
// would go below 0 unless the shop allows zero-stock sales. Returns the quantity after. The only
// writer of Stock.P_SL, so that P_SL is always Σ sl of the product's rows in the branch.
double moveStock(store::Connection& db, const Actor& actor, const StockMove& m, const QString& when);

} // namespace zd::server
