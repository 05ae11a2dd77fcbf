#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zd::store {

// Durations in log-spaced buckets (eight to each doubling, so a percentile is within 10%), from
// a microsecond to about a minute; what a bench prints of the write lock's holders.
class DurationHistogram
{
public:
    void add(std::chrono::nanoseconds d);
    std::uint64_t count() const { return count_; }
    double meanMs() const;
    double maxMs() const;
    // The upper edge of the bucket holding the p-th sample (0 < p <= 1), in milliseconds.
    double percentileMs(double p) const;

private:
    static constexpr int kPerDoubling = 8;
    static constexpr int kBuckets = 26 * kPerDoubling;
    std::array<std::uint64_t, kBuckets> buckets_{};
    std::uint64_t count_ = 0;
    std::chrono::nanoseconds total_{0};
    std::chrono::nanoseconds max_{0};
};

// How long writers held the lock, from granted to given back, in three parts: the wake-up of a
// waiter it was handed to (until its thread runs again), the transaction's statements, and its
// commit from the start of COMMIT. A holder that never commits has no commit part.
struct HoldTimes
{
    DurationHistogram held, wake, statements, commit;
};

// The server's own queue for the database's write lock: writers are let in one at a time in the
// order they asked (the checkpointer's pass ahead of them), each waiting on a condition of its own, so that
// none sleeps and retries in SQLite's busy handler. Taken before BEGIN IMMEDIATE and given back after COMMIT
// or ROLLBACK. SQLite's lock stays the one that counts; this queue only keeps the server's writers off it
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
    // The same, but ahead of every writer waiting now: for the checkpointer's short pass, to which
    // each writer let in before it would add its pages.
    void lockAhead();
    // Takes it only when nobody holds it: for a reader that holds writers back for a moment.
    bool tryLock();
    void unlock();

    // How many writers have asked for the lock so far, and how many of them had to wait; for the
    // tests and the benches.
    std::uint64_t granted() const;
    std::uint64_t waited() const;
    // Writers waiting now, not counting the holder.
    int queued() const;
    // Whether the calling thread holds the lock.
    bool heldHere() const;

    // Called by the holder as its COMMIT starts.
    void markCommitting();
    HoldTimes holdTimes() const;
    void resetHoldTimes();

private:
    void lock(bool ahead);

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
    std::chrono::steady_clock::time_point grantedAt_, resumedAt_, committingAt_;
    bool committing_ = false;
    HoldTimes times_;
    std::uint64_t granted_ = 0;
    std::uint64_t waited_ = 0;
};

// Holds a lock for its lifetime; releases it on every path, an exception included.
class WriteLockGuard
{
public:
    explicit WriteLockGuard(WriteLock& lock, bool ahead = false) : lock_(&lock)
    {
        if (ahead)
            lock_->lockAhead();
        else
            lock_->lock();
    }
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
