/*
 * Converts money both ways through a double; NULL becomes zero without being converted.
 */
#include "server/methods/ledger/Money.h"

namespace zd::server {

QVariant storedMoney(Currency amount)
{
    return amount.toDouble();
}

Currency moneyOf(const QVariant& stored)
{
    return stored.isValid() && !stored.isNull() ? Currency::fromDouble(stored.toDouble()) : Currency();
}

} // namespace zd::server
