#pragma once

#include "server/store/Connection.h"
#include "server/store/StatementCache.h"

#include <QtGlobal>

namespace zd::store {

// The connection through which the workers of this process write to one database file, each in
// its turn at the file's write lock (WriterTurn). SQLite empties a connection's page cache
// whenever another connection to the file has committed: with every commit of the workers made on
// this one connection, the pages a bill visits stay cached from one bill to the next, where each
// worker's own connection would read them all again. Never mapped: a writer visits few pages. The
// server's own statements on it are kept prepared from one turn to the next (emptied when the
// schema has changed).
class SharedWriter
{
public:
    // Takes a connection opened and set up as a worker's (functions, shared syncs); throws
    // StoreError when it is in a transaction.
    explicit SharedWriter(Connection db);
    SharedWriter(const SharedWriter&) = delete;
    SharedWriter& operator=(const SharedWriter&) = delete;

    QString path() const { return db_.path(); }

private:
    friend class WriterTurn;
    Connection db_;
    StatementCache statements_{128}; // after the connection: finalized before it closes
    quint64 generation_;
};

// A worker's turn at a shared writer: waits for its place at the file's write lock, then lends
// the writer's connection until finish() or the end of the turn. Transactions on the lent
// connection leave the lock and the sync of their commit to the turn, which syncs the commit
// through the worker's own connection once the lock has gone, as that connection's own commit
// would be synced, while the next writer already works. A transaction still open when the turn
// ends is rolled back. Throws StoreError when the calling thread holds the file's lock already.
class WriterTurn
{
public:
    WriterTurn(SharedWriter& writer, Connection& own);
    ~WriterTurn();
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

    // The lent connection; only until the turn ends.
    Connection& db();
    // Ends the turn and returns once what it committed is on disk; throws StoreError when that
    // sync failed.
    void finish();

private:
    void end() noexcept;

    SharedWriter* writer_;
    Connection& own_;
};

} // namespace zd::store
