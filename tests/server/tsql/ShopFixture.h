#pragma once

#include "server/tsql/Catalogue.h"
#include "server/tsql/TranslationCache.h"

#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3;

namespace zd::tsql::test {

// A small catalogue in the shape of the shop's tables: text keys, Boolean and money columns,
// AUTOINCREMENT ids, a case-sensitive password, a hidden column, a private table.
Catalogue shopCatalogue();

// CREATE TABLE text for a catalogue table, the way the store lays tables out.
QString createTableSql(const TableInfo& table);

using Row = QStringList;
using Rows = std::vector<Row>;

// Renders a value for comparison: integers as digits, reals with up to 12 significant digits,
// text as is, NULL as "<null>", blobs as x'hex'.
QString renderValue(sqlite3* db, void* statement, int column);

// An in-memory database with the tables of shopCatalogue() and about fifty rows.
class ShopDb
{
public:
    ShopDb();
    ~ShopDb();
    ShopDb(const ShopDb&) = delete;
    ShopDb& operator=(const ShopDb&) = delete;

    sqlite3* db() const { return db_; }
    const Catalogue& catalogue() const { return catalogue_; }

    // Runs SQLite text; on failure returns false and sets *error.
    bool exec(const QString& sql, QString* error = nullptr);
    // Runs a query; on failure returns false and sets *error.
    bool query(const QString& sql, Rows* rows, QString* error = nullptr, int* columns = nullptr);
    // The same with values bound to the parameters ?1, ?2, ... as the server binds them.
    bool query(const QString& sql, const QList<BoundValue>& values, Rows* rows, QString* error = nullptr);
    // Prepares without running: true when SQLite accepts the text.
    bool prepares(const QString& sql, QString* error = nullptr);

private:
    bool query(const QString& sql, const QList<BoundValue>& values, Rows* rows, QString* error, int* columns);

    sqlite3* db_ = nullptr;
    Catalogue catalogue_;
};

} // namespace zd::tsql::test
