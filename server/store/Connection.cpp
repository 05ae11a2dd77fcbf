/*
 * Opens SQLite connections with fixed settings and wraps each handle in a Connection, whose
 * heap-allocated State is what the callbacks read. Arming a time limit or the generic-SQL rule
 * only sets fields in that State; the progress handler and authorizer, installed once at opening,
 * consult them while statements run. A writer takes the file's lock, commits, gives the lock back,
 * which syncs the commit, and learns from awaitDurable whether that sync failed. The guard classes
 * at the end tie arming to a scope, while ServerScope suspends both restrictions and puts them
 * back.
 */
#include "server/store/Connection.h"

#include "server/store/Authorizer.h"
#include "server/store/ConnectionState.h"
#include "server/store/WalSync.h"

#include <sqlite3.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <utility>

namespace zd::store {

namespace {

// Checked every so many virtual-machine steps; cheap next to the steps themselves.
constexpr int kProgressSteps = 1000;
// SQLite's own ceiling unless built with a higher one; beyond it pages are read as before.
constexpr qint64 kMappedBytes = 2LL * 1024 * 1024 * 1024;

bool timeIsUp(void* p)
{
    // The hit flag outlives disarming and is cleared only by the next armTimeLimit, so the cause
    // can still be told once the guard is gone.
    auto* s = static_cast<Connection::State*>(p);
    if (!s->timeLimitArmed)
        return false;
    if (std::chrono::steady_clock::now() < s->deadline)
        return false;
    s->timeLimitHit = true;
    return true;
}

int progressHandler(void* p)
{
    // A nonzero answer makes SQLite abandon the running statement with SQLITE_INTERRUPT, the code
    // errorText looks for.
    return timeIsUp(p) ? 1 : 0;
}

std::atomic<std::uint64_t> busyCalls{0};

// SQLite's own busy timeout, counted: naps growing from 1 to 100 ms until kBusyTimeoutMs in all.
int busyWait(void*, int count)
{
    // Relaxed order is enough: the number stands alone and no other data is published through it.
    busyCalls.fetch_add(1, std::memory_order_relaxed);
    static constexpr int naps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    // Entry i is the sum of the naps before it, so the two tables must change together: napped[3]
    // = 1 + 2 + 5 = 8.
    static constexpr int napped[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int last = int(std::size(naps)) - 1;
    int nap = naps[std::min(count, last)];
    // Past the table every nap is 100 ms: count 12 gives 228 + 100 = 328 ms already slept. At
    // count 208 that is 19928, so the nap is cut to 72 ms; at count 209 nothing remains and the 0
    // returned makes SQLite give up with a busy error.
    const int prior = count <= last ? napped[count] : napped[last] + nap * (count - last);
    if (prior + nap > kBusyTimeoutMs) {
        nap = kBusyTimeoutMs - prior;
        if (nap <= 0)
            return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(nap));
    return 1;
}

void configure(sqlite3* db, int op, int value, const char* what)
{
    // SQLite writes back the setting now in force. Starting at -1, which matches neither 0 nor 1,
    // a value that was never filled in counts as a failure too.
    int result = -1;
    if (sqlite3_db_config(db, op, value, &result) != SQLITE_OK || result != value)
        throw StoreError(QStringLiteral("cannot set %1 on the database connection").arg(QLatin1String(what)));
}

} // namespace

StoreError::StoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

Connection::Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}
Connection::Connection(Connection&&) noexcept = default;
// The connection being replaced is wound up first, in the destructor's order: sync, close, then
// release. A moved-from object has no state, hence the null checks.
Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        if (state_ && state_->db) {
            syncUnsyncedCommit(*state_);
            sqlite3_close_v2(state_->db);
        }
        if (state_)
            releaseWriteLock(); // closing ended its transaction
        state_ = std::move(other.state_);
    }
    return *this;
}

