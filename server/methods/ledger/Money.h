#pragma once

#include "platform/data/Currency.h"

#include <QVariant>

namespace zd::server {

// Money as the store keeps it: a REAL bound from the Currency's exact value.
QVariant storedMoney(Currency amount);
// Money read back from a column; NULL and a missing value read as 0.
Currency moneyOf(const QVariant& stored);

} // namespace zd::server
