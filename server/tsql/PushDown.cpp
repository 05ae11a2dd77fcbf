#include "server/tsql/PushDown.h"

#include "server/tsql/Analyzer.h"

namespace zd::tsql {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void conjuncts(const Expr* e, std::vector<const Expr*>* out)
{
    if (!e)
        return;
    if (e->kind == ExprKind::Binary && e->text == QLatin1String("AND")) {
        conjuncts(e->args[0].get(), out);
        conjuncts(e->args[1].get(), out);
        return;
    }
    out->push_back(e);
}

// Calls f(a, b) and f(b, a) for every `a = b` among the AND-ed terms of e.
template <class F> void forEachEquality(const Expr* e, F f)
{
    std::vector<const Expr*> terms;
    conjuncts(e, &terms);
    for (const Expr* t : terms) {
        if (t->kind != ExprKind::Binary || t->text != QLatin1String("="))
            continue;
        f(*t->args[0], *t->args[1]);
        f(*t->args[1], *t->args[0]);
    }
}

// A column of a catalogue table as it is stored (not one that reads as NULL).
bool isTableColumn(const Expr& e)
{
    return e.kind == ExprKind::Column && e.column && !e.hidden;
}

bool isSameColumn(const Expr& a, const Expr& b)
{
    return a.kind == ExprKind::Column && b.kind == ExprKind::Column &&
           sameName(a.boundSource, b.boundSource) && sameName(a.boundColumn, b.boundColumn);
}

// Whether the table exposed under that name is one of ref's own tables.
bool holdsTable(const TableRef& ref, const QString& exposed)
{
    switch (ref.kind) {
    case TableRef::Kind::Table:
        return sameName(ref.exposed, exposed);
    case TableRef::Kind::Derived:
        return false;
    case TableRef::Kind::Join:
        return holdsTable(*ref.left, exposed) || holdsTable(*ref.right, exposed);
    }
    return false;
}

bool holdsTable(const std::vector<TableRefPtr>& from, const QString& exposed)
{
    for (const auto& ref : from)
        if (holdsTable(*ref, exposed))
            return true;
    return false;
}

// Whether a = v, b = v and a = b compare alike, so that a = v and a = b give b = v.
bool comparesAlike(const ColumnInfo& a, const ColumnInfo& b, const Expr& literal)
{
    if (isTextType(a.type) && isTextType(b.type))
        return a.caseSensitive == b.caseSensitive && literal.literal == LiteralKind::String;
    return a.type == SqlType::Int && b.type == SqlType::Int && literal.literal == LiteralKind::Integer;
}

// WHERE terms `column = literal` on a column of the core's own tables.
struct Key
{
    const Expr* column;
    const Expr* literal;
};

std::vector<Key> keysOf(const SelectCore& core)
{
    std::vector<Key> keys;
    forEachEquality(core.where.get(), [&](const Expr& column, const Expr& literal) {
        if (isTableColumn(column) && literal.kind == ExprKind::Literal &&
            holdsTable(core.from, column.boundSource))
            keys.push_back({&column, &literal});
    });
    return keys;
}

// The expression of the derived table's SELECT behind its output column `name`, when a filter on
// it keeps or drops whole groups of a plain SELECT; else null.
const Expr* filterableColumn(const TableRef& derived, const QString& name)
{
    const Query& q = *derived.derived;
    if (q.terms.size() != 1 || !q.terms[0].core || !q.orderBy.empty())
        return nullptr;
    const SelectCore& c = *q.terms[0].core;
    if (c.top || c.items.size() != q.outputs.size())
        return nullptr;
    const Expr* column = nullptr;
    bool aggregates = c.having != nullptr;
    for (size_t i = 0; i < c.items.size(); ++i) {
        const SelectItem& item = c.items[i];
        if (item.star || !item.expr)
            return nullptr;
        aggregates = aggregates || item.expr->aggregate;
        const QString& output = derived.columnAliases.empty() ? q.outputs[i].name : derived.columnAliases[i];
        if (sameName(output, name))
            column = item.expr.get();
    }
    if (!column || !isTableColumn(*column) || !holdsTable(c.from, column->boundSource))
        return nullptr;
    if (c.groupBy.empty())
        return aggregates ? nullptr : column;
    for (const auto& g : c.groupBy)
        if (isSameColumn(*g, *column))
            return column;
    return nullptr;
}

void visitQuery(const Query& query, PushedFilters* out);

// Filters for the derived table `derived` joined to `other` by `join`'s ON.
void pushInto(const TableRef& join, const TableRef& derived, const TableRef& other,
              const std::vector<Key>& keys, PushedFilters* out)
{
    if (derived.kind != TableRef::Kind::Derived)
        return;
    forEachEquality(join.on.get(), [&](const Expr& outer, const Expr& inner) {
        if (!isTableColumn(outer) || inner.kind != ExprKind::Column ||
            !sameName(inner.boundSource, derived.exposed) || !holdsTable(other, outer.boundSource))
            return;
        for (const Key& k : keys) {
            if (!isSameColumn(*k.column, outer))
                continue;
            const Expr* column = filterableColumn(derived, inner.boundColumn);
            if (!column || !comparesAlike(*outer.column, *column->column, *k.literal))
                continue;
            std::vector<PushedFilter>& filters = (*out)[derived.derived->terms[0].core.get()];
            bool known = false;
            for (const PushedFilter& f : filters)
                known = known || (f.column == column && f.literal->pos == k.literal->pos);
            if (!known)
                filters.push_back({column, k.literal});
        }
    });
}

void visitRef(const TableRef& ref, const std::vector<Key>& keys, PushedFilters* out)
{
    switch (ref.kind) {
    case TableRef::Kind::Table:
        return;
    case TableRef::Kind::Derived:
        visitQuery(*ref.derived, out);
        return;
    case TableRef::Kind::Join:
        if (ref.join == JoinKind::Inner || ref.join == JoinKind::Left) {
            pushInto(ref, *ref.right, *ref.left, keys, out);
            pushInto(ref, *ref.left, *ref.right, keys, out);
        }
        visitRef(*ref.left, keys, out);
        visitRef(*ref.right, keys, out);
        return;
    }
}

void visitQuery(const Query& query, PushedFilters* out)
{
    for (const QueryTerm& term : query.terms) {
        if (term.nested) {
            visitQuery(*term.nested, out);
            continue;
        }
        const std::vector<Key> keys = keysOf(*term.core);
        for (const auto& ref : term.core->from)
            visitRef(*ref, keys, out);
    }
}

} // namespace

PushedFilters findPushedFilters(const Query& query)
{
    PushedFilters out;
    visitQuery(query, &out);
    return out;
}

} // namespace zd::tsql
