#pragma once

#include "server/tsql/Ast.h"

namespace zd::tsql {

// Rank of a type in T-SQL's data-type precedence: the higher wins when two meet.
int typePrecedence(SqlType type);
bool isTextType(SqlType type);
bool isNumericType(SqlType type);

// Resolves every name of a statement against the catalogue (tables, columns, aliases, derived
// tables) and infers the T-SQL type of every expression and output column. Annotates the AST in
// place; throws TsqlError for unknown names, ambiguous columns and constructs T-SQL refuses.
class Analyzer
{
public:
    Analyzer(const Catalogue& catalogue, const QString& text);

    void analyze(Statement& statement);

private:
    struct Source;
    struct Scope;

    const Catalogue& catalogue_;
    const QString& text_;

    [[noreturn]] void fail(int pos, const QString& what) const;
    const TableInfo* lookupTable(const QString& name, int pos) const;

    void analyzeQuery(Query& query, const Scope* outer, bool orderByAllowed);
    void analyzeCore(SelectCore& core, const Scope* outer, std::vector<OrderItem>* orderBy);
    void addSources(TableRef& ref, Scope& scope, const Scope* outer);
    void addSource(Scope& scope, Source source, int pos);
    void analyzeExpr(Expr& e, const Scope& scope);
    void analyzeFunction(Expr& e, const Scope& scope);
    void analyzeCast(Expr& e, const Scope& scope);
    void analyzeBinary(Expr& e);
    void resolveColumn(Expr& e, const Scope& scope);
    void orderByOutputs(std::vector<OrderItem>& items, const std::vector<OutputColumn>& outputs,
                        const char* rule);
    void analyzeInsert(Statement& st);
    void analyzeUpdate(Statement& st);
    void analyzeDelete(Statement& st);
    void writeTarget(Statement& st, Scope& scope);
};

} // namespace zd::tsql
