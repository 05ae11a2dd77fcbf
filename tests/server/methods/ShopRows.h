#pragma once

#include <QString>

namespace zd::test {

// A small shop written through Exe_SQL as the client would: two branches, staff, items,
// members with packages, bills with lines and commission, stock movements, logs. Money values
// are chosen so that sums and differences are not exact in binary (0.3 - 0.1 - 0.2).
QString shopRowsBatch();

} // namespace zd::test
