#pragma once

#include "server/net/CallContext.h"
#include "server/store/Connection.h"

#include <QString>
#include <memory>

namespace zd::server {

// A worker's own database connection, with the translator's functions registered on it.
class WorkerStore : public WorkerResource
{
public:
    explicit WorkerStore(store::Connection db) : db_(std::move(db)) {}
    store::Connection& db() { return db_; }

private:
    store::Connection db_;
};

// Opens the database file for one worker thread; throws store::StoreError.
std::unique_ptr<WorkerStore> openWorkerStore(const QString& databasePath);

// The connection of the worker running the call; throws store::StoreError when the worker
// was started without one.
store::Connection& storeOf(CallContext& context);

// Brings the file to the declared schema and its seeds before the server takes calls.
void prepareStoreAtStart(const QString& databasePath);

} // namespace zd::server
