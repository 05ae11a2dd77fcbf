#pragma once

#include <QString>

namespace zd::store {

class Connection;

// The logins of client runs, in a file of their own beside the shop database: recording a login
// then never waits for the shop database's write lock, which a long client statement may hold.
// Table srv_session: AppID (exact), U_Name, Login_Time, Last_Seen.
QString sessionFilePath(const QString& databasePath);

// Opens the session file of that database, creating it and its table when missing; throws
// StoreError.
Connection openSessionFile(const QString& databasePath);

// Moves the logins an older shop database recorded in its own srv_session table into the session
// file and drops that table, so that client runs stay logged in across the upgrade. Run once at
// start, before the workers open the files.
void moveSessionsOutOf(Connection& shop, Connection& sessions);

} // namespace zd::store
