#include "server/methods/WorkerStore.h"

#include "server/methods/SqlRunner.h"
#include "server/store/SessionFile.h"
#include "server/store/Startup.h"
#include "server/store/WalSync.h"
#include "server/tsql/TsqlFunctions.h"

#include <sqlite3.h>

namespace zd::server {

WorkerStore::WorkerStore(store::Connection db, store::Connection sessions)
    : db_(std::move(db)), sessions_(std::move(sessions)), translations_(shopTranslator()),
      generation_(store::schemaGeneration())
{
}

void WorkerStore::dropStale()
{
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
    return dynamic_cast<WorkerStore*>(context.worker.store.get());
}

} // namespace

tsql::BoundStatement translateQuery(CallContext& context, const QString& text)
{
    WorkerStore* worker = findWorkerStore(context);
    if (worker)
        return worker->translations().translateQueryBound(text);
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

std::unique_ptr<WorkerStore> openWorkerStore(const QString& databasePath, qint64 valueLimit)
{
    store::Connection db = store::openConnection(databasePath);
    store::shareWalSyncs(db);
    const int rc =
        tsql::registerTsqlFunctions(db.handle(), {db.timeCheck(), db.timeCheckArgument()}, valueLimit);
    if (rc != SQLITE_OK)
        throw store::StoreError(QStringLiteral("cannot register the SQL functions on %1: %2")
                                    .arg(databasePath, QString::fromUtf8(sqlite3_errstr(rc))));
    return std::make_unique<WorkerStore>(std::move(db), store::openSessionFile(databasePath));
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

store::Connection& sessionsOf(CallContext& context)
{
    return workerStoreOf(context).sessions();
}

void prepareStoreAtStart(const QString& databasePath)
{
    store::Connection db = store::openConnection(databasePath);
    store::Connection sessions = store::openSessionFile(databasePath);
    store::moveSessionsOutOf(db, sessions);
    // A new server run admits no earlier login: its clients log in again.
    sessions.exec(QStringLiteral("DELETE FROM srv_session"));
    store::upgradeDatabase(db);
}

} // namespace zd::server
