/*
 * Registers the masterdata methods by handing one dispatcher to the registration function of each
 * part in turn.
 */
#include "server/methods/masterdata/MasterdataMethods.h"

#include "server/methods/Dispatcher.h"

namespace zd::server {

void registerMasterdataMethods(Dispatcher& d)
{
    registerServiceCardTypeMethods(d);
    registerProductsMethods(d);
    registerStaffMethods(d);
    registerPackagesMethods(d);
    registerSchemeMethods(d);
}

} // namespace zd::server
