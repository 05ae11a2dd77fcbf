#include "server/methods/stock_reports/ShiftFigures.h"

#include "server/methods/ledger/Money.h"
#include "server/store/Statement.h"

#include <QStringList>

namespace zd::server {

namespace {

const char kNewMember[] = "BZ LIKE '添加会员时交费;%'";
const char kRechargeOrPackage[] = "(BZ LIKE '储值卡交费;%' OR BZ LIKE '套餐交费;%')";

struct JournalFigure
{
    const char* field;
    const char* rows;   // the condition on the journal's rows
    const char* column; // the column summed
    bool absolute = false;
};

// One pass over the journal: every journal figure is a conditional sum.
QList<JournalFigure> journalFigures()
{
    const QString nm = QString::fromUtf8(kNewMember);
    static const QByteArray newMember0 = ("Fk_zt = 0 AND " + nm).toUtf8();
    static const QByteArray newMember1 = ("Fk_zt = 1 AND " + nm).toUtf8();
    static const QByteArray newMember = ("Fk_zt IN (0, 1) AND " + nm).toUtf8();
    static const QByteArray payment = QStringLiteral("Consumption_ZT = 1 AND Fk_zt IN (0, 1) AND %1")
                                          .arg(QString::fromUtf8(kRechargeOrPackage))
                                          .toUtf8();
    static const QByteArray recharge = QStringLiteral("Fk_zt = 0 AND BZ LIKE '储值卡交费;%'").toUtf8();
    static const QByteArray package = QStringLiteral("Fk_zt = 1 AND BZ LIKE '套餐交费;%'").toUtf8();
    const char* refund = "Fk_zt IN (4, 5)";
    const char* sale = "Fk_zt = 2";
    const char* repay = "Fk_zt = 3";
    return {
        {"xzhy_czk", newMember0.constData(), "SS"},
        {"xzhy_tc", newMember1.constData(), "SS"},
        {"xzhy_ss", newMember.constData(), "SS"},
        {"xzhy_xj", newMember.constData(), "xj"},
        {"xzhy_xyk", newMember.constData(), "xyk"},
        {"xzhy_djq", newMember.constData(), "djq"},
        {"xzhy_wx", newMember.constData(), "wx"},
        {"xzhy_zfb", newMember.constData(), "zfb"},
        {"jf_czk", recharge.constData(), "SS"},
        {"jf_tc", package.constData(), "SS"},
        {"jf_ss", payment.constData(), "SS"},
        {"jf_xj", payment.constData(), "xj"},
        {"jf_xyk", payment.constData(), "xyk"},
        {"jf_djq", payment.constData(), "djq"},
        {"jf_czkzf", payment.constData(), "czk"},
        {"jf_wx", payment.constData(), "wx"},
        {"jf_zfb", payment.constData(), "zfb"},
        {"tf_czk", "Fk_zt = 4", "SS", true},
        {"tf_tc", "Fk_zt = 5", "SS", true},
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

    const QList<JournalFigure> journal = journalFigures();
    QStringList sums;
    for (const JournalFigure& f : journal) {
        QString sum = QStringLiteral("sum(CASE WHEN %1 THEN %2 END)")
                          .arg(QString::fromUtf8(f.rows), QLatin1String(f.column));
        if (f.absolute)
            sum = QStringLiteral("abs(") + sum + u')';
        sums << QStringLiteral("round(") + sum + QStringLiteral(", 4)");
    }
    {
        const QString where = rangeCondition("Date_Time", "U_Name", range, params);
        store::Statement s(db, QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) +
                                   QStringLiteral(" FROM Member_Account_FKJL WHERE ") + where);
        bindAll(s, params);
        if (s.step()) {
            for (int i = 0; i < journal.size(); ++i)
                values.insert(QLatin1String(journal[i].field), figureValue(s, i));
        }
    }
    {
        QStringList lineSums;
        for (const LineFigure& f : kLineFigures)
            lineSums
                << QStringLiteral("round(sum(CASE WHEN %1 THEN dj * sl END), 4)").arg(QLatin1String(f.kinds));
        const QString where = rangeCondition("Date_Time", "u_name", range, params);
        store::Statement s(db, QStringLiteral("SELECT ") + lineSums.join(QStringLiteral(", ")) +
                                   QStringLiteral(" FROM Member_Consumption WHERE ") + where);
        bindAll(s, params);
        if (s.step()) {
            for (int i = 0; i < int(std::size(kLineFigures)); ++i)
                values.insert(QLatin1String(kLineFigures[i].field), figureValue(s, i));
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
