#include "server/store/StatementCache.h"

#include <sqlite3.h>

namespace zd::store {

namespace {

QString keyOf(const QString& sql, int access)
{
    return QString::number(access) + u':' + sql;
}

} // namespace

sqlite3_stmt* StatementCache::take(const QString& sql, int access)
{
    const auto it = m_kept.find(keyOf(sql, access));
    if (it == m_kept.end())
        return nullptr;
    sqlite3_stmt* stmt = it->second.stmt;
    m_ages.erase(it->second.age);
    m_kept.erase(it);
    ++m_reused;
    return stmt;
}

void StatementCache::give(const QString& sql, int access, sqlite3_stmt* stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    QString key = keyOf(sql, access);
    if (m_capacity <= 0 || m_kept.find(key) != m_kept.end()) {
        sqlite3_finalize(stmt);
        return;
    }
    while (int(m_kept.size()) >= m_capacity) {
        const auto oldest = m_kept.find(m_ages.back());
        sqlite3_finalize(oldest->second.stmt);
        m_kept.erase(oldest);
        m_ages.pop_back();
    }
    m_ages.push_front(key);
    m_kept.emplace(std::move(key), Kept{stmt, m_ages.begin()});
}

void StatementCache::clear()
{
    for (auto& [key, kept] : m_kept)
        sqlite3_finalize(kept.stmt);
    m_kept.clear();
    m_ages.clear();
}

} // namespace zd::store
