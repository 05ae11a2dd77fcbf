/*
 * Lends prepared statements out by SQL text and access, and takes them back for reuse. take()
 * marks an entry in use and moves it to the front of the age list, and give() resets the statement
 * and stores it, or drops the entry. Each slot from take() has to come back through give(), as
 * entries in use are neither evicted nor cleared.
 */
#include "server/store/StatementCache.h"

#include <sqlite3.h>

namespace zd::store {

StatementCache::~StatementCache()
{
    for (auto& [key, kept] : m_kept)
        sqlite3_finalize(kept.stmt);
}

sqlite3_stmt* StatementCache::take(const QString& sql, int access, Slot** slot)
{
    *slot = nullptr;
    if (m_capacity <= 0)
        return nullptr;
    auto [it, added] = m_kept.try_emplace(Key{sql, access});
    Kept& kept = it->second;
    if (!added) {
        if (kept.inUse)
            return nullptr;
        kept.inUse = true;
        m_ages.splice(m_ages.begin(), m_ages, kept.age);
        *slot = &*it;
        ++m_reused;
        return kept.stmt;
    }
    kept.inUse = true;
    m_ages.push_front(&it->first);
    kept.age = m_ages.begin();
    *slot = &*it;
    // The oldest ones not in use make room; with every one in use the cache is over for a while.
    for (auto age = m_ages.end(); int(m_kept.size()) > m_capacity && age != m_ages.begin();) {
        // Walks from the oldest entry towards the front. With capacity 2, idle A and B and a new
        // C, the size is 3 and A goes.
        const auto oldest = m_kept.find(**--age);
        if (oldest->second.inUse)
            continue;
        ++age; // the next older one is before it
        drop(oldest);
    }
    return nullptr;
}

void StatementCache::give(Slot* slot, sqlite3_stmt* stmt)
{
    if (!slot) {
        sqlite3_finalize(stmt);
        return;
    }
    Kept& kept = slot->second;
    kept.inUse = false;
    if (!stmt || kept.dropped) {
        sqlite3_finalize(stmt);
        kept.stmt = nullptr;
        drop(m_kept.find(slot->first));
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    kept.stmt = stmt;
}

void StatementCache::drop(Map::iterator it)
{
    sqlite3_finalize(it->second.stmt);
    // Erased before the map node, which holds this iterator and the key the list points to.
    m_ages.erase(it->second.age);
    m_kept.erase(it);
}

void StatementCache::clear()
{
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (it->second.inUse) {
            it->second.dropped = true;
            ++it;
            continue;
        }
        // The iterator moves on before drop() erases the node it pointed to.
        drop(it++);
    }
}

} // namespace zd::store
