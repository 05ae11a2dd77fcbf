/*
 * Prepares or upgrades the shop database in one transaction, schema first, then seeds, since the
 * seeds need their tables. Preparation goes on to hash clear passwords and mark expired members.
 * Both entry points compare SQLite's schema counter before and after, and a difference moves a
 * process-wide generation that tells holders of compiled statements to drop them.
 */
#include "server/store/Startup.h"

#include "server/store/Connection.h"
#include "server/store/MemberPasswords.h"
#include "server/store/Passwords.h"
#include "server/store/Schema.h"
#include "server/store/Seeds.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"
#include "server/store/Upgrade.h"

#include <QDate>
#include <QList>
#include <QPair>

#include <atomic>

namespace zd::store {

namespace {

void requireDay(const QString& today)
{
    // The length check insists on zero padding, which the text comparison of days relies on:
    // "2024-1-5" is too short, and "2024-02-30" has ten characters but is no day.
    if (today.size() != 10 || !QDate::fromString(today, QStringLiteral("yyyy-MM-dd")).isValid())
        throw StoreError(QStringLiteral("the date %1 is not a day as yyyy-mm-dd").arg(today));
}

} // namespace

int markExpiredMembers(Connection& db, const QString& today)
{
    // In padded form text order is date order. An end of "2024-05-31 18:00" is cut to
    // "2024-05-31", which is not below the same day, so the member expires only from "2024-06-01"
    // on.
    requireDay(today);
    Connection::ServerScope server(db);
    // The card is good through its end day; an end date with a time still counts by its day.
    return execute(
        db,
        QStringLiteral("UPDATE Member SET Member_zt = 2 WHERE Member_zt = 0 AND Member_EndDate <> '' "
                       "AND substr(Member_EndDate, 1, 10) < ?"),
        {today});
}

int protectClearPasswords(Connection& db, const QString& table, const QString& column)
{
    Connection::ServerScope server(db);
    const QString name = quoteName(column);
    // Rows are collected first and updated once the SELECT is finished, because the updates change
    // the very column it filters on.
    QList<QPair<qint64, QString>> clear;
    {
        Statement s(db, QStringLiteral("SELECT rowid, ") + name + QStringLiteral(" FROM ") +
                            quoteName(table) + QStringLiteral(" WHERE ") + name + QStringLiteral(" <> ''"));
        while (s.step())
            if (!isPasswordHash(s.text(1)))
                clear.append({s.integer(0), s.text(1)});
    }
    const QString update = QStringLiteral("UPDATE ") + quoteName(table) + QStringLiteral(" SET ") + name +
                           QStringLiteral(" = ? WHERE rowid = ?");
    // Addressed by rowid, so the table must have one. The stored hashes are passed over by the
    // next run, which then counts 0.
    for (const auto& [rowid, password] : clear)
        execute(db, update, {hashPassword(password), rowid});
    return int(clear.size());
}

namespace {

std::atomic<quint64> generation{0};

qint64 schemaCookie(Connection& db)
{
    // A counter in the database file that SQLite itself raises with each schema change.
    return queryValue(db, QStringLiteral("PRAGMA schema_version")).toLongLong();
}

// Moves the generation when the schema changed in between.
class SchemaWatch
{
public:
    explicit SchemaWatch(Connection& db) : m_db(db), m_before(schemaCookie(db)) {}
    void check()
    {
        // Only a difference matters: a counter going from 12 to 15 moves the generation by one.
        if (schemaCookie(m_db) != m_before)
            ++generation;
    }

private:
    Connection& m_db;
    qint64 m_before;
};

} // namespace

quint64 schemaGeneration()
{
    return generation.load();
}

PrepareReport prepareDatabase(Connection& db, const QString& today)
{
    // Checked before the transaction opens, so a bad day stops the run with the schema untouched.
    requireDay(today);
    Connection::ServerScope server(db);
    // Reads the counter before the schema work; check() follows the commit, so an exception on the
    // way leaves the generation as it was.
    SchemaWatch watch(db);
    AtomicScope atomic(db);
    ensureSchema(db);
    ensureSeeds(db);
    PrepareReport report;
    report.protectedPasswords = protectClearPasswords(db, QStringLiteral("Users"), QStringLiteral("U_Pass"));
    report.protectedMemberPasswords = protectMemberPasswords(db);
    report.expiredMembers = markExpiredMembers(db, today);
    atomic.commit();
    watch.check();
    return report;
}

int upgradeDatabase(Connection& db)
{
    Connection::ServerScope server(db);
    SchemaWatch watch(db);
    AtomicScope atomic(db);
    // The version is kept until the seeds are in and the commit has succeeded; a failure throws
    // instead of reporting it.
    const int version = ensureSchema(db);
    ensureSeeds(db);
    atomic.commit();
    watch.check();
    return version;
}

} // namespace zd::store
