#pragma once

namespace zd::server {

class Dispatcher;

// The parts of the members area, each registered by its own file.
// The password prompt's check.
void registerMemberPassMethods(Dispatcher& dispatcher);
// Registration, modification, recharge and refund.
void registerMemberRecordMethods(Dispatcher& dispatcher);
// Manual points.
void registerMemberPointsMethods(Dispatcher& dispatcher);
// The photo album.
void registerMemberPhotoMethods(Dispatcher& dispatcher);
// Remaining uses imported from a workbook.
void registerMemberImportMethods(Dispatcher& dispatcher);

} // namespace zd::server
