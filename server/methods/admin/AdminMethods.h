#pragma once

namespace zd::server {

class Dispatcher;

// Data clearing (Update_Initialization).
void registerInitializationMethods(Dispatcher& dispatcher);

} // namespace zd::server
