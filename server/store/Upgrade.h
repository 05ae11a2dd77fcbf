#pragma once

namespace zd::store {

class Connection;

// The version srv_schema records; 0 for a database from before the server kept one.
int schemaVersion(Connection& db);

// Brings the database to the declared schema in one transaction (a savepoint when the caller
// holds one): creates missing tables and indexes, rebuilds a table whose columns differ from the
// declaration (missing columns take their defaults; rows, identity sequences and columns the
// declaration does not know are kept), runs the data migrations of newer steps and records the
// current version. Idempotent. Refuses a database of a newer version; on any failure nothing
// changes. Returns the version.
int ensureSchema(Connection& db);

} // namespace zd::store
