#pragma once

#include <QHashFunctions>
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
    struct Key
    {
        QString sql;
        int access = 0;
        bool operator==(const Key& o) const { return access == o.access && sql == o.sql; }
    };
    struct KeyHash
    {
        // Seeded: Qt hashes long texts several times faster with a seed than without one. A
        // fixed one, so that the hashes of kept keys never change; the cache is small.
        size_t operator()(const Key& k) const noexcept
        {
            return qHash(k.sql, size_t(0x9e3779b97f4a7c15ULL)) ^ size_t(k.access);
        }
    };
    struct Kept
    {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
        bool dropped = false; // cleared while in use: finalized when given back
        std::list<const Key*>::iterator age;
    };
    using Map = std::unordered_map<Key, Kept, KeyHash>;

public:
    // A statement's place in the cache while it is taken out.
    using Slot = Map::value_type;

    explicit StatementCache(int capacity = 64) : m_capacity(capacity) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A kept statement, reset and without bindings, marked in use; null when none is kept. *slot
    // is where to give it back, or the one prepared instead; null when the text's statement is in
    // use already (the caller's own is not kept then).
    sqlite3_stmt* take(const QString& sql, int access, Slot** slot);
    // Keeps the statement of a slot from take() for later (resetting it); a null statement (the
    // prepare failed) frees the slot. Without a slot, or for a slot cleared meanwhile, finalizes it.
    void give(Slot* slot, sqlite3_stmt* stmt);
    // Finalizes every kept statement; those in use are finalized when they come back.
    void clear();

    int size() const { return int(m_kept.size()); }
    qint64 reused() const { return m_reused; }

private:
    void drop(Map::iterator it);

    int m_capacity;
    Map m_kept;                   // nodes stay put: a slot is a pointer to one
    std::list<const Key*> m_ages; // most recently used first
    qint64 m_reused = 0;
};

} // namespace zd::store
