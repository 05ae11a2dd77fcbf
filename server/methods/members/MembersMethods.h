#pragma once

namespace zd::server {

class Dispatcher;

// The parts of the members area, each registered by its own file.
// The password prompt's check.
void registerMemberPassMethods(Dispatcher& dispatcher);
// Registration, modification, recharge and refund.
void registerMemberRecordMethods(Dispatcher& dispatcher);
// Package purchase and refund, debt repayment.
void registerMemberPackageMethods(Dispatcher& dispatcher);
// Manual points.
void registerMemberPointsMethods(Dispatcher& dispatcher);
// The photo album.
void registerMemberPhotoMethods(Dispatcher& dispatcher);
// The card change and the delete of a member.
void registerMemberCardMethods(Dispatcher& dispatcher);
// Remaining uses imported from a workbook.
void registerMemberImportMethods(Dispatcher& dispatcher);

} // namespace zd::server
