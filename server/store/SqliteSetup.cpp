#include "server/store/SqliteSetup.h"

#include <sqlite3.h>

namespace zd::store {

QString setUpSqlite()
{
    if (sqlite3_threadsafe() == 0)
        return QStringLiteral("the SQLite library was built without thread support; the workers need it");
    // Refused once the library has started: a connection opened too early would keep the statistics on.
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK)
        return QStringLiteral("SQLite was already in use before it could be set up (memory statistics)");
    return {};
}

QString sqliteDescription()
{
    const int mode = sqlite3_threadsafe();
    const QString threads = mode == 1   ? QStringLiteral("serialized, worker connections without mutex")
                            : mode == 2 ? QStringLiteral("multi-thread")
                                        : QStringLiteral("single-thread");
    return QStringLiteral("SQLite %1, %2").arg(QString::fromLatin1(sqlite3_libversion()), threads);
}

} // namespace zd::store
