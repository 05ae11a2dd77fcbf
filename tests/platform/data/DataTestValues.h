#pragma once

#include "platform/data/Currency.h"

#include <QVariant>

// Field values as the data-set tests write them.
inline QVariant integer(qint64 v)
{
    return QVariant::fromValue<qint64>(v);
}

inline QVariant rawMoney(qint64 raw)
{
    return QVariant::fromValue(zd::Currency::fromRaw(raw));
}
