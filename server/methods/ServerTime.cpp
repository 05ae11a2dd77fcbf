/*
 * Keeps one replaceable clock for the process, from which the time stamps and the day are
 * formatted.
 */
#include "server/methods/ServerTime.h"

#include <mutex>

namespace zd::server {

namespace {

std::mutex g_clockMutex;
ServerClock g_clock;

} // namespace

void setServerClock(ServerClock clock)
{
    const std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

QDateTime serverNow()
{
    ServerClock clock;
    {
        const std::lock_guard lock(g_clockMutex);
        // Copied under the lock but called outside it, so a clock that itself calls serverNow or
        // setServerClock cannot deadlock.
        clock = g_clock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

QString timestampOf(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString serverTimestamp()
{
    return timestampOf(serverNow());
}

QString serverDay()
{
    return serverNow().date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace zd::server
