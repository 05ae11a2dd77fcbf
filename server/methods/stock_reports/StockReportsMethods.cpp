/*
 * Hooks the stock area's handlers up to the server by handing one dispatcher to each part's
 * registration function.
 */
#include "server/methods/stock_reports/StockReportsMethods.h"

#include "server/methods/Dispatcher.h"

namespace zd::server {

void registerStockReportsMethods(Dispatcher& d)
{
    registerStockDocumentMethods(d);
    registerStockTransferMethods(d);
    registerStockCostMethods(d);
    registerShiftMethods(d);
    registerStaffPerformanceMethods(d);
}

} // namespace zd::server
