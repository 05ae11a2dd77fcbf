#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zd::store {

// The server's own queue for the database's write lock: writers are let in one at a time in the
// order they asked, each waiting on a condition of its own, so that none sleeps and retries in
// SQLite's busy handler. Taken before BEGIN IMMEDIATE and given back after COMMIT or ROLLBACK.
// SQLite's lock stays the one that counts; this queue only keeps the server's writers off it
// while another of them holds it.
class WriteLock
{
public:
    WriteLock() = default;
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    // Throws StoreError when the calling thread holds it already (through another connection to
    // the same file): it would wait for itself for ever.
    void lock();
    void unlock();

    // How many writers have asked for the lock so far, and how many of them had to wait; for the
    // tests and the benches.
    std::uint64_t granted() const;
    std::uint64_t waited() const;
    // Writers waiting now, not counting the holder.
    int queued() const;
    // Whether the calling thread holds the lock.
    bool heldHere() const;

private:
    struct Waiter
    {
        std::condition_variable wake;
        std::thread::id thread;
        bool admitted = false;
        Waiter* next = nullptr;
    };

    mutable std::mutex mutex_;
    bool held_ = false;
    std::thread::id holder_;
    Waiter* first_ = nullptr;
    Waiter* last_ = nullptr;
    int queued_ = 0;
    std::uint64_t granted_ = 0;
    std::uint64_t waited_ = 0;
};

// Holds a lock for its lifetime; releases it on every path, an exception included.
class WriteLockGuard
{
public:
    explicit WriteLockGuard(WriteLock& lock) : lock_(&lock) { lock_->lock(); }
    ~WriteLockGuard() { release(); }
    WriteLockGuard(const WriteLockGuard&) = delete;
    WriteLockGuard& operator=(const WriteLockGuard&) = delete;

    void release()
    {
        if (lock_)
            lock_->unlock();
        lock_ = nullptr;
    }

private:
    WriteLock* lock_;
};

} // namespace zd::store
