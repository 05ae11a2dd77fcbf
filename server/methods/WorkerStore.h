#pragma once

#include "server/net/CallContext.h"
#include "server/net/ServerConfig.h"
#include "server/store/Connection.h"

#include <QString>
#include <memory>

namespace zd::server {

// A worker's own database connection, with the translator's functions registered on it, and its
// connection to the session file.
class WorkerStore : public WorkerResource
{
public:
    WorkerStore(store::Connection db, store::Connection sessions)
        : db_(std::move(db)), sessions_(std::move(sessions))
    {
    }
    store::Connection& db() { return db_; }
    store::Connection& sessions() { return sessions_; }

private:
    store::Connection db_;
    store::Connection sessions_;
};

// Opens the database file and its session file for one worker thread; a text or blob that client
// SQL writes may hold at most valueLimit bytes. Throws store::StoreError.
std::unique_ptr<WorkerStore> openWorkerStore(const QString& databasePath,
                                             qint64 valueLimit = kDefaultSqlValueLimit);

// The connections of the worker running the call; throw store::StoreError when the worker was
// started without them.
store::Connection& storeOf(CallContext& context);
store::Connection& sessionsOf(CallContext& context);

// Brings the file to the declared schema and its seeds, and makes its session file, before the
// server takes calls.
void prepareStoreAtStart(const QString& databasePath);

} // namespace zd::server
