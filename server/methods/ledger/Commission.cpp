/*
 * Works out percentage commissions and stores commissions as StaffTC rows. The two functions do
 * not call each other: a caller puts the computed amount into a CommissionRow before passing it to
 * writeCommission.
 */
#include "server/methods/ledger/Commission.h"

#include "server/methods/Refusal.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Money.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <cmath>

namespace zd::server {

Currency percentageCommission(double rate, Currency unitPrice, double uses)
{
    // The division by 100 for the percent and the factor 100 for cents cancel out, so the product
    // is already in cents: 10 % of 25.50 for 2 uses is 510, or 5.10.
    const double cents = std::round(rate * unitPrice.toDouble() * uses);
    return Currency::fromDouble(cents / 100.0);
}

void writeCommission(store::Connection& db, const Actor& actor, const CommissionRow& row, const QString& when)
{
    // Zero passes and is still written as a row.
    if (row.amount < Currency())
        throw Refusal(QStringLiteral("员工“") + row.staff + QStringLiteral("”的提成金额不能为负数！"));
    store::Connection::ServerScope server(db);
    store::execute(
        db,
        QStringLiteral("INSERT INTO StaffTC (Staff_name, tcje, tcbz, T_ID, T_Name, dj, sl, Member_ID, "
                       "U_Name, Date_Time, DJ_ID, kind, Chain_ID) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {row.staff, storedMoney(row.amount), row.note, row.itemId, row.itemName, storedMoney(row.price),
         row.count, row.memberId, actor.name, when, row.number, int(row.kind), actor.chainId});
}

} // namespace zd::server
