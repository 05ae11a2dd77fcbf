/*
 * Turns a typed member password into its stored form, writes and reads that form in the Member
 * table, and brings older rows into it. The hashing itself is left to Passwords.h.
 */
#include "server/store/MemberPasswords.h"

#include "server/store/Connection.h"
#include "server/store/Passwords.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"

namespace zd::store {

QString memberPasswordForm(const QString& typed)
{
    return hashPassword(typed.trimmed());
}

bool storeMemberPassword(Connection& db, const QString& memberId, const QString& stored)
{
    if (!stored.isEmpty() && !isPasswordHash(stored))
        throw StoreError(QStringLiteral("a member password must be stored as its hash"));
    Connection::ServerScope server(db);
    // The flag is derived from the same value in the same statement: "" gives 0, a hash gives 1,
    // so the two cannot drift apart between writes.
    return execute(
               db,
               QStringLiteral("UPDATE Member SET Member_Pass = ?, Member_HasPass = ? WHERE Member_ID = ?"),
               {stored, stored.isEmpty() ? 0 : 1, memberId}) > 0;
}

std::optional<QString> storedMemberPassword(Connection& db, const QString& memberId)
{
    Connection::ServerScope server(db);
    const QVariant stored = queryValue(
        db, QStringLiteral("SELECT Member_Pass FROM Member WHERE Member_ID = ? ORDER BY rowid LIMIT 1"),
        {memberId});
    // An invalid variant means that no row came back, which keeps an unknown member apart from one
    // whose password is "".
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString();
}

int protectMemberPasswords(Connection& db)
{
    Connection::ServerScope server(db);
    const int hashed = protectClearPasswords(db, QStringLiteral("Member"), QStringLiteral("Member_Pass"));
    // IS NOT also matches a NULL flag, and rows already right are not written.
    execute(db, QStringLiteral("UPDATE Member SET Member_HasPass = (Member_Pass <> '') "
                               "WHERE Member_HasPass IS NOT (Member_Pass <> '')"));
    return hashed;
}

} // namespace zd::store
