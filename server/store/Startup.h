#pragma once

#include <QString>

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

} // namespace zd::store
