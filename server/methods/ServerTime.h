#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace zd::server {

// The server's clock, local time. Tests set another one (nullptr puts the system's back); a
// routine that needs the day and the time of one moment reads the clock once.
using ServerClock = std::function<QDateTime()>;
void setServerClock(ServerClock clock);
QDateTime serverNow();

// Time stamps the server writes: local time as "yyyy-mm-dd hh:mm:ss", no fraction, no 'T', so
// that they compare as text with what the client writes.
QString serverTimestamp();
QString timestampOf(const QDateTime& at);
// Today, local time, as "yyyy-mm-dd".
QString serverDay();

} // namespace zd::server
