/*
 * Fills the window table by running each area's register function on a cleared table. Order
 * matters in one place: the admin step empties the operator editor's branch dialog, so the real
 * one has to be handed over after it.
 */
#include "client/AllWindows.h"

#include "client/admin/AdminWindows.h"
#include "client/admin/TF_U_User.h"
#include "client/checkout/CheckoutWindows.h"
#include "client/core/WindowTable.h"
#include "client/masterdata/MasterdataWindows.h"
#include "client/masterdata/TF_B_Chain_Add.h"
#include "client/members/MembersWindows.h"
#include "client/peripherals/PeripheralsWindows.h"
#include "client/stock_reports/StockReportsWindows.h"

void registerAllWindows()
{
    clearRegistrations();
    registerAdminWindows();
    registerMasterdataWindows();
    // The operator editor adds a branch with masterdata's branch editor.
    TF_U_User::setBranchDialog(addBranchStandAlone);
    registerMembersWindows();
    registerCheckoutWindows();
    registerPeripheralsWindows();
    registerStockReportsWindows();
}
