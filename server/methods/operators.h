#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace zd::store {
class Connection;
}

namespace zd::server {

struct CallContext;

// Consecutive wrong passwords per name (operator names, member numbers; without regard to case),
// in memory for the server's run and shared by every worker. The first kFreeFailures failures cost
// nothing; from then on each failure locks the name for a window that starts at kFirstLock and
// doubles with every further failure up to kLongestLock. While locked nothing is checked. Each
// check is begun and ended here: once the name has failed, one check at a time is in flight for
// it, so that parallel connections cannot each slip a guess in as a lock window ends.
class LoginLimiter
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFreeFailures = 3;
    static constexpr std::chrono::milliseconds kFirstLock{1000};
    static constexpr std::chrono::milliseconds kLongestLock{60000};
    static constexpr std::chrono::milliseconds kLongestWait{30000};

    // How long the operator must still wait at `now`; zero when he may try.
    std::chrono::milliseconds waitLeft(const QString& name, Clock::time_point now) const;
    // Starts a check of his password: zero when it may go, and it is then in flight until end();
    // otherwise how long he is locked out. Checks run side by side only while all of them failing
    // would stay within the free failures; a further one waits for those in flight to end (at
    // most kLongestWait, then it is refused for a second), so only wrong passwords count.
    std::chrono::milliseconds begin(const QString& name, Clock::time_point now);
    // Ends a begun check: `right` counts it as a success or a failure; nothing counts it as neither.
    void end(const QString& name, std::optional<bool> right, Clock::time_point now);
    void recordFailure(const QString& name, Clock::time_point now);
    // A right password clears the count.
    void recordSuccess(const QString& name);

    // The lock window that follows the given number of consecutive failures; zero below the limit.
    static std::chrono::milliseconds lockAfter(int failures);

private:
    struct Entry
    {
        int failures = 0;
        int inFlight = 0;
        Clock::time_point lockedUntil;
    };
    static QString keyOf(const QString& name) { return name.toCaseFolded(); }

    mutable std::mutex m_mutex;
    std::condition_variable m_checkEnded;
    QHash<QString, Entry> m_entries;
};

// The limiter of this server run, used by every method that checks an operator's password.
LoginLimiter& loginLimiter();
// The limiter of the members' consumption passwords, by member number, with the same limits.
LoginLimiter& memberPasswordLimiter();

// Result_Str of a refusal by the limiter: the whole seconds still to wait, rounded up.
QString lockedOutText(std::chrono::milliseconds wait);

// "admin", the system's operator, without regard to case as the login list compares names.
bool isAdminName(const QString& name);

// One operator row as the server's checks need it; storedPassword is "" or a hash.
struct OperatorRecord
{
    qint64 rowid = 0;
    QString id;
    QString name; // as the row holds it
    QString storedPassword;
    QString basicSettings;
};

// The first row (by rowid) whose name matches without regard to case, as at the client's login.
std::optional<OperatorRecord> findOperator(store::Connection& db, const QString& name);

// The one check of a password against its stored form ("" or a hash) under a limiter, `who`
// being the name it counts under: while `who` is locked out nothing is checked (Refusal
// ResultCode::LockedOut); a wrong password counts as a failure (Refusal ResultCode::WrongPassword
// with `wrongText`); a right one clears the count.
void checkLimitedPassword(const QString& who, const QString& stored, const QString& password,
                          const QString& wrongText, LoginLimiter& limiter);

// The one check of an operator's password, for the login and the password change alike: while
// the limiter holds him locked out nothing is checked (Refusal ResultCode::LockedOut); a wrong
// password counts as a failure (Refusal ResultCode::WrongPassword with `wrongText`); a right one
// clears his count.
void checkOperatorPassword(const OperatorRecord& op, const QString& password, const QString& wrongText,
                           LoginLimiter& limiter = loginLimiter());

// Sets the stored password of one row, but only while it still holds `expected`, so that a
// change made since the old password was checked is not overwritten. False when it was not set.
bool replaceStoredPassword(store::Connection& db, qint64 rowid, const QString& expected,
                           const QString& stored);

// Records the login of a client run (czydl) in the session file: its connection id, the operator
// and the time "yyyy-mm-dd hh:mm:ss". A second login of the same run replaces the first. The file
// is a record for the shop; what admits a connection is the session book.
void recordSession(store::Connection& sessions, const QString& appId, const QString& userName,
                   const QString& now);

// The logins of client runs in this server run, by connection id, shared by every worker. A login
// gets a random secret that only its client knows; the book keeps its hash. A connection is
// admitted by the login made on it, or by presenting the secret when its run connects again. A
// login ends with a new login of the run, the logout, a change of the operator's password or his
// deletion, the end of the server run, and once unused for the idle limit.
class SessionBook
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kDefaultIdleLimit{12 * 3600};

    void setIdleLimit(std::chrono::seconds limit);
    // A new login of the run in place of any earlier one: the secret for its client, and the hash
    // the book keeps in *hash.
    QString admit(const QString& appId, const QString& name, QByteArray* hash, Clock::time_point now);
    // The operator of the run's login when `secret` is its secret and it is still alive (its hash
    // into *hash); counts as use.
    std::optional<QString> resume(const QString& appId, const QString& secret, QByteArray* hash,
                                  Clock::time_point now);
    // The operator of the run's login with that hash while it is alive; counts as use.
    std::optional<QString> touch(const QString& appId, const QByteArray& hash, Clock::time_point now);
    void rename(const QString& oldName, const QString& newName);
    // Ends every login of that operator but the one of run `keep`.
    void forget(const QString& name, const QString& keep = {});
    void end(const QString& appId);

private:
    struct Entry
    {
        QString name;
        QByteArray hash;
        Clock::time_point lastUse;
    };
    std::optional<QString> use(const QString& appId, const QByteArray& hash, Clock::time_point now);

    std::mutex m_mutex;
    std::chrono::seconds m_idleLimit = kDefaultIdleLimit;
    QHash<QString, Entry> m_entries;
};

SessionBook& sessionBook();

// Counts the changes of the operator list in this server run, from 1: a session whose operator
// was read at an older version reads him again, so a renamed operator goes on under his new
// name and a deleted one is logged out on every connection.
quint64 operatorListVersion();
void operatorListChanged();

// The logins of a renamed operator go with his new name.
void renameSessionsOf(store::Connection& sessions, const QString& oldName, const QString& newName);
// Ends every login of that operator but the one of run `keep`: his client runs must log in again.
void forgetSessionsOf(store::Connection& sessions, const QString& userName, const QString& keep = {});
// After a change of his password: his logins on every other run end; a failure to follow in the
// session file is logged.
void forgetOtherLogins(CallContext& context, const QString& userName);
// Ends the login of this connection's client run, in the book and in the recorded logins.
void endLogin(CallContext& context);

// The operator admitted for the connection's client run; empty before its login and once the
// login has ended. A new connection of the run (the link dropped) is admitted only when its
// opening presented the login's secret; the first call after a change of the operator list reads
// the operator again.
const QString& admittedOperator(CallContext& context);

} // namespace zd::server
