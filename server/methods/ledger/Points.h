#pragma once

#include <QString>

namespace zd::store {
class Connection;
}

namespace zd::server {

struct Actor;

// Adds `change` points (negative: takes them) to the member and logs the change in
// Member_Integral with the new total, the operator and `remark`; returns the new total. A change
// of 0 writes nothing. Refused when the member is missing or his points would go below 0. The
// only writer of Member::Member_Integral.
qint64 addPoints(store::Connection& db, const Actor& actor, const QString& memberId, qint64 change,
                 const QString& remark, const QString& when);

} // namespace zd::server
