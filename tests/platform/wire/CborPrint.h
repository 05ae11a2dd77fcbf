#pragma once

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <ostream>

// Readable CBOR in test failure messages.
inline void PrintTo(const QCborValue& v, std::ostream* os)
{
    *os << v.toDiagnosticNotation().toStdString();
}
inline void PrintTo(const QCborMap& m, std::ostream* os)
{
    PrintTo(QCborValue(m), os);
}
inline void PrintTo(const QCborArray& a, std::ostream* os)
{
    PrintTo(QCborValue(a), os);
}

// QCborMap's == depends on key order; the protocol does not.
inline bool sameEntries(const QCborMap& a, const QCborMap& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        if (!b.contains(it.key()) || b.value(it.key()) != it.value()) {
            return false;
        }
    }
    return true;
}
