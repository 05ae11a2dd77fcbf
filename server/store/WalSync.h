#pragma once

#include "server/store/Connection.h"

#include <cstdint>

namespace zd::store {

struct SharedFile;

// For the workers' connections: their commits run at synchronous=NORMAL, leaving the WAL unsynced,
// and each is made durable once the write lock is given back, by a sync shared with the commits
// of the other workers (see syncUnsyncedCommit). Hands the checkpoints over as well.
void shareWalSyncs(Connection& db);

struct WalSyncCounts
{
    std::uint64_t commits = 0;
    std::uint64_t syncs = 0;
    std::uint64_t durable = 0; // every commit up to this number is on disk
};
WalSyncCounts walSyncCounts(SharedFile& file);

// From the connection's WAL hook, right after a commit: numbers it. A commit made holding the
// write lock is synced when the lock goes; any other (a statement run straight on the handle) at
// once. Answers an SQLite result code.
int noteWalCommit(Connection::State& state);

// Returns once the connection's last commit is on disk, syncing the WAL itself unless a sync begun
// after that commit already covers it. A failure is left in state.syncFailure.
void syncUnsyncedCommit(Connection::State& state);

} // namespace zd::store
