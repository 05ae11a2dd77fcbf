#include "server/store/SqliteSetup.h"

#include <sqlite3.h>

#include <pthread.h>

#include <array>
#include <new>

namespace zd::store {

namespace {

// SQLite's mutexes as pthread mutexes that spin a little before they sleep. Every read
// transaction of every worker takes the one mutex of the database's shared-memory index around a
// file-lock call; a worker that sleeps on it there and is woken again pays more than the wait, and
// leaves its processor idle meanwhile.
struct Mutex
{
    pthread_mutex_t lock;
};

// The library's static mutexes by type, from SQLITE_MUTEX_STATIC_MAIN on, with room for types a
// later library may add: a static mutex it asked for and did not get would lock nothing.
constexpr int kFirstStatic = SQLITE_MUTEX_STATIC_MAIN;
constexpr int kStaticSlots = 32;
std::array<Mutex, kStaticSlots> staticMutexes;

void initLock(pthread_mutex_t* lock, bool recursive)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

int mutexInit()
{
    for (Mutex& m : staticMutexes)
        initLock(&m.lock, false);
    return SQLITE_OK;
}

int mutexEnd()
{
    for (Mutex& m : staticMutexes)
        pthread_mutex_destroy(&m.lock);
    return SQLITE_OK;
}

Mutex* own(sqlite3_mutex* m)
{
    return reinterpret_cast<Mutex*>(m);
}

sqlite3_mutex* mutexAlloc(int type)
{
    if (type == SQLITE_MUTEX_FAST || type == SQLITE_MUTEX_RECURSIVE) {
        // Not sqlite3_malloc: the library asks for its own mutexes while it starts.
        auto* m = new (std::nothrow) Mutex;
        if (m)
            initLock(&m->lock, type == SQLITE_MUTEX_RECURSIVE);
        return reinterpret_cast<sqlite3_mutex*>(m);
    }
    if (type >= kFirstStatic && type < kFirstStatic + kStaticSlots)
        return reinterpret_cast<sqlite3_mutex*>(&staticMutexes[size_t(type - kFirstStatic)]);
    return nullptr;
}

void mutexFree(sqlite3_mutex* m)
{
    Mutex* mine = own(m);
    if (mine >= staticMutexes.data() && mine < staticMutexes.data() + staticMutexes.size())
        return;
    pthread_mutex_destroy(&mine->lock);
    delete mine;
}

void mutexEnter(sqlite3_mutex* m)
{
    pthread_mutex_lock(&own(m)->lock);
}

int mutexTry(sqlite3_mutex* m)
{
    return pthread_mutex_trylock(&own(m)->lock) == 0 ? SQLITE_OK : SQLITE_BUSY;
}

void mutexLeave(sqlite3_mutex* m)
{
    pthread_mutex_unlock(&own(m)->lock);
}

// Whether a mutex is held is asked only in the assertions of the library's debug builds; its own
// release build leaves both out, as here.
const sqlite3_mutex_methods kSpinningMutexes = {mutexInit, mutexEnd,   mutexAlloc, mutexFree, mutexEnter,
                                                mutexTry,  mutexLeave, nullptr,    nullptr};

} // namespace

QString setUpSqlite()
{
    if (sqlite3_threadsafe() == 0)
        return QStringLiteral("the SQLite library was built without thread support; the workers need it");
    // Both are refused once the library has started: a connection opened too early would keep the
    // library's own mutexes and the statistics.
    if (sqlite3_config(SQLITE_CONFIG_MUTEX, &kSpinningMutexes) != SQLITE_OK)
        return QStringLiteral("SQLite was already in use before it could be set up (mutexes)");
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK)
        return QStringLiteral("SQLite was already in use before it could be set up (memory statistics)");
    return {};
}

QString sqliteDescription()
{
    const int mode = sqlite3_threadsafe();
    const QString threads = mode == 1   ? QStringLiteral("serialized, worker connections without mutex")
                            : mode == 2 ? QStringLiteral("multi-thread")
                                        : QStringLiteral("single-thread");
    return QStringLiteral("SQLite %1, %2").arg(QString::fromLatin1(sqlite3_libversion()), threads);
}

} // namespace zd::store
