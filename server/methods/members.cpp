/*
 * Defines a registration function with an empty body, which adds no handlers.
 */
#include "server/methods/Dispatcher.h"

namespace zd::server {

void registerMembersMethods(Dispatcher& d) {}

} // namespace zd::server
