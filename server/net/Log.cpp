#include "server/net/Log.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace zd::server {

void logLine(const QString& line)
{
    static std::mutex mutex;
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
    QString out = text.left(kMax);
    for (QChar& c : out) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = u'?';
        }
    }
    return text.size() > kMax ? out + QStringLiteral("...") : out;
}

} // namespace zd::server
