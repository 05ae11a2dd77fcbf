#include "server/methods/stock_reports/ShiftFigures.h"

#include "server/methods/ledger/Money.h"
#include "server/store/Statement.h"

#include <QStringList>

#include <cmath>
#include <optional>

namespace zd::server {

namespace {

// What a journal row's remark says it is, for the figures that look at it.
enum class RemarkKind
{
    Other,
    NewMember, // "添加会员时交费;"
    Recharge,  // "储值卡交费;"
    Package    // "套餐交费;"
};

// What the figures' conditions read of a journal row.
struct JournalRow
{
    qint64 fkZt = 0;
    qint64 consumptionZt = 0;
    RemarkKind remark = RemarkKind::Other;
};

bool isMemberPayment(const JournalRow& r)
{
    return r.consumptionZt == 1 && (r.fkZt == 0 || r.fkZt == 1) &&
           (r.remark == RemarkKind::Recharge || r.remark == RemarkKind::Package);
}

struct JournalFigure
{
    const char* field;
    bool (*rows)(const JournalRow&); // the condition on the journal's rows
    const char* column;              // the column summed
    bool absolute = false;
};

// The columns a journal figure sums, in the order the journal read selects them after the three
// row values.
const char* const kJournalColumns[] = {"SS", "xj", "xyk", "djq", "czk", "wx", "zfb"};

// Every journal figure is a conditional sum over one pass of the journal. The rows are read once
// and each one is added to the figures it belongs to: 39 SQL conditional sums cost more per row
// than the read itself.
const QList<JournalFigure>& journalFigures()
{
    const auto newMember0 = [](const JournalRow& r) {
        return r.fkZt == 0 && r.remark == RemarkKind::NewMember;
    };
    const auto newMember1 = [](const JournalRow& r) {
        return r.fkZt == 1 && r.remark == RemarkKind::NewMember;
    };
    const auto newMember = [](const JournalRow& r) {
        return (r.fkZt == 0 || r.fkZt == 1) && r.remark == RemarkKind::NewMember;
    };
    const auto recharge = [](const JournalRow& r) { return r.fkZt == 0 && r.remark == RemarkKind::Recharge; };
    const auto package = [](const JournalRow& r) { return r.fkZt == 1 && r.remark == RemarkKind::Package; };
    const auto refund = [](const JournalRow& r) { return r.fkZt == 4 || r.fkZt == 5; };
    const auto storedRefund = [](const JournalRow& r) { return r.fkZt == 4; };
    const auto packageRefund = [](const JournalRow& r) { return r.fkZt == 5; };
    const auto sale = [](const JournalRow& r) { return r.fkZt == 2; };
    const auto repay = [](const JournalRow& r) { return r.fkZt == 3; };
    static const QList<JournalFigure> figures = {
        {"xzhy_czk", newMember0, "SS"},
        {"xzhy_tc", newMember1, "SS"},
        {"xzhy_ss", newMember, "SS"},
        {"xzhy_xj", newMember, "xj"},
        {"xzhy_xyk", newMember, "xyk"},
        {"xzhy_djq", newMember, "djq"},
        {"xzhy_wx", newMember, "wx"},
        {"xzhy_zfb", newMember, "zfb"},
        {"jf_czk", recharge, "SS"},
        {"jf_tc", package, "SS"},
        {"jf_ss", isMemberPayment, "SS"},
        {"jf_xj", isMemberPayment, "xj"},
        {"jf_xyk", isMemberPayment, "xyk"},
        {"jf_djq", isMemberPayment, "djq"},
        {"jf_czkzf", isMemberPayment, "czk"},
        {"jf_wx", isMemberPayment, "wx"},
        {"jf_zfb", isMemberPayment, "zfb"},
        {"tf_czk", storedRefund, "SS", true},
        {"tf_tc", packageRefund, "SS", true},
        {"tf_ss", refund, "SS", true},
        {"tf_xj", refund, "xj", true},
        {"tf_xyk", refund, "xyk", true},
        {"tf_djq", refund, "djq", true},
        {"tf_wx", refund, "wx", true},
        {"tf_zfb", refund, "zfb", true},
        {"xf_ss", sale, "SS"},
        {"xf_xj", sale, "xj"},
        {"xf_xyk", sale, "xyk"},
        {"xf_djq", sale, "djq"},
        {"xf_czk", sale, "czk"},
        {"xf_wx", sale, "wx"},
        {"xf_zfb", sale, "zfb"},
        {"hk_ss", repay, "SS"},
        {"hk_xj", repay, "xj"},
        {"hk_xyk", repay, "xyk"},
        {"hk_djq", repay, "djq"},
        {"hk_czk", repay, "czk"},
        {"hk_wx", repay, "wx"},
        {"hk_zfb", repay, "zfb"},
    };
    return figures;
}

int journalColumnOf(const char* column)
{
    for (int i = 0; i < int(std::size(kJournalColumns)); ++i)
        if (qstrcmp(kJournalColumns[i], column) == 0)
            return i;
    Q_ASSERT(false);
    return 0;
}

// The bill-line figures by line kind: services, products, package items.
struct LineFigure
{
    const char* field;
    const char* kinds;
};
const LineFigure kLineFigures[] = {{"xf_hl", "zt = 1"}, {"xf_cp", "zt = 2"}, {"xf_tc", "zt IN (3, 4)"}};

// The figure fields in the order of the packet.
const char* const kFieldOrder[] = {
    "xzhy_czk", "xzhy_tc", "xzhy_ss", "xzhy_xj", "xzhy_xyk", "xzhy_djq", "xzhy_wx", "xzhy_zfb", "jf_czk",
    "jf_tc",    "jf_ss",   "jf_xj",   "jf_xyk",  "jf_djq",   "jf_czkzf", "jf_wx",   "jf_zfb",   "tf_czk",
    "tf_tc",    "tf_ss",   "tf_xj",   "tf_xyk",  "tf_djq",   "tf_wx",    "tf_zfb",  "xf_hl",    "xf_cp",
    "xf_tc",    "xf_ss",   "xf_xj",   "xf_xyk",  "xf_djq",   "xf_czk",   "xf_wx",   "xf_zfb",   "hk_ss",
    "hk_xj",    "hk_xyk",  "hk_djq",  "hk_czk",  "hk_wx",    "hk_zfb"};

// "Date_Time >= ?1 AND Date_Time <= ?2" and the optional filters, bound in that order.
QString rangeCondition(const char* timeColumn, const char* operatorColumn, const FigureRange& range,
                       QVariantList& params)
{
    QString where = QStringLiteral("%1 >= ? AND %1 <= ?").arg(QLatin1String(timeColumn));
    params = {range.from, inclusiveEnd(range.to)};
    if (operatorColumn && !range.operatorName.isEmpty()) {
        where += QStringLiteral(" AND %1 = ?").arg(QLatin1String(operatorColumn));
        params << range.operatorName;
    }
    if (!range.branch.isEmpty()) {
        where += QStringLiteral(" AND Chain_ID = ?");
        params << range.branch;
    }
    return where;
}

// The index of the lines that holds the kind, time, branch, price and quantity of each.
const char* const kLinesCover = "ix_Member_Consumption_T_ID_T_Name_Chain_Name_zt_Date_Time_Chain_ID_dj_sl";

// Whether the range holds the table's first and last row by time, with no operator named: each
// a seek in the day index. Such a range (the reports' "所有") reads better in one pass than row by
// row through the day index.
bool spansEveryRow(store::Connection& db, const char* table, const FigureRange& range)
{
    if (!range.operatorName.isEmpty())
        return false;
    const QString of = QStringLiteral(" FROM ") + QLatin1String(table);
    const QVariant first = store::queryValue(db, QStringLiteral("SELECT min(Date_Time)") + of);
    const QVariant last = store::queryValue(db, QStringLiteral("SELECT max(Date_Time)") + of);
    return first.isValid() && last.isValid() && range.from <= first.toString() &&
           inclusiveEnd(range.to) >= last.toString();
}

QVariant figureValue(const store::Statement& s, int column)
{
    if (s.isNull(column))
        return {};
    return QVariant::fromValue(moneyOf(s.value(column)));
}

void bindAll(store::Statement& s, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        s.bind(i + 1, params[i]);
}

} // namespace

QString inclusiveEnd(const QString& to)
{
    if (to.size() == 10)
        return to + QStringLiteral(" 23:59:59");
    if (to.size() == 16)
        return to + QStringLiteral(":59");
    return to;
}

DataPacket takingsFigures(store::Connection& db, const FigureRange& range)
{
    QHash<QString, QVariant> values;
    QVariantList params;

    {
        // Summed in the read's row order as sum() adds them; null where no value was added.
        const QList<JournalFigure>& journal = journalFigures();
        QList<int> columns;
        for (const JournalFigure& f : journal)
            columns << journalColumnOf(f.column);
        QList<double> totals(journal.size(), 0.0);
        QList<bool> added(journal.size(), false);
        const QString where = rangeCondition("Date_Time", "U_Name", range, params);
        // Over the whole journal a scan of the table costs about a third of the day index's seeks.
        const bool everyRow = spansEveryRow(db, "Member_Account_FKJL", range);
        store::Statement s(
            db, QStringLiteral("SELECT Fk_zt, Consumption_ZT, CASE WHEN BZ LIKE '添加会员时交费;%' "
                               "THEN 1 WHEN BZ LIKE '储值卡交费;%' THEN 2 WHEN BZ LIKE "
                               "'套餐交费;%' THEN 3 ELSE 0 END, ") +
                    QStringList(std::begin(kJournalColumns), std::end(kJournalColumns))
                        .join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM Member_Account_FKJL") +
                    (everyRow ? QStringLiteral(" NOT INDEXED") : QString()) + QStringLiteral(" WHERE ") +
                    where);
        bindAll(s, params);
        while (s.step()) {
            const JournalRow row{s.integer(0), s.integer(1), RemarkKind(s.integer(2))};
            for (int i = 0; i < journal.size(); ++i) {
                if (!journal[i].rows(row) || s.isNull(3 + columns[i]))
                    continue;
                totals[i] += s.real(3 + columns[i]);
                added[i] = true;
            }
        }
        for (int i = 0; i < journal.size(); ++i) {
            const double total = journal[i].absolute ? std::abs(totals[i]) : totals[i];
            values.insert(QLatin1String(journal[i].field),
                          added[i] ? QVariant::fromValue(moneyOf(total)) : QVariant());
        }
    }
    {
        QStringList lineSums;
        for (const LineFigure& f : kLineFigures)
            lineSums
                << QStringLiteral("round(sum(CASE WHEN %1 THEN dj * sl END), 4)").arg(QLatin1String(f.kinds));
        const QString select = QStringLiteral("SELECT ") + lineSums.join(QStringLiteral(", "));
        // Over every line there is (the reports' "所有"), one pass over the index that holds each
        // column read costs half of the day index's, which reads the table line by line.
        std::optional<store::Statement> s;
        if (spansEveryRow(db, "Member_Consumption", range)) {
            const QString where = rangeCondition("+Date_Time", nullptr, range, params);
            try {
                s.emplace(db, select + QStringLiteral(" FROM Member_Consumption INDEXED BY ") +
                                  QLatin1String(kLinesCover) + QStringLiteral(" WHERE ") + where);
            } catch (const store::StoreError&) {
                // An index dropped by hand: the plain plan below.
            }
        }
        if (!s) {
            const QString where = rangeCondition("Date_Time", "u_name", range, params);
            s.emplace(db, select + QStringLiteral(" FROM Member_Consumption WHERE ") + where);
        }
        bindAll(*s, params);
        if (s->step()) {
            for (int i = 0; i < int(std::size(kLineFigures)); ++i)
                values.insert(QLatin1String(kLineFigures[i].field), figureValue(*s, i));
        }
    }
    const QString where = rangeCondition("Member_JoinDate", nullptr, range, params);
    const qint64 members =
        store::queryValue(db, QStringLiteral("SELECT count(*) FROM Member WHERE ") + where, params, 0)
            .toLongLong();

    DataPacket packet;
    packet.fields.append(FieldDef{QStringLiteral("xzhy"), FieldType::Integer, 0});
    PacketRow row{QVariant(members)};
    for (const char* name : kFieldOrder) {
        packet.fields.append(FieldDef{QLatin1String(name), FieldType::Currency, 0});
        row.append(values.value(QLatin1String(name)));
    }
    packet.rows.append(row);
    return packet;
}

} // namespace zd::server
