#pragma once

#include "platform/data/Currency.h"

#include <QString>
#include <QVariant>

// The tests' Chinese literals are UTF-8 source text.
inline QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Field values as the statement tests bind and expect them.
inline QVariant money(qint64 raw)
{
    return QVariant::fromValue(zd::Currency::fromRaw(raw));
}
inline QVariant text(const char* utf8)
{
    return QVariant(QString::fromUtf8(utf8));
}
inline QVariant whole(qint64 n)
{
    return QVariant(n);
}
