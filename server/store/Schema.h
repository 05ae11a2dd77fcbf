#pragma once

#include "server/tsql/Catalogue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace zd::store {

class Connection;

struct IndexSpec
{
    QStringList columns;
    bool unique = false;

    // "ix_" or "ux_", the table and the columns: stable, so upgrades can find it again.
    QString name(const QString& table) const;
};

// A row the server makes sure exists. It counts as present when a row matches every column of
// `match` (an empty `match`: when the table has any row at all). An identity value in `values`
// is used only while no other row holds it.
struct SeedRow
{
    QStringList match;
    QList<QPair<QString, QVariant>> values;
};

struct TableSpec
{
    zd::tsql::TableInfo info; // columns in the order INSERT without a column list expects
    QStringList primaryKey;   // text keys; an identity column is its table's key by itself
    QList<IndexSpec> indexes; // unique keys and the indexes of the client's filters
    QList<SeedRow> seeds;
};

// The shop's tables, which generic SQL may read and change.
const QList<TableSpec>& shopTables();
// Sessions, sequences, the WeChat log, the schema version, the stored answers of dedicated
// calls and the scan-to-pay attempts: the server's alone.
const QList<TableSpec>& privateTables();
// Shop tables followed by private tables.
QList<const TableSpec*> allTables();
const TableSpec* findTable(const QString& name); // without regard to case; shop or private

// The catalogue the translator resolves names and types with: the shop tables only.
const zd::tsql::Catalogue& shopCatalogue();

// SQLite text of one column as created: type, collation, NOT NULL and default.
QString columnDefinition(const zd::tsql::ColumnInfo& column);
// The default an added or copied column takes, as SQL ("''", "0", or NULL for nullable columns).
QString columnDefault(const zd::tsql::ColumnInfo& column);
// CREATE TABLE exactly as SQLite keeps it in sqlite_master. `extraColumns` are definitions of
// columns an older database holds beyond the declaration; they are kept after the declared ones.
QString createTableSql(const TableSpec& table, const QStringList& extraColumns = {});
QString createIndexSql(const TableSpec& table, const IndexSpec& index);

// Double-quoted SQL identifier.
QString quoteName(const QString& name);

// One step of the schema's history. The declaration above is always the target: upgrading adds
// missing tables, columns and indexes by comparing with it. A step records that the schema moved
// to `version` and may carry a data migration that runs once, after the tables are in shape.
// Adding a column later: declare it above and append a step with the next version.
struct SchemaStep
{
    int version;
    const char* description;
    std::function<void(Connection&)> migrate;
};

const QList<SchemaStep>& schemaSteps();
int currentSchemaVersion();

} // namespace zd::store
