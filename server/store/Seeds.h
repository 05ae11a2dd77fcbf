#pragma once

namespace zd::store {

class Connection;

// Inserts every seed row of the declaration that is missing (branch "01", the operator "admin"
// with an empty password and full rights, the one-row settings tables, the root categories)
// and touches nothing that is there. Runs inside the caller's transaction or its own.
void ensureSeeds(Connection& db);

} // namespace zd::store
