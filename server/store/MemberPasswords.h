#pragma once

#include <QString>
#include <optional>

namespace zd::store {

class Connection;

// A member's consumption password as the server keeps it: Member_Pass holds "" (none) or an
// argon2id hash, and Member_HasPass says which, for generic SQL, which sees neither the
// password nor a hash. Every write of a member's password goes through storeMemberPassword.

// The stored form of a consumption password as an editor or an import sends it: the text
// trimmed, then "" or its hash. Hashing takes a noticeable time: do it before the write lock.
QString memberPasswordForm(const QString& typed);

// Sets the member's stored password and his flag together. `stored` must be "" or a hash
// (StoreError otherwise, so that no clear text lands). False when no member has that number.
bool storeMemberPassword(Connection& db, const QString& memberId, const QString& stored);

// The member's stored password ("" or a hash); none when there is no such member.
std::optional<QString> storedMemberPassword(Connection& db, const QString& memberId);

// Hashes every Member_Pass that is neither "" nor a hash (clear text of an older shop's
// database) and puts every flag right; the count of passwords hashed.
int protectMemberPasswords(Connection& db);

} // namespace zd::store
