/*
 * Defines registerCheckoutMethods with an empty body, so it registers no handlers.
 */
#include "server/methods/Dispatcher.h"

namespace zd::server {

void registerCheckoutMethods(Dispatcher& d) {}

} // namespace zd::server