Connection::~Connection()
{
    if (state_ && state_->db) {
        syncUnsyncedCommit(*state_); // through the descriptor closing takes away
        sqlite3_close_v2(state_->db);
    }
    if (state_)
        releaseWriteLock();
}

sqlite3* Connection::handle() const
{
    return state_->db;
}

QString Connection::path() const
{
    return state_->path;
}

void Connection::takeWriteLock()
{
    // The lock is not counted: however often it was taken, one release gives it back.
    if (state_->holdsWriteLock)
        return;
    state_->shared->writeLock.lock();
    state_->holdsWriteLock = true;
}

void Connection::releaseWriteLock()
{
    if (!state_->holdsWriteLock || state_->lent)
        return;
    state_->holdsWriteLock = false;
    state_->shared->writeLock.unlock();
    // Comes after the unlock so that the disk wait does not hold up the next writer. Nothing is
    // thrown here; awaitDurable reports a failure.
    syncUnsyncedCommit(*state_);
}

void Connection::mapFile(bool mapped) noexcept
{
    if (state_->mapped == mapped || state_->writesForOthers)
        return;
    // Cannot fail for a valid size; a connection left as it was only reads more slowly.
    const QByteArray pragma = "PRAGMA mmap_size=" + QByteArray::number(mapped ? kMappedBytes : 0);
    if (sqlite3_exec(state_->db, pragma.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        state_->mapped = mapped;
}

void Connection::awaitDurable()
{
    if (state_->lent)
        return; // the turn's to sync, once the lock has gone
    syncUnsyncedCommit(*state_);
    // The exchange empties the stored failure, so it is thrown once and does not reappear after a
    // later commit.
    if (!state_->syncFailure.isEmpty())
        throw StoreError(std::exchange(state_->syncFailure, QString()));
}

bool Connection::holdsWriteLock() const
{
    return state_->holdsWriteLock;
}

SharedFile& Connection::sharedFile() const
{
    return *state_->shared;
}

std::uint64_t busyHandlerCalls()
{
    return busyCalls.load(std::memory_order_relaxed);
}

QString Connection::errorText() const
{
    // Both conditions are needed: the flag may remain from an earlier statement, and the error
    // code tells whether the latest failure was an interruption.
    if (state_->timeLimitHit && sqlite3_errcode(state_->db) == SQLITE_INTERRUPT)
        return QStringLiteral("the statement ran longer than its time limit and was stopped");
    QString text = QString::fromUtf8(sqlite3_errmsg(state_->db));
    // The refusal is added only while the rule is armed, so callers must fetch the text before
    // their GenericSqlGuard ends.
    if (state_->genericSqlArmed && !state_->lastDenial.isEmpty())
        text += QStringLiteral(" (") + state_->lastDenial + QLatin1Char(')');
    return text;
}

void Connection::exec(const QString& sql)
{
    char* message = nullptr;
    // Otherwise a refusal from an earlier statement could be attached to this one's error.
    state_->lastDenial.clear();
    // Execution stops at the first failing statement; those before it are not undone unless the
    // text or the caller opened a transaction.
    const int rc = sqlite3_exec(state_->db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        QString text = errorText();
        if (message && text.isEmpty())
            text = QString::fromUtf8(message);
        sqlite3_free(message);
        throw StoreError(text);
    }
}

void Connection::armTimeLimit(std::chrono::milliseconds limit)
{
    state_->timeLimitHit = false;
    state_->deadline = std::chrono::steady_clock::now() + limit;
    state_->timeLimitArmed = true;
}

void Connection::disarmTimeLimit()
{
    state_->timeLimitArmed = false;
}

Connection::TimeCheck Connection::timeCheck() const
{
    // Shares the progress handler's test, so a function that stops itself on a true answer also
    // leaves timeLimitHit set.
    return timeIsUp;
}

void* Connection::timeCheckArgument() const
{
    return state_.get();
}

bool Connection::timeLimitHit() const
{
    return state_->timeLimitHit;
}

void Connection::armGenericSql(GenericAccess access)
{
    state_->lastDenial.clear();
    state_->genericAccess = access;
    state_->genericSqlArmed = true;
}

void Connection::disarmGenericSql()
{
    state_->genericSqlArmed = false;
}

bool Connection::genericSqlArmed() const
{
    return state_->genericSqlArmed;
}

QString Connection::lastDenial() const
{
    return state_->lastDenial;
}

Connection::ServerScope::ServerScope(Connection& db)
    : state_(*db.state_), genericSqlArmed_(state_.genericSqlArmed), timeLimitArmed_(state_.timeLimitArmed)
{
    // Only the flag is paused, not the deadline: with a 5 s limit, 3 s spent in this scope leave 2
    // s afterwards. Nested scopes work, since the inner one saves and restores "off".
    state_.genericSqlArmed = false;
    state_.timeLimitArmed = false;
}

Connection::ServerScope::~ServerScope()
{
    state_.genericSqlArmed = genericSqlArmed_;
    state_.timeLimitArmed = timeLimitArmed_;
}

Connection openConnection(const QString& path)
{
    auto state = std::make_unique<Connection::State>();
    state->path = path;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    state->db = db;
    // Takes ownership before the result is checked, because SQLite usually hands out a handle even
    // when opening fails; each throw below then closes it.
    Connection conn(std::move(state));
    if (rc != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        throw StoreError(QStringLiteral("cannot open the database %1: %2").arg(path, text));
    }
    sqlite3_extended_result_codes(db, 1);

    // "x" is always a name, as with QUOTED_IDENTIFIER ON; never a string that hides a typo.
    configure(db, SQLITE_DBCONFIG_DQS_DML, 0, "DQS_DML");
    configure(db, SQLITE_DBCONFIG_DQS_DDL, 0, "DQS_DDL");
    configure(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, "ENABLE_LOAD_EXTENSION");
    configure(db, SQLITE_DBCONFIG_DEFENSIVE, 1, "DEFENSIVE");
    configure(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, "TRUSTED_SCHEMA");
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_busy_handler(db, busyWait, nullptr);
    // SQLite's own full name for the file, so that a relative and an absolute spelling of one path
    // lead to the same shared state.
    const char* file = sqlite3_db_filename(db, "main");
    conn.state_->shared = sharedFileFor(file ? QString::fromUtf8(file) : QString());

    // The money in this file must survive a power cut: WAL with a full sync at each commit.
    {
        sqlite3_stmt* stmt = nullptr;
        QString mode;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            throw StoreError(QStringLiteral("cannot put the database %1 into WAL mode: %2")
                                 .arg(path, mode.isEmpty() ? conn.errorText() : mode));
    }
    conn.exec(QStringLiteral("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF"));
    // Pages read straight from the file's mapping instead of one read call and copy each: a report
    // over a year visits far more pages than the page cache holds. Writes still go through the WAL.
    conn.mapFile(true);

    // The callbacks get the State's address, not the Connection's: it stays the same when conn is
    // returned or moved.
    sqlite3_progress_handler(db, kProgressSteps, progressHandler, conn.state_.get());
    sqlite3_set_authorizer(db, storeAuthorizer, conn.state_.get());
    return conn;
}

TimeLimitGuard::TimeLimitGuard(Connection& db, std::chrono::milliseconds limit) : db_(db)
{
    db_.armTimeLimit(limit);
}

TimeLimitGuard::~TimeLimitGuard()
{
    // Disarms outright instead of restoring an earlier limit, so guards on one connection must not
    // be nested: the inner one's end would lift the outer limit.
    db_.disarmTimeLimit();
}

GenericSqlGuard::GenericSqlGuard(Connection& db, GenericAccess access) : db_(db)
{
    db_.armGenericSql(access);
}

GenericSqlGuard::~GenericSqlGuard()
{
    // Leaves lastDenial readable, though errorText no longer adds it.
    db_.disarmGenericSql();
}

} // namespace zd::store
