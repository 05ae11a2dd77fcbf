/*
 * Lets the writers of one database file in one at a time and measures how long each holds the
 * lock. A thread takes a free lock at once; otherwise it links a waiter into a list and sleeps
 * until unlock passes ownership to it as head of that list. The time points set at grant, wake-up
 * and commit start become histogram entries when the lock is given back. Callers that name the
 * same path share one SharedFile for as long as one of them keeps it alive.
 */
#include "server/store/WriteLock.h"

#include "server/store/Connection.h"
#include "server/store/SharedFile.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zd::store {

void DurationHistogram::add(std::chrono::nanoseconds d)
{
    d = std::max(d, std::chrono::nanoseconds(0));
    const double micros = double(d.count()) / 1e3;
    int bucket = 0;
    // Bucket b ends at 2^(b/8) microseconds: 1000 has the log2 9.97, times 8 is 79.7, so it goes
    // to bucket 80, which ends at 1024. Times up to 1 go to bucket 0, overlong ones to the last.
    if (micros > 1)
        bucket = std::min(kBuckets - 1, int(std::ceil(std::log2(micros) * kPerDoubling)));
    ++buckets_[size_t(bucket)];
    ++count_;
    total_ += d;
    max_ = std::max(max_, d);
}

double DurationHistogram::meanMs() const
{
    return count_ ? double(total_.count()) / 1e6 / double(count_) : 0;
}

double DurationHistogram::maxMs() const
{
    return double(max_.count()) / 1e6;
}

double DurationHistogram::percentileMs(double p) const
{
    if (count_ == 0)
        return 0;
    const auto rank = std::max<std::uint64_t>(1, std::uint64_t(std::ceil(p * double(count_))));
    std::uint64_t seen = 0;
    for (int b = 0; b < kBuckets; ++b) {
        seen += buckets_[size_t(b)];
        if (seen >= rank)
            return std::min(std::exp2(double(b) / kPerDoubling) / 1e3, maxMs());
    }
    return maxMs();
}

void WriteLock::lock()
{
    lock(false);
}

void WriteLock::lockAhead()
{
    lock(true);
}

bool WriteLock::tryLock()
{
    std::lock_guard hold(mutex_);
    if (held_)
        return false;
    held_ = true;
    holder_ = std::this_thread::get_id();
    grantedAt_ = resumedAt_ = std::chrono::steady_clock::now();
    return true;
}

void WriteLock::lock(bool ahead)
{
    std::unique_lock hold(mutex_);
    const std::thread::id me = std::this_thread::get_id();
    if (held_ && holder_ == me)
        throw StoreError(
            QStringLiteral("this thread already writes to the database through another connection"));
    ++granted_;
    if (!held_) {
        held_ = true;
        holder_ = me;
        grantedAt_ = resumedAt_ = std::chrono::steady_clock::now();
        return;
    }
    ++waited_;
    // Lives on this thread's stack: unlock takes it off the list before setting admitted, and the
    // wait below ends only on admitted.
    Waiter waiter;
    waiter.thread = me;
    if (ahead) {
        waiter.next = first_;
        first_ = &waiter;
        if (!last_)
            last_ = &waiter;
    } else {
        if (last_)
            last_->next = &waiter;
        else
            first_ = &waiter;
        last_ = &waiter;
    }
    ++queued_;
    waiter.wake.wait(hold, [&waiter] { return waiter.admitted; });
    resumedAt_ = std::chrono::steady_clock::now();
}

void WriteLock::unlock()
{
    std::lock_guard hold(mutex_);
    const auto now = std::chrono::steady_clock::now();
    times_.held.add(now - grantedAt_);
    times_.wake.add(resumedAt_ - grantedAt_);
    times_.statements.add((committing_ ? committingAt_ : now) - resumedAt_);
    if (committing_)
        times_.commit.add(now - committingAt_);
    committing_ = false;
    // Already the grant time of the next holder, whose own thread sets resumedAt_ once it runs;
    // the difference is its wake-up time.
    grantedAt_ = now;
    Waiter* next = first_;
    if (!next) {
        held_ = false;
        holder_ = {};
        return;
    }
    // Handed straight to the first in line: the lock never looks free to a later arrival.
    first_ = next->next;
    if (!first_)
        last_ = nullptr;
    --queued_;
    holder_ = next->thread;
    next->admitted = true;
    // Notified under the mutex, because the waiter's thread could otherwise return and destroy the
    // condition while it is still in use.
    next->wake.notify_one();
}

std::uint64_t WriteLock::granted() const
{
    std::lock_guard hold(mutex_);
    return granted_;
}

std::uint64_t WriteLock::waited() const
{
    std::lock_guard hold(mutex_);
    return waited_;
}

int WriteLock::queued() const
{
    std::lock_guard hold(mutex_);
    return queued_;
}

bool WriteLock::heldHere() const
{
    std::lock_guard hold(mutex_);
    return held_ && holder_ == std::this_thread::get_id();
}

void WriteLock::markCommitting()
{
    std::lock_guard hold(mutex_);
    committing_ = true;
    committingAt_ = std::chrono::steady_clock::now();
}

HoldTimes WriteLock::holdTimes() const
{
    std::lock_guard hold(mutex_);
    return times_;
}

void WriteLock::resetHoldTimes()
{
    std::lock_guard hold(mutex_);
    times_ = {};
}

std::shared_ptr<SharedFile> sharedFileFor(const QString& path)
{
    if (path.isEmpty())
        return std::make_shared<SharedFile>();
    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<SharedFile>> files;
    std::lock_guard hold(mutex);
    std::shared_ptr<SharedFile> file = files[path].lock();
    if (file)
        return file;
    // The lookup above has just inserted an empty entry for a new path; it counts as expired, goes
    // here with the dead ones and is added again below.
    std::erase_if(files, [](const auto& entry) { return entry.second.expired(); });
    file = std::make_shared<SharedFile>();
    files[path] = file;
    return file;
}

} // namespace zd::store
