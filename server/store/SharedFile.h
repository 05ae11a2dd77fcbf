#pragma once

#include "server/store/WriteLock.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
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
    // Counts the WAL's restarts from its front, so that a checkpoint's count of copied pages is
    // not taken for the new WAL's: that would hide its growth from the checkpointer.
    std::uint64_t restarts = 0;
    int passivePages = 0;
    // A WAL this long means the checkpointer lags (starved of processor time): the committing
    // worker checkpoints itself rather than let the file grow without bound.
    int laggingPages = 0;
    // Checkpointers running on the file; without one a worker's commit checkpoints as SQLite's
    // automatic checkpoint would.
    int checkpointers = 0;
    // For the tests, set before the checkpointer starts: runs before each sync of the database
    // file that the checkpointer makes itself; false fails the sync as a broken disk would.
    std::function<bool()> beforeFileSync;
};

// The WAL's syncs for the connections that share them (shareWalSyncs): their commits are numbered
// in the order they landed, and one sync at a time makes every commit numbered before it began
// durable, so that a sync serves every commit that came while the one before it ran.
struct WalSyncs
{
    std::mutex mutex;
    std::condition_variable finished;
    std::uint64_t committed = 0; // the number of the last commit
    std::uint64_t durable = 0;   // every commit up to this number is on disk
    bool syncing = false;
    std::uint64_t syncs = 0;
    // Once a sync has failed no later commit counts as durable: the pages it lost may lie under
    // them in the WAL. The server's writes fail from then on with this text.
    QString failure;
    // For the tests: runs before each sync outside the mutex, with the last commit it will cover;
    // false fails the sync as a broken disk would.
    std::function<bool(std::uint64_t upTo)> beforeSync;
};

// What the connections of this process to one database file share.
struct SharedFile
{
    WriteLock writeLock;
    WalWatch wal;
    WalSyncs syncs;
};

// The one share for the database file at `path` (its full name as SQLite reports it); a
// connection to a memory or temporary database gets one of its own.
std::shared_ptr<SharedFile> sharedFileFor(const QString& path);

} // namespace zd::store
