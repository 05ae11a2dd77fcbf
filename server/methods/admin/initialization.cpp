#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Journal.h"
#include "server/methods/ledger/Money.h"
#include "server/methods/ledger/Numbers.h"
#include "server/methods/ledger/Stock.h"
#include "server/methods/operators.h"
#include "server/store/Connection.h"
#include "server/store/Schema.h"
#include "server/store/Seeds.h"
#include "server/store/Statement.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <sqlite3.h>

namespace zd::server {

namespace {

enum class ClearKind
{
    Everything = 1,   // all but the operator "admin" and the seed rows of a fresh database
    BusinessData = 2, // every business row; members and master data kept
    DateRange = 3,    // the business rows of the days rq1 to rq2
    StockData = 4,    // stock quantities, movements and transfers
};

// Journal kind and remark of the rows that carry what remains over a clearing.
constexpr int kOpeningJournalKind = 6;
const QString kOpeningRemark = QStringLiteral("期初结转;");

// The business rows and the column whose first ten characters give their day.
struct DatedTable
{
    const char* name;
    const char* day;
};
constexpr DatedTable kBusinessTables[] = {
    {"Member_Account_FKJL", "Date_Time"},
    {"Member_Account", "Date_Time"},
    {"Member_Consumption", "Date_Time"},
    {"StaffTC", "Date_Time"},
    {"Member_Integral", "Date_Time"},
    {"StockChange", "Date_Time"},
    {"TempSave_Consumption", "Date_Time"},
    {"SMS_Record", "Date_Time"},
    {"Tel_Record", "Date_Time"},
    {"U_Jbtj", "Rq_Begin"},
    {"Stock_Exchange", "rq"},
    {"srv_pay_attempt", "Created"},
};

// Server tables a fresh database starts empty; srv_schema stays.
constexpr const char* kPrivateCleared[] = {"srv_sequence", "srv_wechat_log", "srv_request",
                                           "srv_pay_attempt"};

QString kindCaption(ClearKind kind)
{
    switch (kind) {
    case ClearKind::Everything:
        return QStringLiteral("清除所有信息，只保留admin用户");
    case ClearKind::BusinessData:
        return QStringLiteral("清除所有营业数据，保留会员信息");
    case ClearKind::DateRange:
        return QStringLiteral("清除指定时间段的营业数据");
    case ClearKind::StockData:
        return QStringLiteral("清除产品库存数量，包含进货、销售记录。");
    }
    return {};
}

QString quoted(const char* name)
{
    return store::quoteName(QString::fromLatin1(name));
}

// A copy of the database as this transaction found it, in a new file beside it. The write
// transaction has changed nothing yet and holds the write lock, so a reader of its own (the
// database is in WAL mode; a writer cannot be a backup's source) sees exactly that state.
QString backUp(store::Connection& db, const QDateTime& now)
{
    const QString path = db.path();
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        throw Refusal(QStringLiteral("数据库不在磁盘文件中，无法先备份，未清除任何数据！"));
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(".before-clearing-") +
                                             now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString target = stem + QStringLiteral(".db");
    for (int n = 2; QFile::exists(target); ++n)
        target = stem + QStringLiteral("-%1.db").arg(n);

    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        if (backup) {
            rc = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        } else {
            rc = sqlite3_errcode(copy);
        }
    }
    const QString reason = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(copy);
    sqlite3_close(source);
    if (rc != SQLITE_OK) {
        QFile::remove(target);
        throw Refusal(QStringLiteral("备份数据库失败（%1），未清除任何数据！").arg(reason));
    }
    return target;
}

void clearEverything(store::Connection& db)
{
    for (const store::TableSpec& spec : store::shopTables()) {
        const QString table = store::quoteName(spec.info.name);
        if (spec.info.name == QLatin1String("Users"))
            store::execute(db, QStringLiteral("DELETE FROM %1 WHERE lower(U_Name) <> 'admin'").arg(table));
        else
            store::execute(db, QStringLiteral("DELETE FROM %1").arg(table));
    }
    for (const char* table : kPrivateCleared)
        store::execute(db, QStringLiteral("DELETE FROM %1").arg(quoted(table)));
    store::ensureSeeds(db);
}

// Deletes the business rows, all of them or those of the days from..to.
void deleteBusinessRows(store::Connection& db, const std::optional<std::pair<QString, QString>>& days)
{
    for (const DatedTable& t : kBusinessTables) {
        if (!days) {
            store::execute(db, QStringLiteral("DELETE FROM %1").arg(quoted(t.name)));
            continue;
        }
        store::execute(db,
                       QStringLiteral("DELETE FROM %1 WHERE substr(%2, 1, 10) BETWEEN ? AND ?")
                           .arg(quoted(t.name), quoted(t.day)),
                       {days->first, days->second});
    }
}

bool isZero(double quantity)
{
    return std::abs(quantity) < 1e-9;
}

// After the delete: what each member's aggregates hold beyond the rows that are left goes into
// opening rows dated `when`, so that his balance is his journal again, his debt his records and
// his points their log. `later` is the first day after the opening rows' place ("" for none):
// rows from then on are not part of the totals the opening rows show.
void carryMembersOver(store::Connection& db, const Actor& actor, const QString& when, const QString& later,
                      const QDateTime& now)
{
    struct Opening
    {
        QString memberId;
        Currency balance;
        Currency debt;
        qint64 points = 0;
        qint64 pointsTotal = 0;
    };
    QList<Opening> openings;
    {
        store::Statement s(
            db,
            QStringLiteral(
                "SELECT m.Member_ID, "
                "round(m.Member_Money - coalesce((SELECT sum(f.Member_Money - f.czk) FROM "
                "Member_Account_FKJL f "
                "  WHERE f.Member_ID = m.Member_ID), 0), 4), "
                "round(m.Member_YS - m.Member_SS - m.Member_YH - coalesce((SELECT sum(a.YS - a.SS - a.YH) "
                "  FROM Member_Account a WHERE a.Member_ID = m.Member_ID), 0), 4), "
                "m.Member_Integral - coalesce((SELECT sum(i.Integral_Add - i.Integral_Dec) FROM "
                "Member_Integral i "
                "  WHERE i.Member_ID = m.Member_ID), 0), "
                "m.Member_Integral - coalesce((SELECT sum(i.Integral_Add - i.Integral_Dec) FROM "
                "Member_Integral i "
                "  WHERE i.Member_ID = m.Member_ID AND substr(i.Date_Time, 1, 10) >= ?1 AND ?1 <> ''), 0) "
                "FROM Member m ORDER BY m.rowid"));
        s.bind(1, later);
        while (s.step()) {
            Opening o{s.text(0), moneyOf(s.value(1)), moneyOf(s.value(2)), s.integer(3), s.integer(4)};
            if (o.balance != Currency() || o.debt != Currency() || o.points != 0)
                openings.append(o);
        }
    }
    for (const Opening& o : openings) {
        Posting p;
        p.memberId = o.memberId;
        p.number = nextNumber(db, NumberKind::Payment, actor.chainId, now);
        p.credited = o.balance;
        p.bz = kOpeningRemark;
        p.nr = QStringLiteral("结转储值%1，欠款%2，积分%3")
                   .arg(o.balance.format2(), o.debt.format2())
                   .arg(o.points);
        // Every tender column stays 0: no takings, no cash, nothing a shift or a statistic adds up.
        const QVariantList shared{
            o.memberId, when, storedMoney(o.debt), storedMoney(Currency()), storedMoney(Currency()), p.number,
            p.bz,       p.nr, actor.name,          actor.chainId,           actor.chainName};
        store::execute(
            db,
            QStringLiteral("INSERT INTO Member_Account_FKJL (Member_ID, Date_Time, YS, SS, YH, DJ_ID, "
                           "BZ, NR, U_Name, Chain_ID, Chain_Name, Fk_zt, Consumption_ZT, xj, czk, "
                           "xyk, djq, wx, zfb, Member_Money) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, ?)"),
            shared + QVariantList{kOpeningJournalKind, int(RecordKind::Payment), storedMoney(o.balance)});
        // The debt as one payment record, which a repayment pays like any other.
        if (o.debt != Currency())
            store::execute(
                db,
                QStringLiteral(
                    "INSERT INTO Member_Account (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, NR, "
                    "U_Name, Chain_ID, Chain_Name, xj, czk, xyk, djq, wx, zfb, Consumption_ZT, "
                    "Consumption_Integral, Temp_M_Name, Temp_M_Tel, Temp_M_Add, hkzt, Member_Money) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, ?, 0, '', '', '', ?, 0)"),
                shared + QVariantList{int(RecordKind::Payment), o.debt > Currency() ? 0 : 1});
        if (o.points != 0)
            store::execute(db,
                           QStringLiteral("INSERT INTO Member_Integral (Member_ID, Date_Time, Integral_Add, "
                                          "Integral_Dec, Integral, U_Name, bz) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {o.memberId, when, std::max<qint64>(o.points, 0), std::max<qint64>(-o.points, 0),
                            o.pointsTotal, actor.name, kOpeningRemark});
    }
}

// The same for stock: what a branch holds beyond its remaining movements as one opening row.
void carryStockOver(store::Connection& db, const Actor& actor, const QString& when, const QString& later)
{
    struct Opening
    {
        QString productId, chainId, chainName;
        double quantity = 0;
        double total = 0;
        QVariant cost;
    };
    QList<Opening> openings;
    {
        store::Statement s(db,
                           QStringLiteral("SELECT s.P_ID, s.Chain_ID, s.Chain_Name, "
                                          "s.P_SL - coalesce((SELECT sum(c.sl) FROM StockChange c "
                                          "  WHERE c.p_id = s.P_ID AND c.Chain_ID = s.Chain_ID), 0), "
                                          "s.P_SL - coalesce((SELECT sum(c.sl) FROM StockChange c "
                                          "  WHERE c.p_id = s.P_ID AND c.Chain_ID = s.Chain_ID "
                                          "  AND substr(c.Date_Time, 1, 10) >= ?1 AND ?1 <> ''), 0), s.P_CBJ "
                                          "FROM Stock s ORDER BY s.id"));
        s.bind(1, later);
        while (s.step()) {
            Opening o{s.text(0), s.text(1), s.text(2), s.real(3), s.real(4), s.value(5)};
            if (!isZero(o.quantity))
                openings.append(o);
        }
    }
    for (const Opening& o : openings)
        store::execute(
            db,
            QStringLiteral(
                "INSERT INTO StockChange (Date_Time, zt, ztsm, p_id, dj, sl, dzl, cb, u_name, kc_sl, "
                "Chain_ID, Chain_Name, DW_ID, Bill_ID) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, '', '')"),
            {when, int(StockKind::Opening), stockKindName(StockKind::Opening), o.productId, o.cost,
             o.quantity, o.cost, actor.name, o.total, o.chainId, o.chainName});
}

QString checkedDay(const QString& text)
{
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw Refusal(QStringLiteral("日期“%1”无效，应为yyyy-mm-dd！").arg(text));
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Only "admin" clears; the backup comes first, then one transaction does the kind's work and
// writes the log line. The answer names the backup.
QCborValue updateInitialization(CallContext& context, CallArgs& args)
{
    const qint64 zt = args.integer(QStringLiteral("zt"));
    const QString rq1 = args.text(QStringLiteral("rq1")).trimmed();
    const QString rq2 = args.text(QStringLiteral("rq2")).trimmed();
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("初始化数据库失败"), .replay = false},
        [&](DedicatedCall& call) {
            if (!isAdminName(call.operatorName()))
                throw Refusal(QStringLiteral("只有系统管理员admin才能初始化数据库！"));
            if (zt < 1 || zt > 4)
                throw Refusal(QStringLiteral("未知的清除类别%1！").arg(zt));
            const auto kind = ClearKind(zt);
            QString from, to;
            if (kind == ClearKind::DateRange) {
                from = checkedDay(rq1);
                to = checkedDay(rq2);
                if (from > to)
                    throw Refusal(QStringLiteral("开始日期不能晚于结束日期！"));
            }
            const Actor actor = actorOf(call);
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            const QDateTime now = serverNow();
            const QString stamp = timestampOf(now);
            const QString backup = backUp(db, now);

            switch (kind) {
            case ClearKind::Everything:
                clearEverything(db);
                break;
            case ClearKind::BusinessData:
                deleteBusinessRows(db, std::nullopt);
                carryMembersOver(db, actor, stamp, QString(), now);
                carryStockOver(db, actor, stamp, QString());
                break;
            case ClearKind::DateRange: {
                deleteBusinessRows(db, std::pair{from, to});
                // The opening rows stand where the range was: at the start of the day after it.
                const QString later = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"))
                                          .addDays(1)
                                          .toString(QStringLiteral("yyyy-MM-dd"));
                const QString when = later + QStringLiteral(" 00:00:00");
                carryMembersOver(db, actor, when, later, now);
                carryStockOver(db, actor, when, later);
                break;
            }
            case ClearKind::StockData:
                store::execute(db, QStringLiteral("DELETE FROM StockChange"));
                store::execute(db, QStringLiteral("DELETE FROM Stock_Exchange"));
                store::execute(db, QStringLiteral("UPDATE Stock SET P_SL = 0"));
                break;
            }

            QString what = QStringLiteral("系统初始化：") + kindCaption(kind);
            if (kind == ClearKind::DateRange)
                what += QStringLiteral("（%1至%2）").arg(from, to);
            what += QStringLiteral("，清除前的数据库备份为") + QFileInfo(backup).fileName();
            store::execute(
                db, QStringLiteral("INSERT INTO Sys_Log (U_Name, rq, nr, Chain_ID) VALUES (?, ?, ?, ?)"),
                {actor.name, stamp, what, actor.chainId});
            if (kind == ClearKind::Everything)
                call.afterCommit([] { operatorListChanged(); });
            call.args().setResultStr(QStringLiteral("清除前的数据库已备份为：") + backup);
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerInitializationMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Initialization, updateInitialization);
}

} // namespace zd::server
