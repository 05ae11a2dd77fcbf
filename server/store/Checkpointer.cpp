#include "server/store/Checkpointer.h"

#include "server/store/Connection.h"
#include "server/store/ConnectionState.h"
#include "server/store/SharedFile.h"
#include "server/store/WalSync.h"

#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <thread>

namespace zd::store {

namespace {

// Where SQLite's automatic checkpoint runs, for connections with no checkpointer on their file.
constexpr int kInlineCheckpointPages = 1000;
// Passes copying the WAL while the writers go on, before the short one that holds the write lock.
constexpr int kCatchUpPasses = 4;

using WalClock = std::chrono::steady_clock;

// After each commit of a worker's connection; the write lock of SQLite is already released.
int walCommitted(void* p, sqlite3* db, const char* name, int pages)
{
    auto* state = static_cast<Connection::State*>(p);
    WalWatch* watch = &state->shared->wal;
    bool alone = false;
    bool wake = false;
    bool lagging = false;
    {
        std::lock_guard hold(watch->mutex);
        if (pages < watch->pages || pages < watch->copied) {
            // The WAL started again from its front.
            watch->copied = 0;
            ++watch->restarts;
        }
        watch->pages = pages;
        ++watch->commits;
        watch->lastCommit = WalClock::now();
        alone = watch->checkpointers == 0;
        wake = !alone && pages - watch->copied >= watch->passivePages;
        lagging = !alone && pages >= watch->laggingPages;
    }
    if (wake)
        watch->grew.notify_one();
    if ((alone && pages >= kInlineCheckpointPages) || lagging)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return noteWalCommit(*state);
}

} // namespace

void handCheckpointsOver(Connection& db)
{
    // Turning the automatic checkpoint off drops its hook; ours goes in after.
    sqlite3_wal_autocheckpoint(db.handle(), 0);
    sqlite3_wal_hook(db.handle(), walCommitted, &db.state());
}

struct Checkpointer::Run
{
    CheckpointPolicy policy;
    Connection db;
    bool stopping = false; // under the watch's mutex
    // A sync of the database file failed: no checkpoint from here on (see syncDatabaseFile).
    bool failed = false;
    std::atomic<std::uint64_t> passive{0}, locked{0}, truncated{0}, fileSyncs{0};
    std::atomic<std::int64_t> lockedNanos{0};
    std::thread thread;

    Run(Connection connection, CheckpointPolicy p) : policy(p), db(std::move(connection)) {}

    SharedFile& file() { return db.sharedFile(); }
    WalWatch& watch() { return file().wal; }

    // True when the checkpoint ran to its end; a reader still on the WAL leaves it partial.
    bool checkpoint(int mode, bool underLock)
    {
        std::optional<WriteLockGuard> writers;
        if (underLock)
            writers.emplace(file().writeLock, true);
        std::uint64_t restarts = 0;
        {
            std::lock_guard hold(watch().mutex);
            restarts = watch().restarts;
        }
        const auto start = WalClock::now();
        int log = -1;
        int copied = -1;
        const int rc = sqlite3_wal_checkpoint_v2(db.handle(), nullptr, mode, &log, &copied);
        writers.reset();
        if (underLock && mode != SQLITE_CHECKPOINT_TRUNCATE)
            lockedNanos.fetch_add(
                std::chrono::duration_cast<std::chrono::nanoseconds>(WalClock::now() - start).count());
        if (mode == SQLITE_CHECKPOINT_TRUNCATE) {
            if (rc == SQLITE_OK)
                truncated.fetch_add(1);
        } else {
            passive.fetch_add(1);
            if (underLock)
                locked.fetch_add(1);
        }
        if (copied >= 0) {
            std::lock_guard hold(watch().mutex);
            // A restart since the checkpoint began: what it copied was the old WAL's, and none of
            // the new one's is known to be copied.
            const bool restarted = watch().restarts != restarts;
            watch().copied =
                restarted || (mode == SQLITE_CHECKPOINT_TRUNCATE && rc == SQLITE_OK) ? 0 : copied;
        }
        return rc == SQLITE_OK && log == copied;
    }

    // What the passes copied made durable in the database file, outside the write lock. SQLite
    // syncs the file only after a pass that copied the WAL to its end, which a pass overtaken by
    // new commits never does: the locked pass after it would sync all of their pages while every
    // writer waits. Once a sync of the file has failed, this descriptor has reported the error and
    // SQLite's own sync through it would succeed on pages the disk may have dropped: the
    // checkpoints stop, so that the WAL that still holds those pages is never started again, and
    // the file's writes fail as after a failed sync of the WAL.
    bool syncDatabaseFile()
    {
        sqlite3_file* file = nullptr;
        int rc = sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file);
        if (rc == SQLITE_OK && (!file || !file->pMethods))
            rc = SQLITE_MISUSE;
        if (rc == SQLITE_OK && watch().beforeFileSync && !watch().beforeFileSync())
            rc = SQLITE_IOERR_FSYNC;
        if (rc == SQLITE_OK)
            rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
        fileSyncs.fetch_add(1);
        if (rc == SQLITE_OK)
            return true;
        failed = true;
        WalSyncs& syncs = this->file().syncs;
        std::lock_guard hold(syncs.mutex);
        if (syncs.failure.isEmpty())
            syncs.failure = QStringLiteral("cannot write the database file to disk: %1")
                                .arg(QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }

