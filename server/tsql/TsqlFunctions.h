#pragma once

#include <QString>

struct sqlite3;

namespace zd::tsql {

// Registers on one connection every tsql_* function the emitted SQL calls: T-SQL string
// functions counting characters, LIKE with [set] classes and case folding, datetime parsing,
// arithmetic and styles, conversions with T-SQL's rules. Each is NULL-safe; all but getdate and
// newid are deterministic. Also turns off double-quoted string literals, so that every "name"
// the translator prints is an identifier. Returns SQLITE_OK or the first failing code.
int registerTsqlFunctions(sqlite3* db);

// The T-SQL LIKE matcher on its own (%, _, [set], [^set], ranges, an optional escape).
bool tsqlLike(const QString& value, const QString& pattern, QChar escape = QChar(),
              bool caseSensitive = false);

} // namespace zd::tsql
