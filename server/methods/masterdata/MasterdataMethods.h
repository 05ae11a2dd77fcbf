#pragma once

namespace zd::server {

class Dispatcher;

// The parts of the masterdata area, each registered by its own file.
// Services and member card types.
void registerServiceCardTypeMethods(Dispatcher& dispatcher);
// Products and set products.
void registerProductsMethods(Dispatcher& dispatcher);
// Staff and staff categories.
void registerStaffMethods(Dispatcher& dispatcher);
// Packages and their items.
void registerPackagesMethods(Dispatcher& dispatcher);
// Promotion schemes and staff commission programs.
void registerSchemeMethods(Dispatcher& dispatcher);

} // namespace zd::server
