/*
 * Compares the live database with the declared tables and indexes and changes what differs.
 * ensureSchema drives it inside one AtomicScope: it reads the stored version, reconciles the
 * tables, then the indexes, runs the newer migrations, adds a planner statistic and records the
 * version. The comparison is between the SQL text in sqlite_master and the text generated from the
 * declaration, so a matching database passes through without a rebuild. An exception on the way
 * leaves the scope uncommitted, which rolls the work back.
 */
#include "server/store/Upgrade.h"

#include "server/store/Connection.h"
#include "server/store/Schema.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"

#include <QDateTime>

namespace zd::store {

namespace {

// Name a table bears during its rebuild; rebuildTable drops it again before it returns.
const QString kOldTable = QStringLiteral("zd_upgrade_old");

struct ActualColumn
{
    QString name;
    QString type;
    bool notNull = false;
    // SQL text as SQLite reports it, so a text default includes its quotes; null when the column
    // has no default.
    QVariant defaultValue;
};

// Matches without regard to case and reports the spelling in the database, which may differ from
// the declared one. The out parameters are left alone when there is no such table.
bool tableExists(Connection& db, const QString& name, QString* actualName = nullptr, QString* sql = nullptr)
{
    Statement s(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? "
                                   "COLLATE NOCASE"));
    s.bind(1, name);
    if (!s.step())
        return false;
    if (actualName)
        *actualName = s.text(0);
    if (sql)
        *sql = s.text(1);
    return true;
}

QList<ActualColumn> actualColumns(Connection& db, const QString& table)
{
    QList<ActualColumn> cols;
    Statement s(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)"));
    s.bind(1, table);
    while (s.step())
        cols.append({s.text(0), s.text(1), s.integer(2) != 0, s.value(3)});
    return cols;
}

// The result points into cols and is valid as long as that list is unchanged.
const ActualColumn* findColumn(const QList<ActualColumn>& cols, const QString& name)
{
    for (const auto& c : cols)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Columns an older database holds that the declaration does not name: kept, after the others.
QList<ActualColumn> extraColumns(const TableSpec& spec, const QList<ActualColumn>& actual)
{
    QList<ActualColumn> extras;
    for (const auto& c : actual)
        if (!spec.info.column(c.name))
            extras.append(c);
    return extras;
}

QStringList extraDefinitions(const QList<ActualColumn>& extras)
{
    QStringList defs;
    for (const auto& c : extras) {
        QString def = quoteName(c.name);
        if (!c.type.isEmpty())
            def += QLatin1Char(' ') + c.type;
        if (c.notNull)
            def += QStringLiteral(" NOT NULL");
        // Appended without quoting, because the value is already SQL.
        if (!c.defaultValue.isNull())
            def += QStringLiteral(" DEFAULT ") + c.defaultValue.toString();
        defs.append(def);
    }
    return defs;
}

qint64 sequenceOf(Connection& db, const QString& table)
{
    // SQLite creates sqlite_sequence with the first AUTOINCREMENT table; before that, a query on
    // it would fail to prepare.
    if (!tableExists(db, QStringLiteral("sqlite_sequence")))
        return 0;
    return queryValue(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"),
                      {table}, 0)
        .toLongLong();
}

void setSequenceAtLeast(Connection& db, const QString& table, qint64 seq)
{
    if (seq <= 0)
        return;
    // The copied rows have already moved the counter to their highest number. If that is 10 and
    // the old counter stood at 15, max() restores 15, so the numbers 11 to 15 of deleted rows are
    // not given out again. Without a row to update, one is inserted.
    if (execute(db, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                {seq, table}) == 0)
        execute(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, seq});
}

bool hasIdentity(const TableSpec& spec)
{
    for (const auto& c : spec.info.columns)
        if (c.identity)
            return true;
    return false;
}

// SQLite cannot add a key or change a type, collation or order in place, so the table is made
// anew from the declaration and its rows are copied over.
void rebuildTable(Connection& db, const TableSpec& spec, const QString& actualName,
                  const QList<ActualColumn>& actual)
{
    const QList<ActualColumn> extras = extraColumns(spec, actual);
    // Read before the rename, which moves the counter to the temporary name, and before the drop,
    // which deletes it.
    const qint64 oldSequence = sequenceOf(db, actualName);

    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteName(actualName), quoteName(kOldTable)));
    db.exec(createTableSql(spec, extraDefinitions(extras)));

    QStringList targets, sources;
    for (const auto& c : spec.info.columns) {
        const ActualColumn* old = findColumn(actual, c.name);
        // A column the old table lacks is left out of the INSERT and so takes its declared
        // default.
        if (!old)
            continue;
        targets.append(quoteName(c.name));
        // An old NULL would break the copy into a NOT NULL column, so the declared default
        // replaces it: with a default of 0, NULL arrives as 0. Identity values are copied as they
        // are, to keep the rows' numbers.
        if (c.nullable || c.identity)
            sources.append(quoteName(old->name));
        else
            sources.append(QStringLiteral("coalesce(%1, %2)").arg(quoteName(old->name), columnDefault(c)));
    }
    for (const auto& c : extras) {
        targets.append(quoteName(c.name));
        sources.append(quoteName(c.name));
    }
    // Ordering by rowid inserts the rows in their old order, so newly assigned rowids follow it.
    if (!targets.isEmpty())
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                    .arg(quoteName(spec.info.name), targets.join(QStringLiteral(", ")),
                         sources.join(QStringLiteral(", ")), quoteName(kOldTable)));
    // The old table's indexes go with it, which also frees their names for reconcileIndex.
    db.exec(QStringLiteral("DROP TABLE %1").arg(quoteName(kOldTable)));
    if (hasIdentity(spec))
        setSequenceAtLeast(db, spec.info.name, oldSequence);
}

