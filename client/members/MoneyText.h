#pragma once

#include "platform/data/Currency.h"

#include <QString>

// An amount as the member windows write it in labels and journal notes: two decimals, no grouping.
inline QString moneyText(zd::Currency amount)
{
    return QString::number(amount.toDouble(), 'f', 2);
}
