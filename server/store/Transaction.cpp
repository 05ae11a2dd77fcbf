#include "server/store/Transaction.h"

#include "server/store/Connection.h"
#include "server/store/SharedFile.h"

#include <sqlite3.h>

namespace zd::store {

namespace {

// Before a commit: the transaction must still be open. SQLite may have rolled back on its own
// after a failed statement (a full disk, an interrupt); committing then would silently start
// nothing, so say what happened.
void requireOpen(Connection& db, bool& active)
{
    if (!active)
        throw StoreError(QStringLiteral("the transaction has already ended"));
    if (sqlite3_get_autocommit(db.handle())) {
        active = false;
        db.releaseWriteLock();
        throw StoreError(QStringLiteral("the transaction was rolled back by the database"));
    }
}

// The file's write lock first, in the order the writers came, then SQLite's: a writer of this
// process never waits in SQLite's busy handler for another.
void beginWriting(Connection& db)
{
    // Unmapped before the queue, so that no unmapping happens under the lock.
    db.mapFile(false);
    db.takeWriteLock();
    try {
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        db.releaseWriteLock();
        throw;
    }
}

// After COMMIT or ROLLBACK; the lock stays while SQLite still holds the transaction open. A
// commit is synced after the lock has gone, while the next writer works.
void endWriting(Connection& db)
{
    if (sqlite3_get_autocommit(db.handle())) {
        db.releaseWriteLock();
        // Mapped again for the queries to come; nothing is faulted in until one reads.
        db.mapFile(true);
    }
}

} // namespace

Transaction::Transaction(Connection& db) : db_(db)
{
    if (!sqlite3_get_autocommit(db_.handle()))
        throw StoreError(QStringLiteral("a transaction is already open on this connection"));
    Connection::ServerScope server(db_);
    beginWriting(db_);
    active_ = true;
}

Transaction::~Transaction()
{
    if (active_)
        rollback();
}

void Transaction::commit()
{
    requireOpen(db_, active_);
    Connection::ServerScope server(db_);
    if (db_.holdsWriteLock())
        db_.sharedFile().writeLock.markCommitting();
    db_.exec(QStringLiteral("COMMIT"));
    active_ = false;
    endWriting(db_);
    db_.awaitDurable();
}

void Transaction::rollback()
{
    active_ = false;
    Connection::ServerScope server(db_);
    if (!sqlite3_get_autocommit(db_.handle()))
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    endWriting(db_);
}

AtomicScope::AtomicScope(Connection& db) : db_(db)
{
    Connection::ServerScope server(db_);
    ownsTransaction_ = sqlite3_get_autocommit(db_.handle()) != 0;
    if (ownsTransaction_)
        beginWriting(db_);
    else
        db_.exec(QStringLiteral("SAVEPOINT zd_atomic"));
    active_ = true;
}

AtomicScope::~AtomicScope()
{
    if (!active_)
        return;
    Connection::ServerScope server(db_);
    if (!sqlite3_get_autocommit(db_.handle())) {
        if (ownsTransaction_)
            sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        else
            sqlite3_exec(db_.handle(), "ROLLBACK TO zd_atomic; RELEASE zd_atomic", nullptr, nullptr, nullptr);
    }
    if (ownsTransaction_)
        endWriting(db_);
}

void AtomicScope::commit()
{
    requireOpen(db_, active_);
    Connection::ServerScope server(db_);
    if (ownsTransaction_ && db_.holdsWriteLock())
        db_.sharedFile().writeLock.markCommitting();
    db_.exec(ownsTransaction_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE zd_atomic"));
    active_ = false;
    if (ownsTransaction_) {
        endWriting(db_);
        db_.awaitDurable();
    }
}

} // namespace zd::store
