#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>

struct sqlite3;

namespace zd::store {

enum class GenericAccess;

// Every failure of the store: an SQLite error, a refused statement, a broken rule. The text is
// meant for the operator's message box, so it names what failed.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Longest text or blob one value may hold; well above a photo, well below memory trouble.
constexpr int kMaxValueBytes = 64 * 1024 * 1024;
// How long a write waits for the lock a writer outside the server holds (a backup, an
// administrator's tool): longer than the longest dedicated method and several times the time
// limit of a client's statement text. The server's own writers queue on the file's WriteLock.
constexpr int kBusyTimeoutMs = 20000;

struct SharedFile;

// One SQLite connection, owned by one worker at a time, so it runs without a mutex of its own:
// never use it from two threads at once. Opened in WAL mode with synchronous=FULL (the workers'
// connections share their syncs, see shareWalSyncs),
// a busy timeout (for writers outside this process; the writers of this process queue on the
// file's WriteLock), double-quoted strings and extension loading off, a bounded value length, the
// generic-SQL authorizer installed (disarmed) and a progress handler that enforces an armed time
// limit. Foreign keys stay off: the schema declares none and the methods keep the references.
class Connection
{
public:
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* handle() const;
    QString path() const;

    // Runs SQL text that returns no rows (one or more statements); throws StoreError.
    void exec(const QString& sql);

    // The file's write lock, shared by this process's connections to it, taken for this
    // connection before it starts writing and given back once its transaction has ended.
    // Taking it twice is a no-op; so is giving it back when not held.
    // Giving it back after a commit syncs the commit (shareWalSyncs), the next writer already in.
    // A connection lent to a WriterTurn leaves both to the turn.
    void takeWriteLock();
    void releaseWriteLock();
    bool holdsWriteLock() const;
    SharedFile& sharedFile() const;
    // Reads through a mapping of the file, or through the page cache. SQLite drops a connection's
    // whole mapping whenever another connection has committed, and faults it in again on the next
    // read: worth it for a query over many pages, not for a writer's few (writers stop the
    // process's other threads with every unmapping and hold the write lock meanwhile).
    void mapFile(bool mapped) noexcept;
    // Returns once the last commit is on disk; throws StoreError when its sync failed. On a
    // connection lent to a WriterTurn it returns at once: the turn syncs when it ends.
    void awaitDurable();

    // Statements stepped after arming fail with SQLITE_INTERRUPT once the limit has passed.
    void armTimeLimit(std::chrono::milliseconds limit);
    // For SQL functions that run long, whose steps SQLite does not watch: the callback answers, for
    // its argument, whether an armed limit has passed (and records that it was hit). The argument
    // stays valid as long as the connection, wherever it moves.
    using TimeCheck = bool (*)(void* state);
    TimeCheck timeCheck() const;
    void* timeCheckArgument() const;
    void disarmTimeLimit();
    bool timeLimitHit() const;

    // While armed, statements prepared or stepped may only read and change shop tables, and
    // before the login only read the few of beforeLoginTables().
    void armGenericSql(GenericAccess access);
    void disarmGenericSql();
    bool genericSqlArmed() const;
    // What the authorizer refused last, for the error text; empty when nothing was refused.
    QString lastDenial() const;

    // The error text of the connection, with the authorizer's or the time limit's reason.
    QString errorText() const;

    struct State;
    State& state() const { return *state_; }

    // Runs the server's own statements unrestricted: pauses the authorizer and the time limit
    // for its lifetime and restores both after.
    class ServerScope
    {
    public:
        explicit ServerScope(Connection& db);
        ~ServerScope();
        ServerScope(const ServerScope&) = delete;
        ServerScope& operator=(const ServerScope&) = delete;

    private:
        State& state_;
        bool genericSqlArmed_;
        bool timeLimitArmed_;
    };

private:
    explicit Connection(std::unique_ptr<State> state);
    friend Connection openConnection(const QString& path);
    std::unique_ptr<State> state_;
};

// Opens (creating if need be) the database file; throws StoreError.
Connection openConnection(const QString& path);

// How often SQLite's busy handler has been called on this process's connections: it stays at zero
// while only the server's own writers, queued on their WriteLock, write.
std::uint64_t busyHandlerCalls();

// Arms the time limit for one call and disarms it on every path.
class TimeLimitGuard
{
public:
    TimeLimitGuard(Connection& db, std::chrono::milliseconds limit);
    ~TimeLimitGuard();
    TimeLimitGuard(const TimeLimitGuard&) = delete;
    TimeLimitGuard& operator=(const TimeLimitGuard&) = delete;

private:
    Connection& db_;
};

// Arms the generic-SQL authorizer around the client's statements and disarms it on every path.
class GenericSqlGuard
{
public:
    GenericSqlGuard(Connection& db, GenericAccess access);
    ~GenericSqlGuard();
    GenericSqlGuard(const GenericSqlGuard&) = delete;
    GenericSqlGuard& operator=(const GenericSqlGuard&) = delete;

private:
    Connection& db_;
};

} // namespace zd::store
