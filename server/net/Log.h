#pragma once

#include <QString>

namespace zd::server {

// One line to stderr with a time stamp; safe from any thread. Callers never pass a password.
void logLine(const QString& line);

// Text a peer sent, made safe for one log line: control characters as '?', at most 200 characters.
QString printable(const QString& text);

// An error text for the log without the values it quotes: whatever stands between quotes ('...'
// with '' inside, "...", “...”, ‘...’) becomes "…", so that a card password or a name a failed
// conversion quoted stays out of the log. An unclosed quote hides the rest.
QString withoutValues(const QString& text);

} // namespace zd::server
