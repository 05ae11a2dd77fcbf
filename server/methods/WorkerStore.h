#pragma once

#include "server/net/CallContext.h"
#include "server/net/ServerConfig.h"
#include "server/store/Connection.h"
#include "server/store/SharedWriter.h"
#include "server/store/StatementCache.h"
#include "server/tsql/TranslationCache.h"

#include <QString>
#include <memory>

namespace zd::server {

// The shared writer of one database file for the workers of this process (store::SharedWriter),
// set up as a worker's connection, with the prepared statements of the generic SQL it writes.
// Used only in a WriteTurn.
class WriterStore
{
public:
    explicit WriterStore(store::Connection db);
    store::SharedWriter& writer() { return writer_; }
    // Emptied first when the schema has changed since it was filled.
    store::StatementCache& statements();

private:
    store::SharedWriter writer_; // first: the kept statements are finalized before it closes
    store::StatementCache statements_;
    quint64 generation_;
};

// A worker's own database connection, with the translator's functions registered on it, its
// connection to the session file, and what the worker keeps between calls of generic SQL:
// translations and prepared statements. Its writes go through the file's WriterStore, shared with
// the other workers of the file.
class WorkerStore : public WorkerResource
{
public:
    WorkerStore(store::Connection db, store::Connection sessions, std::shared_ptr<WriterStore> writer);
    store::Connection& db() { return db_; }
    store::Connection& sessions() { return sessions_; }
    WriterStore& writer() { return *writer_; }
    // Both emptied first when the schema has changed since they were filled.
    tsql::TranslationCache& translations();
    store::StatementCache& statements();

private:
    void dropStale();

    std::shared_ptr<WriterStore> writer_;
    store::Connection db_; // before the cache: the kept statements are finalized before it closes
    store::Connection sessions_;
    tsql::TranslationCache translations_;
    store::StatementCache statements_;
    quint64 generation_;
};

// The calling worker's turn at its file's shared writer (store::WriterTurn): every transaction of
// the shop database that a call runs, on db(). Throws store::StoreError when the worker was started
// without a store.
class WriteTurn
{
public:
    explicit WriteTurn(CallContext& context);
    store::Connection& db() { return turn_.db(); }
    // The writer's prepared statements, for generic SQL.
    store::StatementCache& statements() { return writer_.statements(); }
    // Ends the turn once its work is committed and returns when that is on disk; throws
    // store::StoreError when it is not.
    void finish() { turn_.finish(); }

private:
    WriteTurn(WorkerStore& worker);
    WriterStore& writer_;
    store::WriterTurn turn_;
};

// Opens the database file and its session file for one worker thread; a text or blob that client
// SQL writes may hold at most valueLimit bytes. The connection leaves its checkpoints to the
// file's store::Checkpointer and shares the WAL's syncs with the other workers; the file's shared
// writer is opened with the first worker store of the file and value limit, and closed with the
// last. Throws store::StoreError.
std::unique_ptr<WorkerStore> openWorkerStore(const QString& databasePath,
                                             qint64 valueLimit = kDefaultSqlValueLimit);

// The connections of the worker running the call; throw store::StoreError when the worker was
// started without them.
store::Connection& storeOf(CallContext& context);
store::Connection& sessionsOf(CallContext& context);

// The client's text translated through the worker's cache, with the literals a kept translation
// takes as parameters, or afresh with every literal written in when the worker has no store.
tsql::BoundStatement translateQuery(CallContext& context, const QString& text);
QList<tsql::BoundStatement> translateBatch(CallContext& context, const QString& text);
// The worker's prepared statements, or null when it has no store.
store::StatementCache* statementsOf(CallContext& context);

// Brings the file to the declared schema and its seeds, and makes its session file, before the
// server takes calls.
void prepareStoreAtStart(const QString& databasePath);

} // namespace zd::server
