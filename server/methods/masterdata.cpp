#include "server/methods/Dispatcher.h"

namespace zd::server {

void registerMasterdataMethods(Dispatcher& d) {}

} // namespace zd::server
