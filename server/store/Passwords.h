#pragma once

#include <QString>

namespace zd::store {

// The stored form of an operator password: "" for the empty password, otherwise an argon2id
// hash string (libsodium crypto_pwhash_str, interactive limits, salted). Throws StoreError when
// the machine lacks the memory to hash.
QString hashPassword(const QString& password);

// True when `password` is the one `stored` was made from. An empty stored value matches only the
// empty password; anything that is neither "" nor an argon2id hash (clear text) matches nothing.
bool verifyPassword(const QString& stored, const QString& password);

// True for a string in the format hashPassword makes for a non-empty password.
bool isPasswordHash(const QString& stored);

} // namespace zd::store
