/*
 * Adds no handlers; the dispatcher comes back as it was.
 */
#include "server/methods/Dispatcher.h"

namespace zd::server {

void registerStockReportsMethods(Dispatcher& d) {}

} // namespace zd::server
