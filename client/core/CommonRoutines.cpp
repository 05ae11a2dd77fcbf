#include "client/core/CommonRoutines.h"

#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"

#include <QIODevice>
#include <QRegularExpression>
#include <cmath>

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

namespace {

// The first column of the first row as a whole number; 0 for none, null or a failed query.
int firstInteger(const QString& sql)
{
    zd::ClientDataSet ds;
    if (!Select_SQL(sql, ds) || ds.fieldCount() == 0 || ds.isEmpty())
        return 0;
    const QVariant v = ds.value(0, 0);
    if (!v.isValid())
        return 0;
    if (v.metaType().id() == qMetaTypeId<zd::Currency>())
        return int(std::llround(v.value<zd::Currency>().toDouble()));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? int(std::llround(d)) : 0;
}

} // namespace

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

QDateTime ChangeDateTime(const QString& text)
{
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
    if (!date.isValid() || !time.isValid())
        throw DateTimeError(text);
    return QDateTime(date, time);
}

QByteArray StreamToVariant(QIODevice& stream)
{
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
                if (i + 1 == count)
                    return text.left(count - 1);
                i += 2;
            } else {
                ++i;
            }
        }
        return text.left(count);
    }
    const int pad = qMin(39, count - int(text.size()));
    return text + QByteArray(pad, ' ');
}
