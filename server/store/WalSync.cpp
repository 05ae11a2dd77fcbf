#include "server/store/WalSync.h"

#include "server/store/Checkpointer.h"
#include "server/store/ConnectionState.h"
#include "server/store/SharedFile.h"

#include <sqlite3.h>

#include <algorithm>

namespace zd::store {

namespace {

// The sync SQLite runs on the WAL at a commit with synchronous=FULL, through this connection's
// own descriptor of the file.
QString syncWalFileOf(sqlite3* db)
{
    sqlite3_file* wal = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK || !wal ||
        !wal->pMethods)
        return QStringLiteral("the database's write-ahead log is not open");
    const int rc = wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK)
        return QStringLiteral("cannot write the database's log to disk: %1")
            .arg(QString::fromUtf8(sqlite3_errstr(rc)));
    return {};
}

} // namespace

void shareWalSyncs(Connection& db)
{
    handCheckpointsOver(db);
    db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    db.state().sharesSyncs = true;
}

WalSyncCounts walSyncCounts(SharedFile& file)
{
    std::lock_guard hold(file.syncs.mutex);
    return {file.syncs.committed, file.syncs.syncs, file.syncs.durable};
}

int noteWalCommit(Connection::State& state)
{
    if (!state.sharesSyncs)
        return SQLITE_OK;
    WalSyncs& syncs = state.shared->syncs;
    {
        std::lock_guard hold(syncs.mutex);
        state.unsyncedCommit = ++syncs.committed;
    }
    if (state.holdsWriteLock)
        return SQLITE_OK;
    syncUnsyncedCommit(state);
    if (state.syncFailure.isEmpty())
        return SQLITE_OK;
    state.syncFailure.clear(); // reported by the statement itself
    return SQLITE_IOERR_FSYNC;
}

// Why an answered commit is as durable as at synchronous=FULL:
// - A commit's frames are written to the WAL before SQLite's write lock goes, and its number is
//   taken after that, so a sync begun once the number exists covers the frames (fdatasync of the
//   file, whichever descriptor). The caller answers only after such a sync has ended well. A
//   commit on a SharedWriter's connection is numbered there and synced by the worker whose turn
//   made it, through its own connection's descriptor, once the turn has given the lock back.
// - Until then the frames may only be lost, never overwritten unsynced: a checkpoint (the
//   checkpointer's or a worker's, at any synchronous but OFF) syncs the WAL before it copies
//   frames and the database after, and only a WAL fully copied that way is started again from its
//   front or truncated; the new header is synced before the first frame after it. The
//   checkpointer syncs the database file itself after the passes it makes without the write lock,
//   so that its pass holding the lock has only its own pages to sync; that adds a sync and moves
//   none. Once such a sync has failed it checkpoints no more (its descriptor has reported the
//   error, SQLite's sync through it would not) and the file's writes fail.
// - A commit that lost its frames to a power cut was never answered, and none after it either: a
//   commit is numbered after every frame before it, and recovery stops at the first bad frame.
// - A failed sync leaves the file failed for every later commit (the disk may have dropped pages
//   under them): the server's writes answer an error from then on.
// What does change: another connection may read a commit in the milliseconds before its sync; a
// power cut then can lose a commit that a reader saw, though its own call was never answered.
void syncUnsyncedCommit(Connection::State& state)
{
    const std::uint64_t mine = state.unsyncedCommit;
    if (mine == 0)
        return;
    state.unsyncedCommit = 0;
    WalSyncs& syncs = state.shared->syncs;
    std::unique_lock hold(syncs.mutex);
    while (syncs.durable < mine && syncs.failure.isEmpty()) {
        if (syncs.syncing) {
            syncs.finished.wait(hold);
            continue;
        }
        const std::uint64_t upTo = syncs.committed;
        const auto beforeSync = syncs.beforeSync;
        syncs.syncing = true;
        hold.unlock();
        QString failure;
        if (beforeSync && !beforeSync(upTo))
            failure = QStringLiteral("cannot write the database's log to disk: the disk refused");
        if (failure.isEmpty())
            failure = syncWalFileOf(state.db);
        hold.lock();
        syncs.syncing = false;
        ++syncs.syncs;
        if (failure.isEmpty())
            syncs.durable = std::max(syncs.durable, upTo);
        else
            syncs.failure = failure;
        syncs.finished.notify_all();
    }
    if (syncs.durable < mine)
        state.syncFailure = syncs.failure;
}

} // namespace zd::store
