#pragma once

#include "platform/data/Currency.h"

#include <QString>

namespace zd::store {
class Connection;
}

namespace zd::server {

struct Actor;

// StaffTC.kind: what the commission was earned on. The staff reports sum by it.
enum class CommissionKind
{
    ServiceLine = 1,
    ProductLine = 2,
    PackageServiceLine = 3,
    PackageProductLine = 4,
    Recharge = 10,
    PackageSale = 11,
    CardSale = 12,
};

struct CommissionRow
{
    QString staff;
    Currency amount; // tcje
    QString note;    // tcbz
    QString itemId;  // T_ID
    QString itemName;
    Currency price; // dj
    double count = 1;
    QString memberId;
    QString number; // DJ_ID: the bill or payment a void or refund finds it by
    CommissionKind kind = CommissionKind::ServiceLine;
};

// rate % of the unit price for each use, to the cent: what a percentage earns on package uses,
// whose rows the desk sends with the rate alone.
Currency percentageCommission(double rate, Currency unitPrice, double uses);

// One StaffTC row by the session's operator and branch; refused when the amount is negative.
void writeCommission(store::Connection& db, const Actor& actor, const CommissionRow& row,
                     const QString& when);

} // namespace zd::server
