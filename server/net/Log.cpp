/*
 * Writes the server's log to stderr and prepares foreign text for it. Callers pass error texts
 * through withoutValues() first and printable() second, then hand the finished line to logLine().
 */
#include "server/net/Log.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace zd::server {

void logLine(const QString& line)
{
    static std::mutex mutex;
    // Formatted before the lock is taken, so threads wait only for the write itself.
    const QByteArray text =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + line + u'\n')
            .toUtf8();
    std::lock_guard lock(mutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

QString printable(const QString& text)
{
    constexpr qsizetype kMax = 200;
    // Cut before the replacement, counting UTF-16 units: a text of 250 becomes its first 200 and
    // three dots, 203 in all.
    QString out = text.left(kMax);
    for (QChar& c : out) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = u'?';
        }
    }
    return text.size() > kMax ? out + QStringLiteral("...") : out;
}

QString withoutValues(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar open = text[i];
        QChar close;
        if (open == u'\'' || open == u'"')
            close = open;
        else if (open == QChar(0x201C))
            close = QChar(0x201D);
        else if (open == QChar(0x2018))
            close = QChar(0x2019);
        out += open;
        if (close.isNull())
            continue;
        // Looks for the closing quote. In 'a''b' the pair at 2 and 3 is skipped, end stops at 5,
        // and the output is '…'.
        qsizetype end = i + 1;
        for (; end < text.size(); ++end) {
            if (text[end] != close)
                continue;
            // T-SQL doubles a quote inside a quoted text.
            if (close == u'\'' && end + 1 < text.size() && text[end + 1] == u'\'') {
                ++end;
                continue;
            }
            break;
        }
        out += QChar(0x2026);
        if (end >= text.size())
            return out;
        out += close;
        i = end;
    }
    return out;
}

} // namespace zd::server