void reconcileTable(Connection& db, const TableSpec& spec)
{
    QString actualName, actualSql;
    if (!tableExists(db, spec.info.name, &actualName, &actualSql)) {
        db.exec(createTableSql(spec));
        return;
    }
    const QList<ActualColumn> actual = actualColumns(db, actualName);
    // The extra columns are part of the expected text; otherwise a database that has them would be
    // rebuilt at each check. The comparison is exact, so a difference in spacing or letter case
    // also causes a rebuild.
    const QString expected = createTableSql(spec, extraDefinitions(extraColumns(spec, actual)));
    if (actualSql == expected)
        return;
    try {
        rebuildTable(db, spec, actualName, actual);
    } catch (const StoreError& e) {
        throw StoreError(
            QStringLiteral("cannot bring the table %1 up to date: %2").arg(spec.info.name, e.message()));
    }
}

void reconcileIndex(Connection& db, const TableSpec& spec, const IndexSpec& index)
{
    const QString name = index.name(spec.info.name);
    const QString expected = createIndexSql(spec, index);
    const QVariant actual = queryValue(
        db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
        {name});
    if (actual.toString() == expected)
        return;
    try {
        // Null means there is no such index yet, so there is nothing to drop. An index with other
        // SQL is dropped first because its name is taken.
        if (!actual.isNull())
            db.exec(QStringLiteral("DROP INDEX %1").arg(quoteName(name)));
        db.exec(expected);
    } catch (const StoreError& e) {
        throw StoreError(QStringLiteral("cannot create the index %1: %2").arg(name, e.message()));
    }
}

