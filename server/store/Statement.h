#pragma once

#include "server/store/StatementCache.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace zd::store {

class Connection;

// One prepared statement; errors throw StoreError with the connection's text.
class Statement
{
public:
    // On a connection that keeps the server's statements (a SharedWriter's), taken from there
    // and given back at the end, unless generic SQL is armed: what that prepares is never kept
    // for the server, nor the server's for it.
    Statement(Connection& db, const QString& sql);
    // Taken from the cache when it keeps one for this text and access, and given back to it at
    // the end; for generic SQL, prepared while the authorizer is armed for `access`.
    Statement(Connection& db, const QString& sql, StatementCache& cache, int access);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQLite. A null QVariant binds NULL; byte arrays bind blobs.
    Statement& bind(int index, const QVariant& value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, qint64 value);

    // True while a row is ready.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QByteArray blob(int column) const;
    // Integer, double, text, byte array or a null QVariant, by the value's storage class.
    QVariant value(int column) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    void takeFrom(StatementCache& cache, const QString& sql, int access);
    void prepare(const QString& sql);
    void releaseOwnLock();

    Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
    StatementCache* cache_ = nullptr;
    StatementCache::Slot* slot_ = nullptr;
    bool lockedHere_ = false; // took the write lock for a write outside a transaction
};

// First column of the first row, or `fallback` when there is no row.
QVariant queryValue(Connection& db, const QString& sql, const QVariantList& params = {},
                    const QVariant& fallback = {});

// Runs one statement with parameters; returns the number of rows it changed.
int execute(Connection& db, const QString& sql, const QVariantList& params = {});

} // namespace zd::store
