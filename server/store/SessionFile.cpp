/*
 * Keeps the logins in a database file named after the shop's and carries over those the shop
 * database still holds in a table of its own. Opening creates the table, so the move can insert at
 * once. The move copies first and drops the old table last; when there is none it returns without
 * touching either file.
 */
#include "server/store/SessionFile.h"

#include "server/store/Connection.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"

namespace zd::store {

QString sessionFilePath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".sessions");
}

Connection openSessionFile(const QString& databasePath)
{
    Connection db = openConnection(sessionFilePath(databasePath));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS srv_session (AppID TEXT NOT NULL PRIMARY KEY "
                           "COLLATE BINARY, U_Name TEXT NOT NULL COLLATE NOCASE, Login_Time TEXT NOT NULL, "
                           "Last_Seen TEXT NOT NULL)"));
    return db;
}

void moveSessionsOutOf(Connection& shop, Connection& sessions)
{
    Connection::ServerScope server(shop);
    if (!queryValue(shop, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                         "'srv_session' COLLATE NOCASE"))
             .isValid())
        return;
    {
        Transaction moving(sessions);
        // Lives in this inner block so that it is gone before the drop: SQLite refuses to drop a
        // table while a SELECT on the same connection is still running.
        Statement rows(shop, QStringLiteral("SELECT AppID, U_Name, Login_Time, Last_Seen FROM srv_session"));
        while (rows.step())
            execute(sessions,
                    QStringLiteral("INSERT OR IGNORE INTO srv_session (AppID, U_Name, Login_Time, Last_Seen) "
                                   "VALUES (?, ?, ?, ?)"),
                    {rows.text(0), rows.text(1), rows.text(2), rows.text(3)});
        moving.commit();
    }
    // The copies are committed in the other file by now. A stop just before this leaves the logins
    // in both, and the next run ignores each AppID already copied.
    shop.exec(QStringLiteral("DROP TABLE srv_session"));
}

} // namespace zd::store
