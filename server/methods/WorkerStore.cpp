/*
 * Gives each worker thread its database connections, translation cache and prepared statements,
 * and joins workers on the same file to one shared writer. The functions taking a CallContext find
 * the store in the calling worker; translation and statement lookup still answer without one,
 * while the connection getters and WriteTurn throw. Both store classes remember the schema
 * generation their caches were filled under and compare it on access. prepareStoreAtStart works on
 * connections of its own, which close when it returns.
 */
#include "server/methods/WorkerStore.h"

#include "server/methods/SqlRunner.h"
#include "server/store/SessionFile.h"
#include "server/store/Startup.h"
#include "server/store/WalSync.h"
#include "server/tsql/TsqlFunctions.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <utility>

namespace zd::server {

WriterStore::WriterStore(store::Connection db)
    : writer_(std::move(db)), generation_(store::schemaGeneration())
{
}

// The check runs only here, so a reference kept across a schema change would still hold the old
// statements; ask again for each use.
store::StatementCache& WriterStore::statements()
{
    const quint64 now = store::schemaGeneration();
    if (now != generation_) {
        statements_.clear();
        generation_ = now;
    }
    return statements_;
}

WorkerStore::WorkerStore(store::Connection db, store::Connection sessions,
                         std::shared_ptr<WriterStore> writer)
    : writer_(std::move(writer)), db_(std::move(db)), sessions_(std::move(sessions)),
      translations_(shopTranslator()), generation_(store::schemaGeneration())
{
}

// One generation number covers both caches, so they must be emptied together: clearing only the
// one asked for would make the other look current.
void WorkerStore::dropStale()
{
    // Read once: storing a second reading could skip a change made while the caches were being
    // cleared.
    const quint64 now = store::schemaGeneration();
    if (now == generation_)
        return;
    translations_.clear();
    statements_.clear();
    generation_ = now;
}

tsql::TranslationCache& WorkerStore::translations()
{
    dropStale();
    return translations_;
}

store::StatementCache& WorkerStore::statements()
{
    dropStale();
    return statements_;
}

namespace {

WorkerStore* findWorkerStore(CallContext& context)
{
    // Null both when the worker has no store and when its resource is of another type.
    return dynamic_cast<WorkerStore*>(context.worker.store.get());
}

} // namespace

tsql::BoundStatement translateQuery(CallContext& context, const QString& text)
{
    WorkerStore* worker = findWorkerStore(context);
    if (worker)
        return worker->translations().translateQueryBound(text);
    // The second member, the parameters, stays empty because the literals are already in the text.
    return {shopTranslator().translateQuery(text), {}};
}

QList<tsql::BoundStatement> translateBatch(CallContext& context, const QString& text)
{
    WorkerStore* worker = findWorkerStore(context);
    if (worker)
        return worker->translations().translateBatchBound(text);
    QList<tsql::BoundStatement> out;
    for (tsql::TranslatedStatement& st : shopTranslator().translateBatch(text))
        out.append({std::move(st), {}});
    return out;
}

store::StatementCache* statementsOf(CallContext& context)
{
    WorkerStore* worker = findWorkerStore(context);
    return worker ? &worker->statements() : nullptr;
}

namespace {

store::Connection openWorkerConnection(const QString& databasePath, qint64 valueLimit)
{
    store::Connection db = store::openConnection(databasePath);
    store::shareWalSyncs(db);
    const int rc =
        tsql::registerTsqlFunctions(db.handle(), {db.timeCheck(), db.timeCheckArgument()}, valueLimit);
    if (rc != SQLITE_OK)
        throw store::StoreError(QStringLiteral("cannot register the SQL functions on %1: %2")
                                    .arg(databasePath, QString::fromUtf8(sqlite3_errstr(rc))));
    return db;
}

// The shared writer of the file `own` is open on, for its value limit: made for the first worker
// store, kept while any holds it.
std::shared_ptr<WriterStore> writerStoreFor(store::Connection& own, qint64 valueLimit)
{
    // SQLite gives the full path here, so a relative and an absolute spelling of one file find the
    // same writer.
    const char* file = sqlite3_db_filename(own.handle(), "main");
    const QString name = file ? QString::fromUtf8(file) : QString();
    if (name.isEmpty()) // a second connection would open a database of its own
        throw store::StoreError(QStringLiteral("a worker needs a database file, not %1").arg(own.path()));
    // Held until the new writer is in the map, so two workers starting together cannot each open
    // one.
    static std::mutex mutex;
    static std::map<std::pair<QString, qint64>, std::weak_ptr<WriterStore>> writers;
    std::lock_guard hold(mutex);
    // The limit is part of the key because it is fixed when the functions are registered: limits
    // of 1000 and 2000 on one file give two writers.
    const std::pair key{name, valueLimit};
    std::shared_ptr<WriterStore> writer = writers[key].lock();
    if (writer)
        return writer;
    // Also drops the empty entry that the lookup above inserted for this key.
    std::erase_if(writers, [](const auto& entry) { return entry.second.expired(); });
    writer = std::make_shared<WriterStore>(openWorkerConnection(own.path(), valueLimit));
    writers[key] = writer;
    return writer;
}

} // namespace

std::unique_ptr<WorkerStore> openWorkerStore(const QString& databasePath, qint64 valueLimit)
{
    // Opened first, since writerStoreFor reads the file name from this open connection.
    store::Connection db = openWorkerConnection(databasePath, valueLimit);
    std::shared_ptr<WriterStore> writer = writerStoreFor(db, valueLimit);
    return std::make_unique<WorkerStore>(std::move(db), store::openSessionFile(databasePath),
                                         std::move(writer));
}

namespace {

WorkerStore& workerStoreOf(CallContext& context)
{
    WorkerStore* worker = findWorkerStore(context);
    if (!worker)
        throw store::StoreError(QStringLiteral("this worker has no database connection"));
    return *worker;
}

} // namespace

store::Connection& storeOf(CallContext& context)
{
    return workerStoreOf(context).db();
}

WriteTurn::WriteTurn(CallContext& context) : WriteTurn(workerStoreOf(context)) {}

// writer_ is declared before turn_ and so is set by the time turn_ is built from it.
WriteTurn::WriteTurn(WorkerStore& worker) : writer_(worker.writer()), turn_(writer_.writer(), worker.db()) {}

store::Connection& sessionsOf(CallContext& context)
{
    return workerStoreOf(context).sessions();
}

void prepareStoreAtStart(const QString& databasePath)
{
    store::Connection db = store::openConnection(databasePath);
    store::Connection sessions = store::openSessionFile(databasePath);
    // Must come before the delete below, so that sessions moved over from the shop database are
    // removed too.
    store::moveSessionsOutOf(db, sessions);
    // A new server run admits no earlier login: its clients log in again.
    sessions.exec(QStringLiteral("DELETE FROM srv_session"));
    store::upgradeDatabase(db);
}

} // namespace zd::server
