#pragma once

#include <QDateTime>
#include <QString>

namespace zd::store {
class Connection;
}

namespace zd::server {

enum class NumberKind
{
    Bill,    // branch id + yyyyMMdd + sequence
    Payment, // branch id + "FK" + yyMMdd + sequence
};

// The next bill or payment number of the branch for the day of `now` (read once by the caller,
// so that the day of the sequence and of the text are one): the sequence of that kind, branch
// and day, at least four digits, after the branch id cut to fit 20 characters. A number the
// journal already holds (a cut branch id, a sequence restarted) is skipped, so numbers stay
// unique across branches. Call inside the method's transaction.
QString nextNumber(store::Connection& db, NumberKind kind, const QString& chainId, const QDateTime& now);

} // namespace zd::server
