#pragma once

#include <QString>

namespace zd::server {

class Dispatcher;

// The parts of the stock area, each registered by its own file.
// Opening stock, purchases and purchase returns.
void registerStockDocumentMethods(Dispatcher& dispatcher);
// Branch transfers with their audit, and the stocktake.
void registerStockTransferMethods(Dispatcher& dispatcher);
// The cost edit of the stock query.
void registerStockCostMethods(Dispatcher& dispatcher);
// The shift figures and the handover row.
void registerShiftMethods(Dispatcher& dispatcher);
// The staff performance summary.
void registerStaffPerformanceMethods(Dispatcher& dispatcher);
// Its one statement: ?1 the names as a JSON array, ?2 and ?3 the time range, ?4..?8 the kinds.
QString staffPerformanceSql();

} // namespace zd::server
