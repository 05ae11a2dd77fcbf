#pragma once

#include "platform/data/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>

class QIODevice;

// A date or time text ChangeDateTime cannot read.
class DateTimeError : public std::runtime_error
{
public:
    explicit DateTimeError(const QString& text);
};

// Writes one line of the operation log (Sys_Log): the operator, now, the text and his branch.
// A failure shows the call layer's message; the answer says whether the line was stored.
bool InsertRz(const QString& nr);
// The first column of the first row of a query as a whole number: 0 for no row or null, none when
// the query failed (the call layer has shown its message).
std::optional<qint64> queryInteger(const QString& sql);

// The code proposed for a new record: the largest code of the column that is all digits, plus
// one, with at least five digits ("00042" after "00041", "100001" after "100000"); "00001" when
// no code is all digits. Empty when the query failed. The server refuses a code that exists.
QString AutoID(const QString& table, const QString& column);
// The query AutoID runs.
QString largestCodeSql(const QString& table, const QString& column);

// The condition that at least one of the columns contains the text, each as containsSql:
// "(a like '%t%' escape '\' or b like '%t%' escape '\')".
QString containsCondition(const QStringList& columns, const QString& text);

// The uses left of a member's package rows of one item; 0 when there are none or on failure.
int GetTcSycs(const QString& m_id, const QString& s_id);
// A member's points; 0 when there is no such member or on failure.
int Get_Hyjf(const QString& m_id);
// The member's current balance, read fresh from the server; 0 when there is no such member or the
// query failed (the call layer has shown why).
zd::Currency Get_knje(const QString& m_id);

// "yyyy-mm-dd" with an optional " hh:nn" or " hh:nn:ss" (one or two digits in each part but the
// year), "-" and ":" whatever the machine's settings. Throws DateTimeError on anything else,
// impossible dates and times included.
QDateTime ChangeDateTime(const QString& text);

// The whole content of the stream from its start (from where it stands for a sequential one).
QByteArray StreamToVariant(QIODevice& stream);

// A GBK text cut or padded to count bytes: a longer text is cut to count bytes, or count - 1 when
// byte count would be the first byte of a Chinese character; a shorter one gets spaces up to
// count, at most 39.
QByteArray LeftStrEx(const QByteArray& text, int count);

// The statement InsertRz runs.
QString insertRzSql(const QString& nr, const QString& userName, const QString& branch, const QDateTime& time);
