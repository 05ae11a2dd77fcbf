#pragma once

#include "platform/data/Currency.h"

#include <QString>

namespace zd::store {
class Connection;
}

namespace zd::server {

// One use of a member's package row (Member_Package.id) by a bill line.
struct PackageUse
{
    qint64 packageRow = 0;
    QString memberId;
    QString itemId; // S_id
    bool product = false;
    qint64 uses = 0;
    QString name; // for messages
};

// What the row holds after a use.
struct PackageRowState
{
    qint64 left = 0;
    Currency unitPrice; // Package_DJ
};

// Takes the uses from the row; refused unless the row is the member's, for that item and kind,
// and 0 < uses ≤ the uses left. The caller writes the bill line that explains the change.
PackageRowState takePackageUses(store::Connection& db, const PackageUse& use);

// Gives `uses` back to the row, as a void of the line that took them; refused when the row is
// gone (refunded or deleted since).
void givePackageUsesBack(store::Connection& db, qint64 packageRow, qint64 uses, const QString& name);

} // namespace zd::server
