#pragma once

#include <QString>

namespace zd::store {

class Connection;

struct PrepareReport
{
    int expiredMembers = 0;           // members marked expired by this run
    int protectedPasswords = 0;       // clear-text operator passwords replaced by hashes
    int protectedMemberPasswords = 0; // clear-text member passwords replaced by hashes
};

// Start-up preparation (Update_Xtqsh), one transaction: the schema and its seeds, clear-text
// operator and member passwords hashed (and the members' has-password flags put right), and every usable
// member whose card end date lies before `today`
// ("yyyy-mm-dd") marked expired. Idempotent for the same day. Throws StoreError.
PrepareReport prepareDatabase(Connection& db, const QString& today);

// The database upgrade (Update_Date_Client): schema and seeds, one transaction; the version.
int upgradeDatabase(Connection& db);

// How often this process has changed the database's schema (through the two above); whatever a
// worker keeps of compiled statements goes when it moves.
quint64 schemaGeneration();

// Member_zt 0 -> 2 where Member_EndDate is set and its day is before `today`; the count.
int markExpiredMembers(Connection& db, const QString& today);

// Hashes every value of a password column that is neither "" nor a hash (clear text written
// through plain SQL or carried over from an older shop); the count.
int protectClearPasswords(Connection& db, const QString& table, const QString& column);

} // namespace zd::store
