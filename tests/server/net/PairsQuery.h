#pragma once

#include "tests/fixtures/DirectDb.h"

#include <QCborArray>
#include <QCborMap>
#include <QString>

namespace zd::test {

// Three thousand bill lines in the server's file, and a client query over their pairs: nine
// million rows of SQLite's own work (no function of the server's per row, which a sanitized build
// would slow many times over), which holds a worker for a few tenths of a second or more.
inline void fillPairLines(const QString& databasePath)
{
    DirectDb db(databasePath);
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
                           "INSERT INTO Member_Consumption(Consumption_id, T_Name) SELECT 'XF' || i, "
                           "'item-' || i FROM n"));
    // The server's checkpointer would otherwise take the write lock for them while the test runs.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

inline QString pairsQuery()
{
    return QStringLiteral("select count(*) from Member_Consumption a, Member_Consumption b "
                          "where a.T_Name <> b.T_Name");
}

// What pairsQuery() counts: every pair of two different lines.
constexpr qint64 kPairs = 3000 * 3000 - 3000;

// The first value of the first row in the params of a query's answer.
inline qint64 firstValue(const QCborArray& params)
{
    return params.at(2).toMap().value(QStringLiteral("rows")).toArray().at(0).toArray().at(0).toInteger(-1);
}

} // namespace zd::test
