#pragma once

#include <QString>
#include <optional>

namespace zd::store {

class Connection;

struct PrepareReport
{
    int expiredMembers = 0;     // members marked expired by this run
    int protectedPasswords = 0; // clear-text operator passwords replaced by hashes
};

// Start-up preparation (Update_Xtqsh), one transaction: the schema and its seeds, clear-text
// operator passwords hashed, and every usable member whose card end date lies before `today`
// ("yyyy-mm-dd") marked expired. Idempotent for the same day. Throws StoreError.
PrepareReport prepareDatabase(Connection& db, const QString& today);

// The database upgrade (Update_Date_Client): schema and seeds, one transaction; the version.
int upgradeDatabase(Connection& db);

// Member_zt 0 -> 2 where Member_EndDate is set and its day is before `today`; the count.
int markExpiredMembers(Connection& db, const QString& today);

// Hashes every U_Pass that is neither "" nor a hash (written as clear text through plain SQL).
int protectClearPasswords(Connection& db);

// Registers the login of a client run (czydl): its connection id, the operator and the time
// "yyyy-mm-dd hh:mm:ss". A second login of the same run replaces the first.
void recordSession(Connection& db, const QString& appId, const QString& userName, const QString& now);
// The operator the run logged in as, if it did.
std::optional<QString> sessionOperator(Connection& db, const QString& appId);

// Operator names compare without regard to case, as the login list does.
bool operatorExists(Connection& db, const QString& name);
// False for an unknown operator; the first row with the name decides, as at the client's login.
bool checkOperatorPassword(Connection& db, const QString& name, const QString& password);

// One operator row as the server's checks need it; storedPassword is "" or a hash.
struct OperatorRecord
{
    qint64 rowid = 0;
    QString id;
    QString name; // as the row holds it
    QString storedPassword;
    QString basicSettings;
};

// The first row (by rowid) whose name matches without regard to case, as at the client's login.
std::optional<OperatorRecord> findOperator(Connection& db, const QString& name);

// Sets the stored password of one row, but only while it still holds `expected`, so that a
// change made since the old password was checked is not overwritten. False when it was not set.
bool replaceStoredPassword(Connection& db, qint64 rowid, const QString& expected, const QString& stored);

} // namespace zd::store
