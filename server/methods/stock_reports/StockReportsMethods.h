#pragma once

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

} // namespace zd::server
