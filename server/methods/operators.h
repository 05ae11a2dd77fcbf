#pragma once

#include <QHash>
#include <QString>
#include <chrono>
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

    // How long the operator must still wait at `now`; zero when he may try.
    std::chrono::milliseconds waitLeft(const QString& name, Clock::time_point now) const;
    // Starts a check of his password: zero when it may go, and it is then in flight until end();
    // otherwise how long to wait (at least a second while another check of his is in flight).
    // Checks run side by side only while all of them failing would stay within the free failures.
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

// Registers the login of a client run (czydl) in the session file: its connection id, the operator
// and the time "yyyy-mm-dd hh:mm:ss". A second login of the same run replaces the first.
void recordSession(store::Connection& sessions, const QString& appId, const QString& userName,
                   const QString& now);

// Counts the changes of the operator list in this server run, from 1: a session whose operator
// was read at an older version reads him again, so a renamed operator goes on under his new
// name and a deleted one is logged out on every connection.
quint64 operatorListVersion();
void operatorListChanged();

// The recorded logins of a renamed operator go with his new name.
void renameSessionsOf(store::Connection& sessions, const QString& oldName, const QString& newName);
// Ends every recorded login of that operator: his client runs must log in again.
void forgetSessionsOf(store::Connection& sessions, const QString& userName);

// The operator admitted for the connection's client run; empty before its login. A login belongs
// to the run's connection id: when a run opens a new connection with its id (the link dropped, the
// server restarted), the first call takes over the login recorded for it, as long as that operator
// still exists; so does the first call after a change of the operator list.
const QString& admittedOperator(CallContext& context);

} // namespace zd::server
