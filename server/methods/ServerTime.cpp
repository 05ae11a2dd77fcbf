#include "server/methods/ServerTime.h"

#include <QDateTime>

namespace zd::server {

QString serverTimestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString serverDay()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace zd::server
