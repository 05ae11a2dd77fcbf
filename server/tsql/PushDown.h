#pragma once

#include "server/tsql/Ast.h"

#include <unordered_map>
#include <vector>

namespace zd::tsql {

// A filter the outer query puts on a derived table's rows, to be written into the derived table:
// its column (an expression of the derived table's own SELECT) equals the literal.
struct PushedFilter
{
    const Expr* column;
    const Expr* literal;
};
using PushedFilters = std::unordered_map<const SelectCore*, std::vector<PushedFilter>>;

// The filters that may go into the derived tables of an analysed query without changing its rows.
// In `A join (select k, sum(x) from X group by k) t on A.c = t.k where A.c = 'v'` no row of t
// other than those with k = 'v' can reach the result, yet SQLite builds all of t and does not
// carry the condition across the join by itself. A filter is found for a WHERE term `A.c = literal`
// and an ON term `A.c = t.k` of the inner or left join that joins t, where t is one plain SELECT
// without TOP whose k is a column of its own tables (a GROUP BY key when it groups), and the
// three comparisons compare alike: text columns of one collation with a text literal, or integer
// columns with an integer literal.
PushedFilters findPushedFilters(const Query& query);

} // namespace zd::tsql
