/*
 * Brings the tables up to their declared seed rows, taking one seed at a time: a query decides
 * whether its row is there, and only a missing one is inserted. The checks run on the same
 * connection as the inserts, so a later seed sees the rows of earlier ones. The pass commits once,
 * after the last seed.
 */
#include "server/store/Seeds.h"

#include "server/store/Connection.h"
#include "server/store/Schema.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"

namespace zd::store {

namespace {

bool seedPresent(Connection& db, const TableSpec& spec, const SeedRow& seed)
{
    const QString table = quoteName(spec.info.name);
    // Handled apart because the query below would be left with a WHERE and no condition.
    if (seed.match.isEmpty())
        return queryValue(db, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt() > 0;
    QStringList conditions;
    QVariantList params;
    for (const auto& column : seed.match) {
        conditions.append(quoteName(column) + QStringLiteral(" = ?"));
        // The markers are positional, so values are gathered in the order of the match columns,
        // not of the seed's own list. With match {B} and values {A: 1, B: 2} the condition is "B"
        // = ? and 2 is bound. Each match column therefore needs exactly one entry in the values.
        for (const auto& [name, value] : seed.values)
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                params.append(value);
    }
    return queryValue(db,
                      QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                          .arg(table, conditions.join(QStringLiteral(" AND "))),
                      params)
        .isValid();
}

void insertSeed(Connection& db, const TableSpec& spec, const SeedRow& seed)
{
    QStringList columns, marks;
    QVariantList params;
    for (const auto& [name, value] : seed.values) {
        const auto* column = spec.info.column(name);
        // A wanted identity value already taken by another row: let the sequence choose.
        if (column && column->identity &&
            queryValue(db,
                       QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                           .arg(quoteName(spec.info.name), quoteName(name)),
                       {value})
                .isValid())
            continue;
        // The three lists grow together, so a skipped identity value is missing from all of them
        // and the remaining markers still line up with their columns.
        columns.append(quoteName(name));
        marks.append(QStringLiteral("?"));
        params.append(value);
    }
    execute(db,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteName(spec.info.name), columns.join(QStringLiteral(", ")),
                     marks.join(QStringLiteral(", "))),
            params);
}

} // namespace

void ensureSeeds(Connection& db)
{
    Connection::ServerScope server(db);
    // Declared after the server scope and so destroyed before it: the atomic scope ends while the
    // server scope still holds.
    AtomicScope atomic(db);
    for (const auto& spec : shopTables())
        for (const auto& seed : spec.seeds)
            if (!seedPresent(db, spec, seed))
                insertSeed(db, spec, seed);
    atomic.commit();
}

} // namespace zd::store
