#include "common/ResultCodes.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ledger/Commission.h"
#include "server/methods/ledger/Money.h"
#include "server/methods/stock_reports/ShiftFigures.h"
#include "server/methods/stock_reports/StockReportsMethods.h"
#include "server/store/Statement.h"

#include <QCborValue>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace zd::server {

namespace {

constexpr int kStaffNameWidth = 50;

// A day of the form "yyyy-mm-dd" that exists.
bool isPerformanceDay(const QString& text)
{
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

// The names one per line, trimmed, empty lines skipped, each name once in its first place.
QStringList staffNames(const QString& list)
{
    QStringList names;
    for (const QString& line : list.split(u'\n')) {
        const QString name = line.trimmed();
        if (name.isEmpty() || names.contains(name))
            continue;
        if (name.size() > kStaffNameWidth)
            throw Refusal(QStringLiteral("员工姓名“") + name.left(20) + QStringLiteral("…”过长！"));
        names << name;
    }
    return names;
}

struct StaffFigures
{
    qint64 services = 0;
    Currency serviceAmount;
    Currency productAmount;
    Currency packageAmount;
    Currency cardAmount;
};

} // namespace

// The commission rows of the range are summed per name in one pass over the index by name and
// time that holds the summed columns, in its order (no sort of the range); each kind has its own
// sums, rounded as they are. Each name sent takes the sums of the names it equals in the column's
// own comparison.
QString staffPerformanceSql()
{
    return QStringLiteral(
        "SELECT n.key, g.s1, g.a1, g.s3, g.a3, g.a2, g.a11, g.a12 FROM json_each(?1) n JOIN (SELECT "
        "t.Staff_name, sum(CASE t.kind WHEN ?4 THEN t.sl END) AS s1, "
        "round(sum(CASE t.kind WHEN ?4 THEN t.dj * t.sl END), 4) AS a1, "
        "sum(CASE t.kind WHEN ?5 THEN t.sl END) AS s3, "
        "round(sum(CASE t.kind WHEN ?5 THEN t.dj * t.sl END), 4) AS a3, "
        "round(sum(CASE t.kind WHEN ?6 THEN t.dj * t.sl END), 4) AS a2, "
        "round(sum(CASE t.kind WHEN ?7 THEN t.dj * t.sl END), 4) AS a11, "
        "round(sum(CASE t.kind WHEN ?8 THEN t.dj * t.sl END), 4) AS a12 "
        "FROM StaffTC t WHERE t.Staff_name >= '' AND t.Date_Time >= ?2 AND t.Date_Time <= ?3 "
        "GROUP BY t.Staff_name) g ON g.Staff_name = n.value COLLATE NOCASE");
}

namespace {

// Per name: services (service and package service lines), products sold (product lines),
// packages and cards sold, from the commission rows of the range in one statement. The names are
// bound as one JSON array, so no name ever becomes SQL text.
QList<StaffFigures> performanceOf(store::Connection& db, const QStringList& names, const QString& from,
                                  const QString& to)
{
    store::Statement s(db, staffPerformanceSql());
    s.bind(1, QString::fromUtf8(
                  QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact)));
    s.bind(2, from);
    s.bind(3, inclusiveEnd(to));
    const CommissionKind kinds[] = {CommissionKind::ServiceLine, CommissionKind::PackageServiceLine,
                                    CommissionKind::ProductLine, CommissionKind::PackageSale,
                                    CommissionKind::CardSale};
    for (int i = 0; i < int(std::size(kinds)); ++i)
        s.bind(4 + i, qint64(kinds[i]));
    QList<StaffFigures> figures(names.size());
    while (s.step()) {
        const qint64 at = s.integer(0);
        if (at < 0 || at >= figures.size())
            continue;
        StaffFigures& f = figures[at];
        f.services += qRound64(s.real(1)) + qRound64(s.real(3));
        f.serviceAmount += moneyOf(s.value(2)) + moneyOf(s.value(4));
        f.productAmount += moneyOf(s.value(5));
        f.packageAmount += moneyOf(s.value(6));
        f.cardAmount += moneyOf(s.value(7));
    }
    return figures;
}

// The staff performance summary of a day range: one row per name sent, zeros included. A
// logged-in session is enough; the figures name no member.
QCborValue selectYgyj(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("读取员工业绩失败"), .replay = false, .writes = false},
        [&](DedicatedCall& call) {
            const QString from = args.text(QStringLiteral("rq1")).trimmed();
            const QString to = args.text(QStringLiteral("rq2")).trimmed();
            if (!isPerformanceDay(from) || !isPerformanceDay(to))
                throw Refusal(QStringLiteral("查询日期格式不正确，应为“yyyy-mm-dd”！"));
            if (from > to)
                throw Refusal(QStringLiteral("开始日期不能晚于结束日期！"));
            const QStringList names = staffNames(args.text(QStringLiteral("ygmc")));
            const QList<StaffFigures> figures = performanceOf(call.db(), names, from, to);

            DataPacket packet;
            packet.fields = {FieldDef{QStringLiteral("ygmc"), FieldType::String, kStaffNameWidth},
                             FieldDef{QStringLiteral("fwcs"), FieldType::Integer, 0},
                             FieldDef{QStringLiteral("fwje"), FieldType::Currency, 0},
                             FieldDef{QStringLiteral("cpze"), FieldType::Currency, 0},
                             FieldDef{QStringLiteral("tcze"), FieldType::Currency, 0},
                             FieldDef{QStringLiteral("hykze"), FieldType::Currency, 0}};
            for (int i = 0; i < names.size(); ++i) {
                const StaffFigures& f = figures[i];
                packet.rows.append(PacketRow{names[i], f.services, QVariant::fromValue(f.serviceAmount),
                                             QVariant::fromValue(f.productAmount),
                                             QVariant::fromValue(f.packageAmount),
                                             QVariant::fromValue(f.cardAmount)});
            }
            call.args().setVariant(QStringLiteral("v0"), packet.toCbor());
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerStaffPerformanceMethods(Dispatcher& d)
{
    d.handle(MethodId::Select_Ygyj, selectYgyj);
}

} // namespace zd::server
