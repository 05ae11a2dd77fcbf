/*
 * Registers no methods; the dispatcher passed in is left unchanged.
 */
#include "server/methods/Dispatcher.h"

namespace zd::server {

void registerPeripheralsMethods(Dispatcher& d) {}

} // namespace zd::server
