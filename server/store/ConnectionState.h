#pragma once

#include "server/store/Authorizer.h"
#include "server/store/Connection.h"
#include "server/store/SharedFile.h"

#include <QString>
#include <chrono>
#include <memory>

namespace zd::store {

class StatementCache;

// Lives on the heap so that the SQLite callbacks keep a stable pointer when the Connection moves.
struct Connection::State
{
    sqlite3* db = nullptr;
    QString path;
    std::shared_ptr<SharedFile> shared;
    bool holdsWriteLock = false;
    bool mapped = false;
    // A SharedWriter's connection, never mapped; lent to a WriterTurn, which holds the write lock
    // for it and syncs its commits.
    bool writesForOthers = false;
    bool lent = false;
    // Where the server's own statements on this connection are kept from call to call; none on a
    // worker's own connection, whose cache SQLite empties at every commit of another anyway.
    StatementCache* serverStatements = nullptr;
    // Commits at synchronous=NORMAL, made durable by the file's shared syncs; the number of the
    // last commit not yet known on disk (0 when none), and why its sync failed.
    bool sharesSyncs = false;
    std::uint64_t unsyncedCommit = 0;
    QString syncFailure;

    bool genericSqlArmed = false;
    GenericAccess genericAccess = GenericAccess::BeforeLogin;
    QString lastDenial;

    bool timeLimitArmed = false;
    bool timeLimitHit = false;
    std::chrono::steady_clock::time_point deadline;
};

} // namespace zd::store
