/*
 * Builds and runs small SQL statements for the client's windows, and converts date text, stream
 * content and GBK text. The integer helpers go through queryInteger, which keeps a failed query
 * (no value) apart from an empty result (0). AutoID relies on that difference, while GetTcSycs and
 * Get_Hyjf fold both into 0.
 */
#include "client/core/CommonRoutines.h"

#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"

#include <QIODevice>
#include <QRegularExpression>
#include <cmath>

// toStdString gives UTF-8, which is how ClientApplication::notify reads what() when it shows the
// message.
DateTimeError::DateTimeError(const QString& text)
    : std::runtime_error(QStringLiteral("'%1' is not a valid date and time").arg(text).toStdString())
{
}

QString insertRzSql(const QString& nr, const QString& userName, const QString& branch, const QDateTime& time)
{
    return QStringLiteral("insert into Sys_Log(U_Name,rq,nr,Chain_ID) values(") + QuotedStr(userName) + u',' +
           QuotedStr(time.toString(QString::fromLatin1(kDateTimeFormat))) + u',' + QuotedStr(nr) + u',' +
           QuotedStr(branch) + u')';
}

bool InsertRz(const QString& nr)
{
    return Exec_SQL(insertRzSql(nr, U_Name, Chain_ID, zd::Clock::now()));
}

std::optional<qint64> queryInteger(const QString& sql)
{
    zd::ClientDataSet ds;
    if (!Select_SQL(sql, ds))
        return std::nullopt;
    if (ds.fieldCount() == 0 || ds.isEmpty())
        return 0;
    const QVariant v = ds.value(0, 0);
    if (!v.isValid())
        return 0;
    // Currency is a custom type inside the variant, so it is unpacked before the general
    // conversion to double is tried.
    if (v.metaType().id() == qMetaTypeId<zd::Currency>())
        return std::llround(v.value<zd::Currency>().toDouble());
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3. Text that is not a
    // number, NaN and infinity give 0.
    return ok && std::isfinite(d) ? std::llround(d) : 0;
}

namespace {

// queryInteger with 0 for a failed query.
int firstInteger(const QString& sql)
{
    return int(queryInteger(sql).value_or(0));
}

} // namespace

// The "not like" test drops a code with any character outside 0-9: "A12" takes no part, while
// "00041" does and counts as 41.
QString largestCodeSql(const QString& table, const QString& column)
{
    // Codes of more than 18 digits would not fit the cast; they take no part.
    return QStringLiteral("select max(cast(") + column + QStringLiteral(" as bigint)) from ") + table +
           QStringLiteral(" where ") + column + QStringLiteral("<>'' and len(") + column +
           QStringLiteral(")<=18 and ") + column + QStringLiteral(" not like '%[^0-9]%'");
}

QString AutoID(const QString& table, const QString& column)
{
    const std::optional<qint64> largest = queryInteger(largestCodeSql(table, column));
    if (!largest)
        return QString();
    // When no code matches, max is null and queryInteger gives 0, so the first code comes from 0 +
    // 1.
    return QStringLiteral("%1").arg(*largest + 1, 5, 10, QLatin1Char('0'));
}

QString containsCondition(const QStringList& columns, const QString& text)
{
    QStringList tests;
    for (const QString& column : columns)
        tests << containsSql(column, text);
    // The brackets keep the "or" tests together when the condition is joined to others with "and".
    // The list must hold at least one column, as an empty one gives "()".
    return u'(' + tests.join(QStringLiteral(" or ")) + u')';
}

int GetTcSycs(const QString& m_id, const QString& s_id)
{
    return firstInteger(
        QStringLiteral("select sum(Package_SYCS) as Package_SYCS from Member_Package where Member_ID=") +
        QuotedStr(m_id) + QStringLiteral(" and S_id=") + QuotedStr(s_id));
}

int Get_Hyjf(const QString& m_id)
{
    return firstInteger(QStringLiteral("select Member_Integral from Member where Member_ID=") +
                        QuotedStr(m_id));
}

zd::Currency Get_knje(const QString& m_id)
{
    // Read as Currency and not through queryInteger, which would round the balance to a whole
    // number.
    zd::ClientDataSet cds;
    if (!Select_SQL(QStringLiteral("select Member_Money from Member where Member_ID=") + QuotedStr(m_id),
                    cds) ||
        cds.isEmpty())
        return {};
    return cds.fieldByName(u"Member_Money").asCurrency();
}

QDateTime ChangeDateTime(const QString& text)
{
    // Hour and minute come together or not at all, and seconds may be missing: "2025-3-4 9:05"
    // gives 09:05:00, a bare date gives midnight.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        throw DateTimeError(text);
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime time(0, 0, 0);
    if (m.hasCaptured(4))
        time =
            QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
    // The pattern checks only the shape: "2025-02-30" matches it and is refused here.
    if (!date.isValid() || !time.isValid())
        throw DateTimeError(text);
    return QDateTime(date, time);
}

QByteArray StreamToVariant(QIODevice& stream)
{
    // Only a random-access device can be rewound and knows its full size; a sequential one is read
    // from where it stands.
    if (!stream.isSequential()) {
        stream.seek(0);
        return stream.read(stream.size());
    }
    return stream.readAll();
}

QByteArray LeftStrEx(const QByteArray& text, int count)
{
    count = qMax(0, count);
    if (text.size() > count) {
        // Walk the characters from the start: a trail byte can look like a lead byte.
        int i = 0;
        while (i < count) {
            const auto b = quint8(text[i]);
            if (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) {
                // The lead byte would be the last one kept, so it is left out. For "a" plus a
                // two-byte character and count 2, i reaches 1 here and only "a" comes back.
                if (i + 1 == count)
                    return text.left(count - 1);
                i += 2;
            } else {
                ++i;
            }
        }
        return text.left(count);
    }
    // The result can be shorter than count: 5 bytes with count 60 get 39 spaces and end at 44.
    const int pad = qMin(39, count - int(text.size()));
    return text + QByteArray(pad, ' ');
}
