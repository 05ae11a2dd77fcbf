/*
 * Guards password checks and keeps track of who is logged in. A check passes through a limiter
 * that counts failures per name and makes further tries wait; a login then lives as an entry in an
 * in-memory book, matched by the hash of a random secret. Each later admission looks the entry up
 * again, and rereads the operator's row when the list version has moved on. Limiters, book and
 * version counter are shared across connections behind mutexes or an atomic, while the session
 * table is only written here, not consulted for admission.
 */
#include "server/methods/operators.h"

#include "server/methods/Refusal.h"
#include "server/methods/WorkerStore.h"
#include "server/net/CallContext.h"
#include "server/net/Log.h"
#include "server/store/Connection.h"
#include "server/store/Passwords.h"
#include "server/store/Statement.h"

#include <QScopeGuard>

#include <sodium.h>

#include <algorithm>
#include <atomic>

namespace zd::server {

using namespace std::chrono_literals;

// With the constants as set, 3 failures give 1 s, 4 give 2 s and 8 give 32 s; 9 would give 64 s
// and is cut to 60 s.
std::chrono::milliseconds LoginLimiter::lockAfter(int failures)
{
    if (failures < kFreeFailures)
        return 0ms;
    const int doublings = failures - kFreeFailures;
    // Past this the window is at its ceiling anyway; the shift must not overflow.
    if (doublings >= 16)
        return kLongestLock;
    return std::min(kFirstLock * (1 << doublings), kLongestLock);
}

std::chrono::milliseconds LoginLimiter::waitLeft(const QString& name, Clock::time_point now) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(keyOf(name));
    if (it == m_entries.constEnd() || now >= it->lockedUntil)
        return 0ms;
    return std::chrono::ceil<std::chrono::milliseconds>(it->lockedUntil - now);
}

// With no failures yet, three checks may run at once and a fourth waits; after one failure two
// may, and after two or more just one. The deadline is fixed before the loop, so repeated wake-ups
// do not extend the total wait.
std::chrono::milliseconds LoginLimiter::begin(const QString& name, Clock::time_point now)
{
    const Clock::time_point giveUp = now + kLongestWait;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Looked up afresh on each pass: the mutex is released during the wait, and other threads
        // may then erase the entry or rehash the table, leaving an older reference dangling.
        Entry& entry = m_entries[keyOf(name)];
        if (now < entry.lockedUntil)
            return std::chrono::ceil<std::chrono::milliseconds>(entry.lockedUntil - now);
        if (entry.inFlight == 0 || entry.failures + entry.inFlight < kFreeFailures) {
            ++entry.inFlight;
            return 0ms;
        }
        // Had all checks in flight failed, this one would be past the free failures: it waits
        // for them, so that a right password gets in while guesses still go one at a time.
        if (m_checkEnded.wait_until(lock, giveUp) == std::cv_status::timeout)
            return kFirstLock;
        // The lock window may have been set during the wait, so it must be compared with the
        // present time; max keeps a caller's later `now` from running backwards.
        now = std::max(now, Clock::now());
    }
}

// Must follow each begin() that returned zero, or the name's place stays taken and later checks
// wait in vain.
void LoginLimiter::end(const QString& name, std::optional<bool> right, Clock::time_point now)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(keyOf(name));
        if (it != m_entries.end() && it->inFlight > 0)
            --it->inFlight;
    }
    // An empty `right` equals neither true nor false, so nothing is recorded. The mutex is
    // released before this point because both record methods lock it themselves and it is not
    // recursive.
    if (right == true)
        recordSuccess(name);
    else if (right == false)
        recordFailure(name, now);
    // Comes after the recording, so that woken checks see the new count and lock window. All are
    // woken because checks of different names wait on the same condition.
    m_checkEnded.notify_all();
}

void LoginLimiter::recordFailure(const QString& name, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    Entry& entry = m_entries[keyOf(name)];
    // The cap keeps the counter from overflowing; lockAfter() reaches its ceiling long before it.
    entry.failures = std::min(entry.failures + 1, 1000000);
    // For the first two failures the window is zero, so lockedUntil equals `now` and nothing is
    // locked; the third sets the first real window.
    entry.lockedUntil = now + lockAfter(entry.failures);
}

void LoginLimiter::recordSuccess(const QString& name)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(keyOf(name));
    if (it == m_entries.end())
        return;
    // Checks still in flight keep their place; the count starts again.
    if (it->inFlight > 0)
        *it = Entry{0, it->inFlight, {}};
    else
        m_entries.erase(it);
}

LoginLimiter& loginLimiter()
{
    static LoginLimiter limiter;
    return limiter;
}

LoginLimiter& memberPasswordLimiter()
{
    static LoginLimiter limiter;
    return limiter;
}

