#include "server/store/WriteLock.h"

#include "server/store/Connection.h"
#include "server/store/SharedFile.h"

#include <map>

namespace zd::store {

void WriteLock::lock()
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
        return;
    }
    ++waited_;
    Waiter waiter;
    waiter.thread = me;
    if (last_)
        last_->next = &waiter;
    else
        first_ = &waiter;
    last_ = &waiter;
    ++queued_;
    waiter.wake.wait(hold, [&waiter] { return waiter.admitted; });
}

void WriteLock::unlock()
{
    std::lock_guard hold(mutex_);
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
    std::erase_if(files, [](const auto& entry) { return entry.second.expired(); });
    file = std::make_shared<SharedFile>();
    files[path] = file;
    return file;
}

} // namespace zd::store
