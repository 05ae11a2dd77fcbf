#pragma once

#include "server/tsql/Ast.h"
#include "server/tsql/Lexer.h"

#include <vector>

namespace zd::tsql {

// Reads T-SQL text into statements. A batch needs no ';' between its statements: a statement
// ends where the next one's keyword begins. Throws TsqlError naming the construct it refuses.
std::vector<StatementPtr> parseBatch(const QString& text);

} // namespace zd::tsql