QString lockedOutText(std::chrono::milliseconds wait)
{
    // Rounds up: 1001 ms reads as 2 seconds, and even a wait of zero reads as 1.
    const auto seconds = std::max<qint64>(1, (wait.count() + 999) / 1000);
    return QStringLiteral("密码错误次数过多，请%1秒后再试！").arg(seconds);
}

bool isAdminName(const QString& name)
{
    return name.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0;
}

std::optional<OperatorRecord> findOperator(store::Connection& db, const QString& name)
{
    store::Connection::ServerScope server(db);
    store::Statement s(db, QStringLiteral("SELECT rowid, id, U_Name, U_Pass, Basic_Settings FROM Users "
                                          "WHERE U_Name = ? ORDER BY rowid LIMIT 1"));
    s.bind(1, name);
    if (!s.step())
        return std::nullopt;
    // The indexes follow the order of the SELECT list; change both together.
    return OperatorRecord{s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4)};
}

// The outcome reaches the limiter through a scope guard, so the count is right however the
// function is left, including by the exceptions it throws itself.
void checkLimitedPassword(const QString& who, const QString& stored, const QString& password,
                          const QString& wrongText, LoginLimiter& limiter)
{
    const auto wait = limiter.begin(who, LoginLimiter::Clock::now());
    if (wait > 0ms)
        throw Refusal(lockedOutText(wait), ResultCode::LockedOut);
    std::optional<bool> right;
    // Set up only once begin() has let the check in, as a locked-out try has no place to give
    // back. If verifyPassword() throws, `right` is still empty and the try counts as neither
    // success nor failure.
    const auto ended = qScopeGuard([&] { limiter.end(who, right, LoginLimiter::Clock::now()); });
    right = store::verifyPassword(stored, password);
    if (!*right)
        throw Refusal(wrongText, ResultCode::WrongPassword);
}

void checkOperatorPassword(const OperatorRecord& op, const QString& password, const QString& wrongText,
                           LoginLimiter& limiter)
{
    checkLimitedPassword(op.name, op.storedPassword, password, wrongText, limiter);
}

bool replaceStoredPassword(store::Connection& db, qint64 rowid, const QString& expected,
                           const QString& stored)
{
    store::Connection::ServerScope server(db);
    // The old value in the WHERE clause makes comparing and setting one statement; no row changes
    // if the password was altered meanwhile or the row is gone.
    return store::execute(db, QStringLiteral("UPDATE Users SET U_Pass = ? WHERE rowid = ? AND U_Pass = ?"),
                          {stored, rowid, expected}) == 1;
}

void recordSession(store::Connection& sessions, const QString& appId, const QString& userName,
                   const QString& now)
{
    // The table holds one row per AppID, so logins without an id would overwrite one another.
    if (appId.isEmpty())
        throw store::StoreError(QStringLiteral("the login carries no connection id"));
    store::execute(
        sessions,
        QStringLiteral("INSERT INTO srv_session (AppID, U_Name, Login_Time, Last_Seen) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (AppID) DO UPDATE SET U_Name = excluded.U_Name, "
                       "Login_Time = excluded.Login_Time, Last_Seen = excluded.Last_Seen"),
        {appId, userName, now, now});
}

namespace {

QByteArray secretHash(const QString& secret)
{
    // A function-local static runs sodium_init() once, even when several threads arrive together.
    [[maybe_unused]] static const int ready = sodium_init();
    const QByteArray bytes = secret.toUtf8();
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
                       nullptr, 0);
    return out;
}

