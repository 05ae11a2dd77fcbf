#pragma once

#include <QString>

namespace zd::server {

// One line to stderr with a time stamp; safe from any thread. Callers never pass a password.
void logLine(const QString& line);

// Text a peer sent, made safe for one log line: control characters as '?', at most 200 characters.
QString printable(const QString& text);

} // namespace zd::server
