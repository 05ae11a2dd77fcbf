#pragma once

#include <QString>

namespace zd::store {

// Sets the SQLite library up for this process; must run before anything else touches SQLite.
// Turns memory statistics off, which would otherwise take one process-wide mutex around every
// allocation of every worker; gives the library mutexes that spin briefly before they sleep; and checks that
// the library was built for use from threads (each worker connection then runs without a mutex of its own).
// Returns an empty text, or why the server cannot run on this library.
QString setUpSqlite();

// The library's version and threading mode, for the start-up log.
QString sqliteDescription();

} // namespace zd::store
