/*
 * Changes a member's points and logs the change. The current total is read, the new one is
 * checked, and then the same new total goes into both the Member row and the log row. The two
 * writes belong in one transaction of the caller, or the log and the total could drift apart.
 */
#include "server/methods/ledger/Points.h"

#include "server/methods/Refusal.h"
#include "server/methods/ledger/Actor.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

namespace zd::server {

qint64 addPoints(store::Connection& db, const Actor& actor, const QString& memberId, qint64 change,
                 const QString& remark, const QString& when)
{
    store::Connection::ServerScope server(db);
    const QVariant held = store::queryValue(
        db, QStringLiteral("SELECT Member_Integral FROM Member WHERE Member_ID = ? ORDER BY rowid LIMIT 1"),
        {memberId});
    if (!held.isValid())
        throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在！"));
    const qint64 before = held.toLongLong();
    // Comes after the lookup, so a change of 0 still refuses an unknown member.
    if (change == 0)
        return before;
    const qint64 after = before + change;
    if (after < 0)
        throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”积分不足（现有积分") +
                      QString::number(before) + QStringLiteral("）！"));
    store::execute(db, QStringLiteral("UPDATE Member SET Member_Integral = ? WHERE Member_ID = ?"),
                   {after, memberId});
    // The sign picks the column: taking 30 from 100 logs Integral_Add 0, Integral_Dec 30 and
    // Integral 70.
    store::execute(
        db,
        QStringLiteral("INSERT INTO Member_Integral (Member_ID, Date_Time, Integral_Add, Integral_Dec, "
                       "Integral, U_Name, bz) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {memberId, when, change > 0 ? change : 0, change < 0 ? -change : 0, after, actor.name, remark});
    return after;
}

} // namespace zd::server
