#pragma once

#include "server/methods/ledger/Journal.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace zd::server {

// A member payment: each posting with its record (Member_Account), whose debt a repayment later
// pays, and its journal row, which moves the member's aggregates. Every posting gets the
// payment's number, which is returned.
QString bookPayment(store::Connection& db, const Actor& actor, QList<Posting> parts, const QDateTime& at);

} // namespace zd::server