    // Copies the WAL without the write lock in passes, each taking what the commits during the
    // one before added, until a short tail is left or a pass gets no further (a reader holds it
    // back), and syncs the file after them.
    void catchUp()
    {
        WalWatch& w = watch();
        bool progressed = false;
        for (int pass = 0; pass < kCatchUpPasses; ++pass) {
            int before = 0;
            std::uint64_t restarts = 0;
            {
                std::lock_guard hold(w.mutex);
                before = w.copied;
                restarts = w.restarts;
            }
            checkpoint(SQLITE_CHECKPOINT_PASSIVE, false);
            std::lock_guard hold(w.mutex);
            if (w.restarts != restarts || w.copied <= before)
                break;
            progressed = true;
            if (w.pages - w.copied <= policy.passivePages / 8)
                break;
        }
        if (progressed)
            syncDatabaseFile();
    }

    void loop()
    {
        WalWatch& w = watch();
        std::unique_lock hold(w.mutex);
        // None yet: a WAL left from before is emptied at the first pause too.
        std::uint64_t truncatedAt = ~std::uint64_t(0);
        const auto tick = std::max(policy.idle / 4, std::chrono::milliseconds(5));
        const auto grown = [&] { return w.pages - w.copied >= policy.passivePages; };
        while (true) {
            w.grew.wait_for(hold, tick, [&] { return stopping || (!failed && grown()); });
            if (stopping)
                break;
            if (failed)
                continue;
            if (grown()) {
                const int before = w.copied;
                const std::uint64_t restartsBefore = w.restarts;
                hold.unlock();
                catchUp();
                hold.lock();
                // The commits that came meanwhile keep the WAL from starting again at its front.
                // Once it is long, the pages they left are copied holding the write lock, so that
                // the next writer does: a pass that makes every waiting writer wait for its syncs,
                // so once per lockedPages and not after every catch-up.
                if (!failed && w.pages >= policy.lockedPages) {
                    hold.unlock();
                    checkpoint(SQLITE_CHECKPOINT_PASSIVE, true);
                    hold.lock();
                }
                // Held back by a reader: not again before the next tick.
                if (w.copied == before && w.restarts == restartsBefore)
                    w.grew.wait_for(hold, tick, [&] { return stopping; });
                continue;
            }
            if (!failed && w.commits != truncatedAt && WalClock::now() - w.lastCommit >= policy.idle) {
                const std::uint64_t seen = w.commits;
                hold.unlock();
                // Holding the write lock, no writer of ours waits in SQLite for the truncation.
                const bool done = checkpoint(SQLITE_CHECKPOINT_TRUNCATE, true);
                hold.lock();
                if (done)
                    truncatedAt = seen;
            }
        }
        hold.unlock();
        if (!failed)
            checkpoint(SQLITE_CHECKPOINT_TRUNCATE, true);
    }
};

Checkpointer::Checkpointer(const QString& databasePath, CheckpointPolicy policy)
{
    Connection db = openConnection(databasePath);
    sqlite3_wal_autocheckpoint(db.handle(), 0);
    // Never napping for a reader or an outside writer: a busy checkpoint is tried again later.
    sqlite3_busy_handler(db.handle(), nullptr, nullptr);
    run_ = std::make_unique<Run>(std::move(db), policy);
    {
        std::lock_guard hold(run_->watch().mutex);
        ++run_->watch().checkpointers;
        run_->watch().passivePages = policy.passivePages;
        run_->watch().laggingPages = 2 * policy.lockedPages;
        run_->watch().lastCommit = WalClock::now();
    }
    run_->thread = std::thread([run = run_.get()] { run->loop(); });
}

Checkpointer::~Checkpointer()
{
    stop();
}

void Checkpointer::stop()
{
    if (!run_ || !run_->thread.joinable())
        return;
    {
        std::lock_guard hold(run_->watch().mutex);
        run_->stopping = true;
    }
    run_->watch().grew.notify_all();
    run_->thread.join();
    std::lock_guard hold(run_->watch().mutex);
    --run_->watch().checkpointers;
}

CheckpointCounts Checkpointer::counts() const
{
    return {run_->passive.load(), run_->locked.load(), double(run_->lockedNanos.load()) / 1e6,
            run_->truncated.load(), run_->fileSyncs.load()};
}

} // namespace zd::store
