#pragma once

#include <QHash>
#include <QString>
#include <list>
#include <unordered_map>

struct sqlite3_stmt;

namespace zd::store {

class Connection;

// Prepared statements of one connection kept for the next call with the same SQL text, so that
// a repeated query is not compiled again. Kept by the text and the access the authorizer had
// when it was prepared, since the authorizer decides at prepare time. Bounded to `capacity`
// statements, the least recently used finalized first; a statement in use is never handed out
// twice. For the thread that owns the connection.
class StatementCache
{
public:
    explicit StatementCache(int capacity = 64) : m_capacity(capacity) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A kept statement, reset and without bindings, taken out of the cache; null when none.
    sqlite3_stmt* take(const QString& sql, int access);
    // Keeps a statement for later (resetting it); finalizes it when the cache holds one already.
    void give(const QString& sql, int access, sqlite3_stmt* stmt);
    // Finalizes every kept statement.
    void clear();

    int size() const { return int(m_kept.size()); }
    qint64 reused() const { return m_reused; }

private:
    struct Kept
    {
        sqlite3_stmt* stmt;
        std::list<QString>::iterator age;
    };

    int m_capacity;
    std::unordered_map<QString, Kept> m_kept;
    std::list<QString> m_ages; // most recently used first
    qint64 m_reused = 0;
};

} // namespace zd::store