bool sameHash(const QByteArray& a, const QByteArray& b)
{
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both;
    // its running time does not reveal where they differ.
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

void SessionBook::setIdleLimit(std::chrono::seconds limit)
{
    std::lock_guard lock(m_mutex);
    m_idleLimit = limit;
}

// The secret is 32 random bytes written as 64 hex digits. Inserting under an id already present
// replaces that entry, so the run's earlier secret stops working.
QString SessionBook::admit(const QString& appId, const QString& name, QByteArray* hash, Clock::time_point now)
{
    [[maybe_unused]] static const int ready = sodium_init();
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    const QString secret =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
    *hash = secretHash(secret);
    std::lock_guard lock(m_mutex);
    m_entries.insert(appId, {name, *hash, now});
    return secret;
}

std::optional<QString> SessionBook::resume(const QString& appId, const QString& secret, QByteArray* hash,
                                           Clock::time_point now)
{
    *hash = secretHash(secret);
    return use(appId, *hash, now);
}

std::optional<QString> SessionBook::touch(const QString& appId, const QByteArray& hash, Clock::time_point now)
{
    return use(appId, hash, now);
}

// Shared by resume() and touch(). A wrong hash leaves the entry alone, so a bad guess cannot end
// someone's login. Idle logins are dropped when next used, not by a timer: at the default limit,
// one last used exactly 12 hours ago is already over.
std::optional<QString> SessionBook::use(const QString& appId, const QByteArray& hash, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(appId);
    if (it == m_entries.end() || !sameHash(it->hash, hash))
        return std::nullopt;
    if (now - it->lastUse >= m_idleLimit) {
        m_entries.erase(it);
        return std::nullopt;
    }
    it->lastUse = now;
    return it->name;
}

void SessionBook::rename(const QString& oldName, const QString& newName)
{
    std::lock_guard lock(m_mutex);
    for (Entry& e : m_entries)
        if (e.name.compare(oldName, Qt::CaseInsensitive) == 0)
            e.name = newName;
}

void SessionBook::forget(const QString& name, const QString& keep)
{
    std::lock_guard lock(m_mutex);
    m_entries.removeIf([&](const QHash<QString, Entry>::iterator& it) {
        return it.key() != keep && it->name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void SessionBook::end(const QString& appId)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(appId);
}

SessionBook& sessionBook()
{
    static SessionBook book;
    return book;
}

namespace {
// Starts at 1 so that 0, which admittedOperator() stores after a resume, never matches and forces
// a read of the operator.
std::atomic<quint64> g_operatorListVersion{1};
}

quint64 operatorListVersion()
{
    return g_operatorListVersion.load();
}

// Call it once the changed list can be read; a session that read the old row under the new number
// would not look again.
void operatorListChanged()
{
    ++g_operatorListVersion;
}

void renameSessionsOf(store::Connection& sessions, const QString& oldName, const QString& newName)
{
    sessionBook().rename(oldName, newName);
    store::execute(sessions, QStringLiteral("UPDATE srv_session SET U_Name = ? WHERE U_Name = ?"),
                   {newName, oldName});
}

void forgetSessionsOf(store::Connection& sessions, const QString& userName, const QString& keep)
{
    sessionBook().forget(userName, keep);
    store::execute(sessions, QStringLiteral("DELETE FROM srv_session WHERE U_Name = ? AND AppID <> ?"),
                   {userName, keep});
}

void forgetOtherLogins(CallContext& context, const QString& userName)
{
    // Done ahead of forgetSessionsOf(), which repeats it, because sessionsOf() is evaluated first
    // and a StoreError there would otherwise leave the other logins alive.
    sessionBook().forget(userName, context.session.connectionId);
    try {
        forgetSessionsOf(sessionsOf(context), userName, context.session.connectionId);
    } catch (const store::StoreError& e) {
        logLine(
            QStringLiteral("the recorded logins could not follow a password change: %1").arg(e.message()));
    }
}

// Memory is cleared before the table, so the login is over even if the DELETE throws. Dropping the
// presented secret as well keeps the next call from trying to resume with it.
void endLogin(CallContext& context)
{
    SessionState& session = context.session;
    sessionBook().end(session.connectionId);
    session.secretHash.clear();
    session.operatorName.clear();
    session.presentedSecret.clear();
    store::execute(sessionsOf(context), QStringLiteral("DELETE FROM srv_session WHERE AppID = ?"),
                   {session.connectionId});
}

// The returned reference points into the session, so a later call can change the text behind it.
// Each call with a live login also renews its idle time through touch().
const QString& admittedOperator(CallContext& context)
{
    SessionState& session = context.session;
    const auto now = SessionBook::Clock::now();
    if (!session.presentedSecret.isEmpty()) {
        QByteArray hash;
        // Taken out of the session so that a secret is tried once, whether or not it is accepted.
        const QString secret = std::exchange(session.presentedSecret, QString());
        if (const std::optional<QString> name =
                sessionBook().resume(session.connectionId, secret, &hash, now)) {
            session.secretHash = hash;
            session.operatorName = *name;
            session.operatorsSeen = 0;
        } else {
            session.loginLost = true;
        }
    }
    if (session.secretHash.isEmpty())
        return session.operatorName;
    const std::optional<QString> name = sessionBook().touch(session.connectionId, session.secretHash, now);
    const auto lost = [&session]() -> const QString& {
        session.secretHash.clear();
        session.operatorName.clear();
        session.loginLost = true;
        return session.operatorName;
    };
    if (!name)
        return lost();
    // Read before the operator's row: if the list changes in between, the older number is stored
    // and the next call reads again.
    const quint64 version = operatorListVersion();
    // The name is compared too, so a rename in the book, or a name cleared by the catch below,
    // leads to a fresh read even at the same version.
    if (session.operatorsSeen == version && *name == session.operatorName)
        return session.operatorName;
    try {
        // The name as the operator list holds it now.
        const std::optional<OperatorRecord> op = findOperator(storeOf(context), *name);
        if (!op)
            return lost();
        session.operatorName = op->name;
        session.operatorsSeen = version;
    } catch (const store::StoreError&) {
        // Not logged in for this call; the next one looks again.
        session.operatorName.clear();
    }
    return session.operatorName;
}

} // namespace zd::server
