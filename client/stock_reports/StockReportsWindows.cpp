#include "client/stock_reports/StockReportsWindows.h"

void registerStockReportsWindows() {}
