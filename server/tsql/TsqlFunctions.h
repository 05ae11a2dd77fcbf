#pragma once

#include <QString>

struct sqlite3;

namespace zd::tsql {

// Asked now and then by the functions whose work grows with the product of their inputs' lengths
// (LIKE, CHARINDEX): true stops the statement with SQLITE_INTERRUPT. The connection's time limit
// answers it, since SQLite's own progress checks do not run inside a function.
struct StopCheck
{
    bool (*mustStop)(void* context) = nullptr;
    void* context = nullptr;
};

// Registers on one connection every tsql_* function the emitted SQL calls: T-SQL string
// functions counting characters, LIKE with [set] classes and case folding, datetime parsing,
// arithmetic and styles, conversions with T-SQL's rules. Each is NULL-safe; all but getdate and
// newid are deterministic. Also turns off double-quoted string literals, so that every "name"
// the translator prints is an identifier. Every text or blob a translated INSERT or UPDATE writes
// passes tsql_written, which refuses one longer than writtenValueLimit bytes (0: no limit of its
// own). Returns SQLITE_OK or the first failing code.
int registerTsqlFunctions(sqlite3* db, StopCheck check = {}, qint64 writtenValueLimit = 0);

// The T-SQL LIKE matcher on its own (%, _, [set], [^set], ranges, an optional escape).
bool tsqlLike(const QString& value, const QString& pattern, QChar escape = QChar(),
              bool caseSensitive = false);

} // namespace zd::tsql
