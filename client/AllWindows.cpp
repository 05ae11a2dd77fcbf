#include "client/AllWindows.h"

#include "client/admin/AdminWindows.h"
#include "client/checkout/CheckoutWindows.h"
#include "client/core/WindowTable.h"
#include "client/masterdata/MasterdataWindows.h"
#include "client/members/MembersWindows.h"
#include "client/peripherals/PeripheralsWindows.h"
#include "client/stock_reports/StockReportsWindows.h"

void registerAllWindows()
{
    clearRegistrations();
    registerAdminWindows();
    registerMasterdataWindows();
    registerMembersWindows();
    registerCheckoutWindows();
    registerPeripheralsWindows();
    registerStockReportsWindows();
}
