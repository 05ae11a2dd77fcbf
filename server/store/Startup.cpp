#include "server/store/Startup.h"

#include "server/store/Connection.h"
#include "server/store/Passwords.h"
#include "server/store/Seeds.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"
#include "server/store/Upgrade.h"

#include <QDate>
#include <QList>
#include <QPair>

namespace zd::store {

namespace {

void requireDay(const QString& today)
{
    if (today.size() != 10 || !QDate::fromString(today, QStringLiteral("yyyy-MM-dd")).isValid())
        throw StoreError(QStringLiteral("the date %1 is not a day as yyyy-mm-dd").arg(today));
}

} // namespace

int markExpiredMembers(Connection& db, const QString& today)
{
    requireDay(today);
    Connection::ServerScope server(db);
    // The card is good through its end day; an end date with a time still counts by its day.
    return execute(
        db,
        QStringLiteral("UPDATE Member SET Member_zt = 2 WHERE Member_zt = 0 AND Member_EndDate <> '' "
                       "AND substr(Member_EndDate, 1, 10) < ?"),
        {today});
}

int protectClearPasswords(Connection& db)
{
    Connection::ServerScope server(db);
    QList<QPair<qint64, QString>> clear;
    {
        Statement s(db, QStringLiteral("SELECT rowid, U_Pass FROM Users WHERE U_Pass <> ''"));
        while (s.step())
            if (!isPasswordHash(s.text(1)))
                clear.append({s.integer(0), s.text(1)});
    }
    for (const auto& [rowid, password] : clear)
        execute(db, QStringLiteral("UPDATE Users SET U_Pass = ? WHERE rowid = ?"),
                {hashPassword(password), rowid});
    return int(clear.size());
}

PrepareReport prepareDatabase(Connection& db, const QString& today)
{
    requireDay(today);
    Connection::ServerScope server(db);
    AtomicScope atomic(db);
    ensureSchema(db);
    ensureSeeds(db);
    PrepareReport report;
    report.protectedPasswords = protectClearPasswords(db);
    report.expiredMembers = markExpiredMembers(db, today);
    atomic.commit();
    return report;
}

int upgradeDatabase(Connection& db)
{
    Connection::ServerScope server(db);
    AtomicScope atomic(db);
    const int version = ensureSchema(db);
    ensureSeeds(db);
    atomic.commit();
    return version;
}

void recordSession(Connection& db, const QString& appId, const QString& userName, const QString& now)
{
    if (appId.isEmpty())
        throw StoreError(QStringLiteral("the login carries no connection id"));
    Connection::ServerScope server(db);
    execute(
        db,
        QStringLiteral("INSERT INTO srv_session (AppID, U_Name, Login_Time, Last_Seen) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (AppID) DO UPDATE SET U_Name = excluded.U_Name, "
                       "Login_Time = excluded.Login_Time, Last_Seen = excluded.Last_Seen"),
        {appId, userName, now, now});
}

std::optional<QString> sessionOperator(Connection& db, const QString& appId)
{
    Connection::ServerScope server(db);
    const QVariant name =
        queryValue(db, QStringLiteral("SELECT U_Name FROM srv_session WHERE AppID = ?"), {appId});
    if (!name.isValid())
        return std::nullopt;
    return name.toString();
}

bool operatorExists(Connection& db, const QString& name)
{
    Connection::ServerScope server(db);
    return queryValue(db, QStringLiteral("SELECT 1 FROM Users WHERE U_Name = ? LIMIT 1"), {name}).isValid();
}

bool checkOperatorPassword(Connection& db, const QString& name, const QString& password)
{
    Connection::ServerScope server(db);
    const QVariant stored = queryValue(
        db, QStringLiteral("SELECT U_Pass FROM Users WHERE U_Name = ? ORDER BY rowid LIMIT 1"), {name});
    if (!stored.isValid())
        return false;
    return verifyPassword(stored.toString(), password);
}

std::optional<OperatorRecord> findOperator(Connection& db, const QString& name)
{
    Connection::ServerScope server(db);
    Statement s(db, QStringLiteral("SELECT rowid, id, U_Name, U_Pass, Basic_Settings FROM Users "
                                   "WHERE U_Name = ? ORDER BY rowid LIMIT 1"));
    s.bind(1, name);
    if (!s.step())
        return std::nullopt;
    return OperatorRecord{s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4)};
}

bool replaceStoredPassword(Connection& db, qint64 rowid, const QString& expected, const QString& stored)
{
    Connection::ServerScope server(db);
    return execute(db, QStringLiteral("UPDATE Users SET U_Pass = ? WHERE rowid = ? AND U_Pass = ?"),
                   {stored, rowid, expected}) == 1;
}

} // namespace zd::store
