#pragma once

#include <QString>

namespace zd::server {

// Time stamps the server writes: local time as "yyyy-mm-dd hh:mm:ss", no fraction, no 'T', so
// that they compare as text with what the client writes.
QString serverTimestamp();
// Today, local time, as "yyyy-mm-dd".
QString serverDay();

} // namespace zd::server
