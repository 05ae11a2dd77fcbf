#pragma once

#include "server/store/WriteLock.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace zd::store {

// What the workers' commits tell the file's checkpointer: the WAL's length after the last commit
// and when it came.
struct WalWatch
{
    std::mutex mutex;
    std::condition_variable grew;
    int pages = 0;
    std::uint64_t commits = 0;
    std::chrono::steady_clock::time_point lastCommit;
    // Pages the last checkpoint copied, and how many more wake the checkpointer.
    int copied = 0;
    int passivePages = 0;
    // A WAL this long means the checkpointer lags (starved of processor time): the committing
    // worker checkpoints itself rather than let the file grow without bound.
    int laggingPages = 0;
    // Checkpointers running on the file; without one a worker's commit checkpoints as SQLite's
    // automatic checkpoint would.
    int checkpointers = 0;
};

// What the connections of this process to one database file share.
struct SharedFile
{
    WriteLock writeLock;
    WalWatch wal;
};

// The one share for the database file at `path` (its full name as SQLite reports it); a
// connection to a memory or temporary database gets one of its own.
std::shared_ptr<SharedFile> sharedFileFor(const QString& path);

} // namespace zd::store