// Without statistics SQLite takes the key's unique index for a join on the member number, a seek
// in it and another in the table per row. One statistics row tells it that the number is just as
// unique in the index holding the columns the bill lists read, and the table's size it assumes
// anyway, so that no other plan changes. Dropping an index drops its row, so every schema check
// writes it when it is missing; a row already there (a full ANALYZE's) is left alone.
void describeMemberCover(Connection& db)
{
    // Named through the same IndexSpec::name as in reconcileIndex, so these columns have to stay
    // in step with the declared index.
    const QString index = IndexSpec{{QStringLiteral("Member_ID"), QStringLiteral("Member_Name"),
                                     QStringLiteral("Member_Card_Type"), QStringLiteral("Member_Tel"),
                                     QStringLiteral("Member_Name_Code")}}
                              .name(QStringLiteral("Member"));
    // Checked first, since a query on a missing sqlite_stat1 would fail to prepare.
    if (tableExists(db, QStringLiteral("sqlite_stat1")) &&
        queryValue(db, QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'Member' AND idx = ?"),
                   {index})
                .toInt() > 0)
        return;
    // ANALYZE of the schema table alone creates the statistics table and reloads it, without
    // measuring any table of the shop.
    execute(db, QStringLiteral("ANALYZE sqlite_schema"));
    // In sqlite_stat1 the first number is the row count, followed by the average number of rows
    // sharing the first column, the first two, and so on. The five ones belong to the five columns
    // and say that Member_ID alone already picks one row.
    execute(db, QStringLiteral("INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES ('Member', ?, ?)"),
            {index, QStringLiteral("1048576 1 1 1 1 1")});
    // SQLite does not notice a direct write to the statistics table; this second run loads the new
    // row for the planner.
    execute(db, QStringLiteral("ANALYZE sqlite_schema"));
}

void recordVersion(Connection& db, int version)
{
    // Emptied first, so that one row remains whatever was there before.
    execute(db, QStringLiteral("DELETE FROM srv_schema"));
    execute(db, QStringLiteral("INSERT INTO srv_schema (id, Version, Updated) VALUES (1, ?, ?)"),
            {version, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
}

// Gives 0 when the table or its Version column is missing. An empty table gives 0 as well: max()
// then returns a row with NULL, which toInt() turns into 0.
int storedVersion(Connection& db)
{
    QString actualName;
    if (!tableExists(db, QStringLiteral("srv_schema"), &actualName))
        return 0;
    const QList<ActualColumn> cols = actualColumns(db, actualName);
    if (!findColumn(cols, QStringLiteral("Version")))
        return 0;
    return queryValue(db, QStringLiteral("SELECT max(Version) FROM %1").arg(quoteName(actualName)), {}, 0)
        .toInt();
}

} // namespace

int schemaVersion(Connection& db)
{
    Connection::ServerScope server(db);
    return storedVersion(db);
}

int ensureSchema(Connection& db)
{
    Connection::ServerScope server(db);
    AtomicScope atomic(db);
    // Read before anything is changed, as the migrations below are chosen by the version the
    // database came with.
    const int stored = storedVersion(db);
    const int current = currentSchemaVersion();
    if (stored > current)
        throw StoreError(QStringLiteral("the database has schema version %1, newer than this server's %2; "
                                        "use a newer server")
                             .arg(stored)
                             .arg(current));
    for (const TableSpec* spec : allTables())
        reconcileTable(db, *spec);
    // A second pass, after the tables are done, because rebuilding a table drops its indexes.
    for (const TableSpec* spec : allTables())
        for (const auto& index : spec->indexes)
            reconcileIndex(db, *spec, index);
    // Migrations run on the declared tables and indexes, in the order schemaSteps() lists them.
    // With 3 stored, the steps of versions 4 and 5 run and that of 3 does not; a step without a
    // function is passed over.
    for (const auto& step : schemaSteps())
        if (step.version > stored && step.migrate)
            step.migrate(db);
    describeMemberCover(db);
    // The row count is checked too: a table with two rows is rewritten even when the highest
    // version matches.
    if (stored != current || queryValue(db, QStringLiteral("SELECT count(*) FROM srv_schema")).toInt() != 1)
        recordVersion(db, current);
    atomic.commit();
    return current;
}

} // namespace zd::store
