#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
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
// The uses left of a member's package rows of one item; 0 when there are none or on failure.
int GetTcSycs(const QString& m_id, const QString& s_id);
// A member's points; 0 when there is no such member or on failure.
int Get_Hyjf(const QString& m_id);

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
