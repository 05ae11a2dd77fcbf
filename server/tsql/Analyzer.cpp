/*
 * Checks a parsed T-SQL statement against the catalogue and writes what it learns into the tree:
 * types, bound columns, collations, ORDER BY ordinals and write targets. The statement's kind
 * picks the path; a query builds a Scope from its FROM list, and its expressions are resolved in
 * that scope, with sub-queries reaching outward through the parent chain. Arguments are analysed
 * before the operator or function above them, since its result type is derived from theirs. The
 * first violation throws a TsqlError with its position in the text, so a statement is fully
 * annotated only when analyze returns.
 */
#include "server/tsql/Analyzer.h"

#include "server/tsql/Lexer.h"
#include "server/tsql/TsqlError.h"

#include <algorithm>

namespace zd::tsql {

// Ranks the types for mergeTypes, which keeps the type of the higher rank: text ranks below every
// number, so varchar (2) meeting int (5) gives int, and datetime stands above them all. Only the
// order of the values matters.
int typePrecedence(SqlType type)
{
    switch (type) {
    case SqlType::Unknown:
    case SqlType::Null:
        return 0;
    case SqlType::Blob:
        return 1;
    case SqlType::VarChar:
        return 2;
    case SqlType::Text:
        return 3;
    case SqlType::Bit:
        return 4;
    case SqlType::Int:
        return 5;
    case SqlType::Money:
        return 6;
    case SqlType::Decimal:
        return 7;
    case SqlType::Float:
        return 8;
    case SqlType::DateTime:
        return 9;
    }
    return 0;
}

bool isTextType(SqlType type)
{
    return type == SqlType::VarChar || type == SqlType::Text;
}

bool isNumericType(SqlType type)
{
    return type == SqlType::Bit || type == SqlType::Int || type == SqlType::Money ||
           type == SqlType::Decimal || type == SqlType::Float;
}

namespace {

constexpr int kMaxVarChar = 8000;
constexpr int kDateTimeSize = 23;

QString typeName(SqlType type)
{
    switch (type) {
    case SqlType::Unknown:
        return QStringLiteral("unknown");
    case SqlType::Null:
        return QStringLiteral("null");
    case SqlType::VarChar:
        return QStringLiteral("varchar");
    case SqlType::Text:
        return QStringLiteral("text");
    case SqlType::Int:
        return QStringLiteral("int");
    case SqlType::Bit:
        return QStringLiteral("bit");
    case SqlType::Money:
        return QStringLiteral("money");
    case SqlType::Float:
        return QStringLiteral("float");
    case SqlType::DateTime:
        return QStringLiteral("datetime");
    case SqlType::Blob:
        return QStringLiteral("varbinary");
    case SqlType::Decimal:
        return QStringLiteral("numeric");
    }
    return {};
}

TypeInfo makeType(SqlType type, int size = 0, int scale = 0)
{
    TypeInfo t;
    t.type = type;
    t.size = size;
    t.scale = scale;
    return t;
}

// Money's four decimals follow from the type and are not kept in TypeInfo::scale, so code that
// mixes money with decimals has to ask here instead of reading scale.
int scaleOf(const TypeInfo& t)
{
    if (t.type == SqlType::Money)
        return 4;
    if (t.type == SqlType::Decimal)
        return t.scale;
    return 0;
}

// The type two values share when they meet in CASE, UNION or COALESCE.
TypeInfo mergeTypes(const TypeInfo& a, const TypeInfo& b)
{
    // A NULL or a value of unknown type adopts the other side's type. Two of them together give
    // Null, unless both are Unknown.
    if (a.type == SqlType::Null || a.type == SqlType::Unknown)
        return b.type == SqlType::Unknown ? a : b;
    if (b.type == SqlType::Null || b.type == SqlType::Unknown)
        return a;
    // Size and scale are widened on their own, whichever type wins: money with a decimal of scale
    // 2 gives a decimal of scale 4, because scaleOf counts money as 4.
    TypeInfo t = typePrecedence(a.type) >= typePrecedence(b.type) ? a : b;
    t.size = std::max(a.size, b.size);
    t.scale = std::max(scaleOf(a), scaleOf(b));
    if (t.type == SqlType::Money)
        t.scale = 0;
    return t;
}

// The argument counts accepted by analyzeFunction. They cover the values in args only: dateadd has
// 2, the number and the date, because the date part travels apart in Expr::datePart.
struct FunctionSpec
{
    const char* name;
    int minArgs;
    int maxArgs;
};

// Compares the names exactly, so the function name must arrive in lower case. Returns null for a
// name that is not in the table. A name added there also needs a branch in analyzeFunction, or its
// expression is left without a type.
const FunctionSpec* findFunction(const QString& name)
{
    static const FunctionSpec specs[] = {
        {"count", 1, 1},
        {"count_big", 1, 1},
        {"sum", 1, 1},
        {"avg", 1, 1},
        {"min", 1, 1},
        {"max", 1, 1},
        {"isnull", 2, 2},
        {"coalesce", 2, 64},
        {"nullif", 2, 2},
        {"left", 2, 2},
        {"right", 2, 2},
        {"len", 1, 1},
        {"substring", 3, 3},
        {"charindex", 2, 3},
        {"ltrim", 1, 1},
        {"rtrim", 1, 1},
        {"upper", 1, 1},
        {"lower", 1, 1},
        {"replace", 3, 3},
        {"str", 1, 3},
        {"space", 1, 1},
        {"replicate", 2, 2},
        {"abs", 1, 1},
        {"round", 2, 3},
        {"ceiling", 1, 1},
        {"floor", 1, 1},
        {"getdate", 0, 0},
        {"dateadd", 2, 2},
        {"datediff", 2, 2},
        {"datepart", 1, 1},
        {"year", 1, 1},
        {"month", 1, 1},
        {"day", 1, 1},
        {"ident_current", 1, 1},
        {"scope_identity", 0, 0},
        {"newid", 0, 0},
    };
    for (const auto& s : specs)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

bool isAggregateName(const QString& name)
{
    return name == QLatin1String("count") || name == QLatin1String("count_big") ||
           name == QLatin1String("sum") || name == QLatin1String("avg") || name == QLatin1String("min") ||
           name == QLatin1String("max");
}

} // namespace

// One entry of a FROM list. Either table is set and the columns come from the catalogue, or it is
// null and columns holds what the derived table puts out.
struct Analyzer::Source
{
    QString exposed;
    const TableInfo* table = nullptr;
    std::vector<OutputColumn> columns; // a derived table's
    // Tells writeTarget whether the table's own name may still be used to address it; an aliased
    // table answers to its alias only.
    bool aliased = false;
};

// The sources visible at one query level. parent links to the enclosing query's scope, which lives
// on the stack of a call further up, so a Scope must not be kept beyond the analysis of its query.
struct Analyzer::Scope
{
    std::vector<Source> sources;
    const Scope* parent = nullptr;
};

Analyzer::Analyzer(const Catalogue& catalogue, const QString& text) : catalogue_(catalogue), text_(text) {}

// Throws in every case. The checks in this class rely on that: they go on after a call to fail
// without a return, even where the next line would dereference a null pointer.
void Analyzer::fail(int pos, const QString& what) const
{
    throw TsqlError(QStringLiteral("%1 (%2)").arg(what, describePosition(text_, pos)), pos);
}

// Answers a private table with the same error as a missing one, so the message does not tell the
// two apart. The result is never null.
const TableInfo* Analyzer::lookupTable(const QString& name, int pos) const
{
    const TableInfo* t = catalogue_.table(name);
    if (!t || t->isPrivate)
        fail(pos, QStringLiteral("Invalid object name '%1'").arg(name));
    return t;
}

// Annotates st in place. A SELECT at the top has no enclosing scope and may carry ORDER BY, unlike
// a sub-query without TOP.
void Analyzer::analyze(Statement& st)
{
    switch (st.kind) {
    case Statement::Kind::Select:
        analyzeQuery(*st.query, nullptr, true);
        break;
    case Statement::Kind::Insert:
        analyzeInsert(st);
        break;
    case Statement::Kind::Update:
        analyzeUpdate(st);
        break;
    case Statement::Kind::Delete:
        analyzeDelete(st);
        break;
    }
}

// Analyses a query with outer as the scope its names may fall back on, and leaves its columns in
// q.outputs. orderByAllowed is false for sub-queries, derived tables and nested UNION terms, where
// an ORDER BY passes only if the query is a single SELECT with TOP.
void Analyzer::analyzeQuery(Query& q, const Scope* outer, bool orderByAllowed)
{
    if (!q.orderBy.empty() && !orderByAllowed) {
        const bool topped = q.terms.size() == 1 && q.terms[0].core && q.terms[0].core->top;
        if (!topped)
            fail(q.pos,
                 QStringLiteral("ORDER BY is not allowed in a sub-query or derived table unless TOP is "
                                "also given"));
    }
    // A lone SELECT hands its ORDER BY to analyzeCore, because there the items may also name
    // source columns missing from the select list. With UNION or EXCEPT only the shared outputs
    // remain to sort by.
    if (q.terms.size() == 1 && q.terms[0].core) {
        analyzeCore(*q.terms[0].core, outer, &q.orderBy);
        q.outputs = q.terms[0].core->outputs;
        return;
    }
    for (size_t i = 0; i < q.terms.size(); ++i) {
        QueryTerm& term = q.terms[i];
        std::vector<OutputColumn> outs;
        if (term.core) {
            analyzeCore(*term.core, outer, nullptr);
            outs = term.core->outputs;
        } else {
            analyzeQuery(*term.nested, outer, false);
            outs = term.nested->outputs;
        }
        if (i == 0) {
            q.outputs = outs;
            continue;
        }
        if (outs.size() != q.outputs.size())
            fail(term.core ? term.core->pos : term.nested->pos,
                 QStringLiteral(
                     "All queries combined using a UNION or EXCEPT operator must have an equal number "
                     "of expressions in their select lists"));
        for (size_t c = 0; c < outs.size(); ++c) {
            const TypeInfo merged = mergeTypes(q.outputs[c].type, outs[c].type);
            // Has to run before the type is overwritten, since it compares old with merged: a
            // varchar column united with an int becomes int, and a collation for text no longer
            // applies.
            if ((isTextType(q.outputs[c].type.type) || q.outputs[c].type.type == SqlType::Null) &&
                !isTextType(merged.type))
                q.outputs[c].collation = Collation::None;
            q.outputs[c].type = merged;
        }
    }
    orderByOutputs(q.orderBy, q.outputs, "if the statement contains a UNION or EXCEPT operator");
}

// Gives each item a 1-based ordinal into outputs, from a position number or from a column name,
// where the first match wins. An ordinal still 0 after that means nothing matched; rule ends the
// error message with the reason.
void Analyzer::orderByOutputs(std::vector<OrderItem>& items, const std::vector<OutputColumn>& outputs,
                              const char* rule)
{
    for (OrderItem& item : items) {
        qint64 n = 0;
        if (isIntegerLiteral(*item.expr, &n)) {
            if (n < 1 || n > static_cast<qint64>(outputs.size()))
                fail(item.expr->pos,
                     QStringLiteral("The ORDER BY position number %1 is out of range of the number "
                                    "of items in the select list")
                         .arg(n));
            item.ordinal = static_cast<int>(n);
            continue;
        }
        if (item.expr->kind == ExprKind::Column) {
            for (size_t c = 0; c < outputs.size(); ++c) {
                if (outputs[c].name.compare(item.expr->text, Qt::CaseInsensitive) == 0) {
                    item.ordinal = static_cast<int>(c) + 1;
                    break;
                }
            }
        }
        if (item.ordinal == 0)
            fail(item.expr->pos,
                 QStringLiteral("ORDER BY items must appear in the select list %1").arg(QLatin1String(rule)));
    }
}

// Keeps exposed names unique within one scope regardless of case, which resolveColumn relies on
// when it stops at the first source that fits a qualifier. A table joined to itself thus needs an
// alias.
void Analyzer::addSource(Scope& scope, Source source, int pos)
{
    for (const Source& s : scope.sources)
        if (s.exposed.compare(source.exposed, Qt::CaseInsensitive) == 0)
            fail(pos, QStringLiteral(
                          "The objects \"%1\" and \"%2\" in the FROM clause have the same exposed names; "
                          "use an alias to tell them apart")
                          .arg(s.exposed, source.exposed));
    scope.sources.push_back(std::move(source));
}

void Analyzer::addSources(TableRef& ref, Scope& scope, const Scope* outer)
{
    switch (ref.kind) {
    case TableRef::Kind::Table: {
        ref.table = lookupTable(ref.name, ref.pos);
        ref.exposed = ref.alias.isEmpty() ? ref.table->name : ref.alias;
        Source s;
        s.exposed = ref.exposed;
        s.table = ref.table;
        s.aliased = !ref.alias.isEmpty();
        addSource(scope, std::move(s), ref.pos);
        break;
    }
    case TableRef::Kind::Derived: {
        // The derived table gets outer, not the scope being filled, so it cannot see the other
        // sources of the same FROM list.
        analyzeQuery(*ref.derived, outer, false);
        ref.exposed = ref.alias;
        Source s;
        s.exposed = ref.alias;
        s.aliased = true;
        s.columns = ref.derived->outputs;
        if (!ref.columnAliases.empty()) {
            if (ref.columnAliases.size() != s.columns.size())
                fail(ref.pos, QStringLiteral("'%1' has %2 columns but %3 column names were given")
                                  .arg(ref.alias, QString::number(s.columns.size()),
                                       QString::number(ref.columnAliases.size())));
            for (size_t i = 0; i < s.columns.size(); ++i)
                s.columns[i].name = ref.columnAliases[i];
        }
        // Runs after the column aliases are applied, so they can name an expression that has no
        // name or tell apart two columns of the same name.
        for (size_t i = 0; i < s.columns.size(); ++i) {
            if (s.columns[i].name.isEmpty())
                fail(ref.pos, QStringLiteral("No column name was given for column %1 of '%2'")
                                  .arg(QString::number(i + 1), ref.alias));
            for (size_t j = 0; j < i; ++j)
                if (s.columns[j].name.compare(s.columns[i].name, Qt::CaseInsensitive) == 0)
                    fail(ref.pos, QStringLiteral("The column '%1' was given more than once for '%2'")
                                      .arg(s.columns[i].name, ref.alias));
        }
        addSource(scope, std::move(s), ref.pos);
        break;
    }
    case TableRef::Kind::Join:
        addSources(*ref.left, scope, outer);
        addSources(*ref.right, scope, outer);
        // The ON condition waits until both sides are in the scope, as it may name columns of
        // either.
        if (ref.on)
            analyzeExpr(*ref.on, scope);
        break;
    }
}

// Works through one SELECT in the order FROM, TOP, WHERE, GROUP BY, HAVING, select list, ORDER BY.
// The sources must come first because the clauses after TOP look names up in them. Select aliases
// are not visible before ORDER BY, as the outputs do not exist until then. orderBy is null when
// the caller sorts a combined result itself.
void Analyzer::analyzeCore(SelectCore& core, const Scope* outer, std::vector<OrderItem>* orderBy)
{
    Scope scope;
    scope.parent = outer;
    for (auto& ref : core.from)
        addSources(*ref, scope, outer);

    if (core.top) {
        Scope empty;
        analyzeExpr(*core.top, empty);
        qint64 n = 0;
        if (!isIntegerLiteral(*core.top, &n) || n < 0)
            fail(core.top->pos, QStringLiteral("TOP needs a whole number that is not negative"));
    }
    if (core.where)
        analyzeExpr(*core.where, scope);
    for (auto& g : core.groupBy)
        analyzeExpr(*g, scope);
    if (core.having)
        analyzeExpr(*core.having, scope);

    // Expand stars into columns so that hidden columns, renames and types apply to each.
    std::vector<SelectItem> items;
    for (SelectItem& item : core.items) {
        if (!item.star) {
            items.push_back(std::move(item));
            continue;
        }
        if (scope.sources.empty())
            fail(item.pos, QStringLiteral("SELECT * with no tables given is not valid"));
        bool matched = false;
        // Without a qualifier every source contributes its columns, in FROM order; with one, only
        // the source of that name. For SELECT o.*, c.name over Orders o and Clients c, the star
        // becomes the columns of o and c.name stays as written.
        for (const Source& s : scope.sources) {
            if (!item.starQualifier.isEmpty() &&
                s.exposed.compare(item.starQualifier, Qt::CaseInsensitive) != 0)
                continue;
            matched = true;
            auto add = [&](const QString& column) {
                SelectItem col;
                col.pos = item.pos;
                col.expr = std::make_unique<Expr>();
                col.expr->kind = ExprKind::Column;
                col.expr->pos = item.pos;
                col.expr->text = column;
                // Qualified with the source, so a column name found in two joined tables does not
                // become ambiguous when the item is analysed below.
                col.expr->qualifier = s.exposed;
                items.push_back(std::move(col));
            };
            if (s.table) {
                for (const ColumnInfo& c : s.table->columns)
                    add(c.name);
            } else {
                for (const OutputColumn& c : s.columns)
                    add(c.name);
            }
        }
        if (!matched)
            fail(item.pos,
                 QStringLiteral("The column prefix '%1' does not match a table name or alias used in "
                                "the query")
                     .arg(item.starQualifier));
    }
    core.items = std::move(items);

    core.outputs.clear();
    // Runs over the expanded list, so columns that came from a star get their types too, and
    // outputs lines up one to one with core.items; the ordinals below index both.
    for (SelectItem& item : core.items) {
        analyzeExpr(*item.expr, scope);
        OutputColumn out;
        out.type = item.expr->type;
        if (item.hasAlias)
            out.name = item.alias;
        else if (item.expr->kind == ExprKind::Column)
            out.name = item.expr->text;
        // A hidden column is left out here and, if it is text, gets the collation of computed text
        // instead of its own.
        if (item.expr->kind == ExprKind::Column && !item.expr->hidden) {
            out.collation = item.expr->collation;
            out.caseSensitive = item.expr->collation == Collation::Binary;
        } else if (isTextType(out.type.type)) {
            out.collation = Collation::NoCase; // the emitter gives computed text the shop's collation
        }
        core.outputs.push_back(out);
    }

    if (!orderBy)
        return;
    for (OrderItem& item : *orderBy) {
        qint64 n = 0;
        if (isIntegerLiteral(*item.expr, &n)) {
            if (n < 1 || n > static_cast<qint64>(core.outputs.size()))
                fail(item.expr->pos,
                     QStringLiteral("The ORDER BY position number %1 is out of range of the number "
                                    "of items in the select list")
                         .arg(n));
            item.ordinal = static_cast<int>(n);
            continue;
        }
        // A bare name is looked up among the outputs first, so an alias wins over a source column
        // of the same name: in SELECT price * 2 AS price ... ORDER BY price the ordinal becomes 1
        // and the doubled value is sorted.
        if (item.expr->kind == ExprKind::Column && item.expr->qualifier.isEmpty()) {
            for (size_t c = 0; c < core.outputs.size(); ++c) {
                if (core.outputs[c].name.compare(item.expr->text, Qt::CaseInsensitive) == 0) {
                    item.ordinal = static_cast<int>(c) + 1;
                    break;
                }
            }
            if (item.ordinal)
                continue;
        }
        analyzeExpr(*item.expr, scope);
        // With DISTINCT a source column must also be an item of the select list. Comparing the
        // bound names finds it even when renamed: SELECT DISTINCT c.name AS n ... ORDER BY c.name
        // matches item 1, although no output is called name.
        if (core.distinct) {
            bool inList = false;
            if (item.expr->kind == ExprKind::Column) {
                for (size_t c = 0; c < core.items.size(); ++c) {
                    const Expr& e = *core.items[c].expr;
                    if (e.kind == ExprKind::Column &&
                        e.boundSource.compare(item.expr->boundSource, Qt::CaseInsensitive) == 0 &&
                        e.boundColumn.compare(item.expr->boundColumn, Qt::CaseInsensitive) == 0) {
                        item.ordinal = static_cast<int>(c) + 1;
                        inList = true;
                        break;
                    }
                }
            }
            if (!inList)
                fail(item.expr->pos,
                     QStringLiteral(
                         "ORDER BY items must appear in the select list if SELECT DISTINCT is given"));
        }
    }
}

// Binds a name to the innermost scope that knows it, then copies the source's exposed name, type
// and collation into the expression. e.column points at the catalogue's own entry, so it is valid
// only while that entry is; for a derived table's column it is not set here.
void Analyzer::resolveColumn(Expr& e, const Scope& scope)
{
    struct Hit
    {
        const Source* source = nullptr;
        const ColumnInfo* column = nullptr;
        const OutputColumn* derived = nullptr;
    };
    auto findIn = [&](const Source& s, Hit* hit) {
        if (s.table) {
            if (const ColumnInfo* c = s.table->column(e.text)) {
                hit->source = &s;
                hit->column = c;
                return true;
            }
            return false;
        }
        for (const OutputColumn& c : s.columns) {
            if (c.name.compare(e.text, Qt::CaseInsensitive) == 0) {
                hit->source = &s;
                hit->derived = &c;
                return true;
            }
        }
        return false;
    };

    Hit hit;
    if (!e.qualifier.isEmpty()) {
        for (const Scope* sc = &scope; sc && !hit.source; sc = sc->parent) {
            for (const Source& s : sc->sources) {
                if (s.exposed.compare(e.qualifier, Qt::CaseInsensitive) != 0)
                    continue;
                // The nearest source with this name decides: if it lacks the column, the search
                // ends with an error and does not try an outer source of the same name.
                if (!findIn(s, &hit))
                    fail(e.pos, QStringLiteral("Invalid column name '%1'").arg(e.text));
                break;
            }
        }
        if (!hit.source)
            fail(e.pos, QStringLiteral("The multi-part identifier \"%1.%2\" could not be bound")
                            .arg(e.qualifier, e.text));
    } else {
        for (const Scope* sc = &scope; sc && !hit.source; sc = sc->parent) {
            int found = 0;
            for (const Source& s : sc->sources) {
                Hit h;
                if (findIn(s, &h)) {
                    // Two hits count as ambiguous only within one scope. Once a level has a hit
                    // the outer ones are not searched, so an inner column hides an outer one of
                    // the same name.
                    if (++found > 1)
                        fail(e.pos, QStringLiteral("Ambiguous column name '%1'").arg(e.text));
                    hit = h;
                }
            }
        }
        if (!hit.source)
            fail(e.pos, QStringLiteral("Invalid column name '%1'").arg(e.text));
    }

    e.boundSource = hit.source->exposed;
    if (hit.column) {
        e.column = hit.column;
        e.boundColumn = hit.column->name;
        e.type = makeType(hit.column->type, hit.column->size);
        e.hidden = hit.column->hidden;
        if (isTextType(hit.column->type))
            e.collation = hit.column->caseSensitive ? Collation::Binary : Collation::NoCase;
    } else {
        e.boundColumn = hit.derived->name;
        e.type = hit.derived->type;
        e.collation = hit.derived->collation;
    }
}

// Sets e.type once the parts below are analysed. e.aggregate rises from the arguments of operators
// and functions, so that analyzeInsert and analyzeUpdate can refuse an aggregate nested in them by
// looking at the root of the expression.
void Analyzer::analyzeExpr(Expr& e, const Scope& scope)
{
    switch (e.kind) {
    case ExprKind::Literal:
        switch (e.literal) {
        case LiteralKind::Null:
            e.type = makeType(SqlType::Null);
            break;
        case LiteralKind::Integer: {
            bool ok = false;
            const qint64 v = e.text.toLongLong(&ok);
            // A whole number beyond the 32-bit range, or one too long for qint64, is typed as a
            // decimal of scale 0: 2147483647 is an int, 2147483648 is not.
            if (ok && v <= 2147483647LL)
                e.type = makeType(SqlType::Int);
            else
                e.type = makeType(SqlType::Decimal, 0, 0);
            break;
        }
        case LiteralKind::Decimal: {
            // The scale is the number of digits after the point: 12.345 has 6 characters with the
            // point at index 2, giving 6 - 2 - 1 = 3.
            const int dot = static_cast<int>(e.text.indexOf(QLatin1Char('.')));
            e.type = makeType(SqlType::Decimal, 0, static_cast<int>(e.text.size()) - dot - 1);
            break;
        }
        case LiteralKind::Float:
            e.type = makeType(SqlType::Float);
            break;
        case LiteralKind::String:
            e.type = makeType(SqlType::VarChar, std::max<int>(1, static_cast<int>(e.text.size())));
            break;
        case LiteralKind::Binary:
            if (e.text.size() % 2)
                fail(e.pos, QStringLiteral("A binary literal needs an even number of hexadecimal digits"));
            e.type = makeType(SqlType::Blob, static_cast<int>(e.text.size()) / 2);
            break;
        }
        return;
    case ExprKind::Column:
        resolveColumn(e, scope);
        return;
    case ExprKind::Unary: {
        Expr& a = *e.args[0];
        analyzeExpr(a, scope);
        e.aggregate = a.aggregate;
        if (e.text == QLatin1String("NOT")) {
            e.type = makeType(SqlType::Bit);
            return;
        }
        const SqlType t = a.type.type;
        if (isTextType(t) || t == SqlType::DateTime || t == SqlType::Blob) {
            const QString op = e.text == QLatin1String("~")   ? QStringLiteral("bitwise not")
                               : e.text == QLatin1String("-") ? QStringLiteral("minus")
                                                              : QStringLiteral("plus");
            fail(e.pos,
                 QStringLiteral("Operand data type %1 is invalid for the %2 operator").arg(typeName(t), op));
        }
        if (e.text == QLatin1String("~") && t != SqlType::Int && t != SqlType::Bit && t != SqlType::Null)
            fail(e.pos, QStringLiteral("Operand data type %1 is invalid for the bitwise not operator")
                            .arg(typeName(t)));
        e.type = a.type;
        // Minus and plus turn a bit into an int, since -1 does not fit a bit; ~ stays within the
        // bit type.
        if (e.type.type == SqlType::Bit && e.text != QLatin1String("~"))
            e.type = makeType(SqlType::Int);
        return;
    }
    case ExprKind::Binary:
        analyzeExpr(*e.args[0], scope);
        analyzeExpr(*e.args[1], scope);
        e.aggregate = e.args[0]->aggregate || e.args[1]->aggregate;
        analyzeBinary(e);
        return;
    case ExprKind::IsNull:
    case ExprKind::Between:
    case ExprKind::Like:
    case ExprKind::InList:
        for (auto& a : e.args) {
            analyzeExpr(*a, scope);
            e.aggregate = e.aggregate || a->aggregate;
        }
        if (e.kind == ExprKind::Like && e.args.size() == 3) {
            const Expr& esc = *e.args[2];
            LiteralReadLog::note(esc);
            if (esc.kind != ExprKind::Literal || esc.literal != LiteralKind::String || esc.text.size() != 1)
                fail(esc.pos, QStringLiteral("The escape of LIKE must be one character"));
        }
        e.type = makeType(SqlType::Bit);
        return;
    case ExprKind::InQuery:
        analyzeExpr(*e.args[0], scope);
        // Passing the current scope as outer is what lets the sub-query name columns of the query
        // around it.
        analyzeQuery(*e.query, &scope, false);
        if (e.query->outputs.size() != 1)
            fail(e.pos,
                 QStringLiteral("Only one expression can be given in the select list when the sub-query is "
                                "not introduced with EXISTS"));
        e.type = makeType(SqlType::Bit);
        return;
    case ExprKind::Exists:
        analyzeQuery(*e.query, &scope, false);
        e.type = makeType(SqlType::Bit);
        return;
    case ExprKind::Subquery:
        analyzeQuery(*e.query, &scope, false);
        if (e.query->outputs.size() != 1)
            fail(e.pos,
                 QStringLiteral("Only one expression can be given in the select list when the sub-query is "
                                "not introduced with EXISTS"));
        // The value takes the type of the one column. e.aggregate is not touched: an aggregate
        // inside the sub-query does not make this expression one.
        e.type = e.query->outputs[0].type;
        return;
    case ExprKind::Function:
        analyzeFunction(e, scope);
        return;
    case ExprKind::CountStar:
        e.aggregate = true;
        e.type = makeType(SqlType::Int);
        return;
    case ExprKind::Case: {
        TypeInfo result = makeType(SqlType::Null);
        // args holds the base if there is one, then WHEN and THEN in turn, then ELSE. CASE x WHEN
        // 1 THEN 'a' ELSE 'b' END has 4 args, first = 1 and pairsEnd = 3, so the merging loop
        // reads only args[2], the 'a', before ELSE is added.
        const size_t first = e.hasBase ? 1 : 0;
        const size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        for (auto& a : e.args) {
            analyzeExpr(*a, scope);
            e.aggregate = e.aggregate || a->aggregate;
        }
        for (size_t i = first + 1; i < pairsEnd; i += 2)
            result = mergeTypes(result, e.args[i]->type);
        if (e.hasElse)
            result = mergeTypes(result, e.args.back()->type);
        // Merging starts from Null, so a result still Null means that no branch offered a known
        // type.
        if (result.type == SqlType::Null)
            fail(e.pos, QStringLiteral("At least one of the result expressions in a CASE must not be NULL"));
        e.type = result;
        return;
    }
    case ExprKind::Cast:
        analyzeCast(e, scope);
        return;
    case ExprKind::Identity:
        e.type = makeType(SqlType::Int);
        return;
    }
}

// Derives the result type from the two operand types, which must be set already. Comparisons, AND
// and OR leave at once as bit, with no check of the operands. Where + joins text, moves a date or
// must wait for an unknown type, e.plus records which of these was found.
void Analyzer::analyzeBinary(Expr& e)
{
    const QString& op = e.text;
    const TypeInfo& l = e.args[0]->type;
    const TypeInfo& r = e.args[1]->type;
    if (op == QLatin1String("AND") || op == QLatin1String("OR") || op == QLatin1String("=") ||
        op == QLatin1String("<>") || op == QLatin1String("<") || op == QLatin1String(">") ||
        op == QLatin1String("<=") || op == QLatin1String(">=")) {
        e.type = makeType(SqlType::Bit);
        return;
    }

    auto incompatible = [&]() {
        fail(e.pos, QStringLiteral("The data types %1 and %2 are incompatible in the '%3' operator")
                        .arg(typeName(l.type), typeName(r.type), op));
    };
    const bool lText = isTextType(l.type);
    const bool rText = isTextType(r.type);
    const bool lNull = l.type == SqlType::Null;
    const bool rNull = r.type == SqlType::Null;

    if (l.type == SqlType::Blob || r.type == SqlType::Blob)
        incompatible();

    if (op == QLatin1String("+")) {
        // Text is tested before dates and unknown types, so text with a datetime gets an error of
        // its own, and text with an unknown type becomes a varchar of the full size, its kind left
        // open as Runtime.
        if (lText || rText) {
            const TypeInfo& other = lText ? r : l;
            if (other.type == SqlType::DateTime)
                fail(e.pos, QStringLiteral(
                                "Adding text and a datetime is not supported: convert one of them first"));
            if (other.type == SqlType::Unknown) {
                e.plus = PlusKind::Runtime;
                e.type = makeType(SqlType::VarChar, kMaxVarChar);
                return;
            }
            // Text with a number is joined as text: the client never means the sum.
            e.plus = PlusKind::Concat;
            const bool memo = l.type == SqlType::Text || r.type == SqlType::Text;
            // A number counts for 30 characters and NULL for none: varchar(20) + int gives
            // varchar(50), while two varchar(5000) stop at 8000. One operand of type Text makes
            // the whole result Text, which has no size.
            const int otherSize = isTextType(other.type) ? other.size : other.type == SqlType::Null ? 0 : 30;
            const int textSize = lText ? l.size : r.size;
            e.type =
                memo ? makeType(SqlType::Text)
                     : makeType(SqlType::VarChar, std::min(kMaxVarChar, std::max(1, textSize + otherSize)));
            return;
        }
        if (l.type == SqlType::DateTime || r.type == SqlType::DateTime) {
            if (l.type == SqlType::DateTime && r.type == SqlType::DateTime)
                fail(e.pos, QStringLiteral("Adding two datetime values is not supported"));
            e.plus = PlusKind::DatePlus;
            e.type = makeType(SqlType::DateTime, kDateTimeSize);
            return;
        }
        if (l.type == SqlType::Unknown || r.type == SqlType::Unknown) {
            e.plus = PlusKind::Runtime;
            e.type = makeType(SqlType::Unknown);
            return;
        }
        e.plus = PlusKind::Add;
    } else if (op == QLatin1String("-")) {
        if (l.type == SqlType::DateTime) {
            if (r.type == SqlType::DateTime)
                fail(e.pos, QStringLiteral("Subtracting datetime values is not supported: use datediff"));
            if (rText)
                incompatible();
            e.plus = PlusKind::DatePlus;
            e.type = makeType(SqlType::DateTime, kDateTimeSize);
            return;
        }
        if (r.type == SqlType::DateTime)
            incompatible();
        // One text operand is let through and takes the other's type further down; with two there
        // is no number to take a type from.
        if (lText && rText)
            fail(e.pos, QStringLiteral("Operand data type %1 is invalid for the subtract operator")
                            .arg(typeName(l.type)));
    } else {
        // * / % & |
        if (l.type == SqlType::DateTime || r.type == SqlType::DateTime)
            incompatible();
        if (lText && rText)
            fail(e.pos, QStringLiteral("Operand data type %1 is invalid for the '%2' operator")
                            .arg(typeName(l.type), op));
        if (op == QLatin1String("&") || op == QLatin1String("|")) {
            // Text passes as integral here, so '6' & 2 is accepted and typed int; money, decimal,
            // float and unknown types are refused.
            auto integral = [](SqlType t) {
                return t == SqlType::Int || t == SqlType::Bit || t == SqlType::Null || isTextType(t);
            };
            if (!integral(l.type) || !integral(r.type))
                incompatible();
            e.type = (l.type == SqlType::Bit && r.type == SqlType::Bit) ? makeType(SqlType::Bit)
                                                                        : makeType(SqlType::Int);
            return;
        }
    }

    // Numeric result by precedence; text operands take the number's type, as T-SQL converts them.
    auto numeric = [&](const TypeInfo& t, const TypeInfo& other) {
        if (isTextType(t.type) || t.type == SqlType::Null || t.type == SqlType::Unknown)
            return isNumericType(other.type) ? other : makeType(SqlType::Int);
        return t;
    };
    // Each side is settled from the other's original type: for '2' * money both become money, and
    // for NULL - '2' neither side is a number, so both become int.
    TypeInfo a = numeric(l, r);
    TypeInfo b = numeric(r, l);
    if (a.type == SqlType::Bit)
        a = makeType(SqlType::Int);
    if (b.type == SqlType::Bit)
        b = makeType(SqlType::Int);
    if (lNull && rNull) {
        e.type = makeType(SqlType::Int);
        return;
    }
    if (a.type == SqlType::Float || b.type == SqlType::Float) {
        e.type = makeType(SqlType::Float);
    } else if (a.type == SqlType::Decimal || b.type == SqlType::Decimal) {
        const int sa = scaleOf(a);
        const int sb = scaleOf(b);
        // For operands of 2 and 3 decimals, + - and % keep the larger scale, 3; * adds them to 5,
        // at most 38; / takes one more than the left side but at least 6, so 6 here. Money enters
        // with 4.
        int scale = std::max(sa, sb);
        if (op == QLatin1String("*"))
            scale = std::min(38, sa + sb);
        else if (op == QLatin1String("/"))
            scale = std::max(6, sa + 1);
        e.type = makeType(SqlType::Decimal, 0, scale);
    } else if (a.type == SqlType::Money || b.type == SqlType::Money) {
        e.type = makeType(SqlType::Money);
    } else {
        e.type = makeType(SqlType::Int);
    }
}

// Checks the name, the argument count and DISTINCT before the arguments are analysed, then works
// out the result type by name. The sizes are estimates made without running the statement, so a
// length argument counts only when it is an integer literal.
void Analyzer::analyzeFunction(Expr& e, const Scope& scope)
{
    const FunctionSpec* spec = findFunction(e.text);
    if (!spec) {
        if (e.text == QLatin1String("datename"))
            fail(e.pos, QStringLiteral("The function datename is not supported"));
        fail(e.pos, QStringLiteral("'%1' is not a recognized built-in function name").arg(e.text));
    }
    const int n = static_cast<int>(e.args.size());
    if (n < spec->minArgs || n > spec->maxArgs) {
        if (spec->minArgs == spec->maxArgs)
            fail(e.pos, QStringLiteral("The %1 function requires %2 argument(s)")
                            .arg(e.text, QString::number(spec->minArgs)));
        fail(e.pos, QStringLiteral("The %1 function requires %2 to %3 arguments")
                        .arg(e.text, QString::number(spec->minArgs), QString::number(spec->maxArgs)));
    }
    if (e.distinct && !isAggregateName(e.text))
        fail(e.pos, QStringLiteral("DISTINCT is only allowed in an aggregate"));

    const bool aggregate = isAggregateName(e.text);
    for (auto& a : e.args) {
        analyzeExpr(*a, scope);
        // Refuses sum(count(x)), while round(sum(x), 2) passes and carries the flag upward through
        // e.aggregate.
        if (aggregate && a->aggregate)
            fail(a->pos, QStringLiteral("Cannot perform an aggregate function on an expression containing an "
                                        "aggregate"));
        e.aggregate = e.aggregate || a->aggregate;
    }
    e.aggregate = e.aggregate || aggregate;

    auto arg = [&](int i) -> const TypeInfo& { return e.args[i]->type; };
    auto textResult = [&](const TypeInfo& t, int size) {
        if (t.type == SqlType::Text)
            return makeType(SqlType::Text);
        return makeType(SqlType::VarChar, std::max(1, std::min(kMaxVarChar, size)));
    };
    auto sizeOf = [&](const TypeInfo& t) { return isTextType(t.type) && t.size > 0 ? t.size : 30; };
    auto literalInt = [&](int i, qint64* v) { return isIntegerLiteral(*e.args[i], v); };
    auto invalidFor = [&](int i) {
        fail(e.pos, QStringLiteral("Operand data type %1 is invalid for the %2 operator")
                        .arg(typeName(arg(i).type), e.text));
    };
    // Turns away binary, bit and money; text, int, decimal, float and NULL pass and are not
    // examined further.
    auto needDate = [&](int i) {
        const SqlType t = arg(i).type;
        if (t == SqlType::Blob || t == SqlType::Bit || t == SqlType::Money)
            fail(e.args[i]->pos,
                 QStringLiteral("Argument data type %1 is invalid for argument %2 of the %3 function")
                     .arg(typeName(t), QString::number(i + 1), e.text));
    };

    const QString& f = e.text;
    if (f == QLatin1String("count") || f == QLatin1String("count_big")) {
        e.type = makeType(SqlType::Int);
    } else if (f == QLatin1String("sum") || f == QLatin1String("avg")) {
        // Bit passes isNumericType, so it needs the second test below. For avg a decimal gets at
        // least 6 decimals: scale 2 becomes 6, scale 8 stays. sum keeps the scale.
        const TypeInfo& t = arg(0);
        if (!isNumericType(t.type) && t.type != SqlType::Null)
            invalidFor(0);
        if (t.type == SqlType::Bit)
            invalidFor(0);
        if (t.type == SqlType::Null)
            e.type = makeType(SqlType::Int);
        else if (t.type == SqlType::Decimal)
            e.type =
                makeType(SqlType::Decimal, 0, f == QLatin1String("avg") ? std::max(6, t.scale) : t.scale);
        else
            e.type = makeType(t.type);
    } else if (f == QLatin1String("min") || f == QLatin1String("max")) {
        if (arg(0).type == SqlType::Blob)
            invalidFor(0);
        e.type = arg(0);
    } else if (f == QLatin1String("isnull") || f == QLatin1String("nullif")) {
        // The first argument alone decides, not the merge that coalesce uses: isnull of a
        // varchar(5) and a varchar(50) keeps size 5. A NULL in front leaves it to the second.
        e.type = arg(0).type == SqlType::Null ? arg(1) : arg(0);
    } else if (f == QLatin1String("coalesce")) {
        TypeInfo t = makeType(SqlType::Null);
        for (int i = 0; i < n; ++i)
            t = mergeTypes(t, arg(i));
        e.type = t;
    } else if (f == QLatin1String("left") || f == QLatin1String("right")) {
        qint64 len = 0;
        int size = sizeOf(arg(0));
        // left(c, 3) on a varchar(50) gives size 3, left(c, 100) stays at 50 and left(c, 0) gives
        // 1. A length that is no literal keeps the full size.
        if (literalInt(1, &len) && len >= 0)
            size = std::min<qint64>(size, std::max<qint64>(1, len));
        e.type = makeType(SqlType::VarChar, size);
    } else if (f == QLatin1String("substring")) {
        qint64 len = 0;
        int size = sizeOf(arg(0));
        if (literalInt(2, &len) && len >= 0)
            size = std::min<qint64>(size, std::max<qint64>(1, len));
        e.type = makeType(arg(0).type == SqlType::Blob ? SqlType::Blob : SqlType::VarChar, size);
    } else if (f == QLatin1String("len") || f == QLatin1String("charindex")) {
        e.type = makeType(SqlType::Int);
    } else if (f == QLatin1String("ltrim") || f == QLatin1String("rtrim") || f == QLatin1String("upper") ||
               f == QLatin1String("lower")) {
        e.type = textResult(arg(0), sizeOf(arg(0)));
    } else if (f == QLatin1String("replace") || f == QLatin1String("replicate")) {
        // Both can make the text longer by an amount not known here, so the largest size is
        // assumed.
        e.type = textResult(arg(0), kMaxVarChar);
    } else if (f == QLatin1String("str")) {
        qint64 len = 10;
        // Setting len again makes the default hold whatever isIntegerLiteral left in it.
        if (n >= 2 && !literalInt(1, &len))
            len = 10;
        e.type = makeType(SqlType::VarChar, static_cast<int>(std::clamp<qint64>(len, 1, kMaxVarChar)));
    } else if (f == QLatin1String("space")) {
        qint64 len = kMaxVarChar;
        if (!literalInt(0, &len))
            len = kMaxVarChar;
        e.type = makeType(SqlType::VarChar, static_cast<int>(std::clamp<qint64>(len, 1, kMaxVarChar)));
    } else if (f == QLatin1String("abs") || f == QLatin1String("round") || f == QLatin1String("ceiling") ||
               f == QLatin1String("floor")) {
        // Text is computed as float, bit and NULL as int. ceiling and floor drop the decimals of a
        // decimal from the type, while round and abs keep the scale.
        TypeInfo t = arg(0);
        if (t.type == SqlType::DateTime || t.type == SqlType::Blob)
            invalidFor(0);
        if (isTextType(t.type))
            t = makeType(SqlType::Float);
        if (t.type == SqlType::Bit || t.type == SqlType::Null)
            t = makeType(SqlType::Int);
        if ((f == QLatin1String("ceiling") || f == QLatin1String("floor")) && t.type == SqlType::Decimal)
            t.scale = 0;
        e.type = t;
    } else if (f == QLatin1String("getdate")) {
        e.type = makeType(SqlType::DateTime, kDateTimeSize);
    } else if (f == QLatin1String("dateadd")) {
        if (!isNumericType(arg(0).type) && arg(0).type != SqlType::Null && !isTextType(arg(0).type))
            invalidFor(0);
        needDate(1);
        e.type = makeType(SqlType::DateTime, kDateTimeSize);
    } else if (f == QLatin1String("datediff")) {
        needDate(0);
        needDate(1);
        e.type = makeType(SqlType::Int);
    } else if (f == QLatin1String("datepart") || f == QLatin1String("year") || f == QLatin1String("month") ||
               f == QLatin1String("day")) {
        // year, month and day are datepart with a fixed part, so the function's name serves as the
        // part.
        if (f != QLatin1String("datepart"))
            e.datePart = f;
        needDate(0);
        e.type = makeType(SqlType::Int);
    } else if (f == QLatin1String("ident_current")) {
        const Expr& a = *e.args[0];
        LiteralReadLog::note(a);
        if (a.kind != ExprKind::Literal || a.literal != LiteralKind::String)
            fail(a.pos, QStringLiteral("ident_current needs the table's name as a quoted text"));
        // The name arrives as free text and is stripped in two steps: 'dbo.[Orders]' loses the
        // prefix, then the brackets, and Orders is looked up. The prefix has to go first, or the
        // opening bracket would not be at the start.
        QString name = a.text;
        if (name.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
            name = name.mid(4);
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        const TableInfo* t = lookupTable(name, a.pos);
        e.boundSource = t->name;
        e.column = nullptr;
        for (const ColumnInfo& c : t->columns)
            if (c.identity)
                e.column = &c;
        e.type = makeType(SqlType::Int);
    } else if (f == QLatin1String("scope_identity")) {
        e.type = makeType(SqlType::Int);
    } else if (f == QLatin1String("newid")) {
        e.type = makeType(SqlType::VarChar, 36);
    }
}

// Handles conversions with and without a style: args[0] is the value and, when hasStyle is set,
// args[1] the style. It first maps the target name to a type, then refuses pairs of types that are
// not supported, and last checks the style for the pair.
void Analyzer::analyzeCast(Expr& e, const Scope& scope)
{
    for (auto& a : e.args) {
        analyzeExpr(*a, scope);
        e.aggregate = e.aggregate || a->aggregate;
    }
    const TypeSpec& t = e.target;
    const QString& name = t.name;
    const TypeInfo src = e.args[0]->type;
    if (name == QLatin1String("varchar") || name == QLatin1String("nvarchar") ||
        name == QLatin1String("char") || name == QLatin1String("nchar")) {
        if (t.length == 0)
            e.type = makeType(SqlType::Text);
        else
            e.type = makeType(SqlType::VarChar, t.length < 0 ? 30 : t.length);
    } else if (name == QLatin1String("text") || name == QLatin1String("ntext")) {
        e.type = makeType(SqlType::Text);
    } else if (name == QLatin1String("int") || name == QLatin1String("bigint") ||
               name == QLatin1String("smallint") || name == QLatin1String("tinyint")) {
        e.type = makeType(SqlType::Int);
    } else if (name == QLatin1String("bit")) {
        e.type = makeType(SqlType::Bit);
    } else if (name == QLatin1String("money") || name == QLatin1String("smallmoney")) {
        e.type = makeType(SqlType::Money);
    } else if (name == QLatin1String("float") || name == QLatin1String("real")) {
        e.type = makeType(SqlType::Float);
    } else if (name == QLatin1String("decimal") || name == QLatin1String("numeric")) {
        if (t.length > 38 || t.scale > std::max(t.length, 18))
            fail(t.pos, QStringLiteral("The precision or scale given to %1 is not valid").arg(name));
        e.type = makeType(SqlType::Decimal, 0, t.scale);
    } else if (name == QLatin1String("datetime") || name == QLatin1String("smalldatetime")) {
        e.type = makeType(SqlType::DateTime, kDateTimeSize);
    } else if (name == QLatin1String("varbinary") || name == QLatin1String("binary") ||
               name == QLatin1String("image")) {
        e.type = makeType(SqlType::Blob);
    } else {
        fail(t.pos, QStringLiteral("Converting to the type '%1' is not supported").arg(name));
    }

    const SqlType to = e.type.type;
    const SqlType from = src.type;
    auto refuse = [&]() {
        fail(e.pos, QStringLiteral("Converting %1 to %2 is not supported").arg(typeName(from), name));
    };
    // Binary converts only to binary, and besides binary only NULL converts to it. A datetime may
    // still become text, an int or a float.
    if (from == SqlType::Blob && to != SqlType::Blob)
        refuse();
    if (to == SqlType::Blob && from != SqlType::Blob && from != SqlType::Null)
        refuse();
    if (from == SqlType::DateTime && (to == SqlType::Money || to == SqlType::Bit || to == SqlType::Decimal))
        refuse();
    if (to == SqlType::DateTime && from == SqlType::Bit)
        refuse();

    if (!e.hasStyle)
        return;
    qint64 style = 0;
    if (!isIntegerLiteral(*e.args[1], &style))
        fail(e.args[1]->pos, QStringLiteral("The style of CONVERT must be a number"));
    // A style is checked against the pair of types it is used for: 103 may turn a datetime into
    // text, but it is not in the shorter list for reading text as a datetime. Pairs with no rule
    // below accept any number.
    static const int dateStyles[] = {0,   100, 101, 102, 103, 104, 105, 108, 110,
                                     111, 112, 20,  120, 21,  121, 23,  126};
    static const int isoInputStyles[] = {0, 100, 20, 120, 21, 121, 23, 112, 126};
    auto listed = [&](const int* begin, const int* end) { return std::find(begin, end, style) != end; };
    bool ok = true;
    if (isTextType(to) && from == SqlType::DateTime)
        ok = listed(std::begin(dateStyles), std::end(dateStyles));
    else if (isTextType(to) && from == SqlType::Money)
        ok = style >= 0 && style <= 2;
    else if (isTextType(to) && (from == SqlType::Float))
        ok = style == 0;
    else if (to == SqlType::DateTime && isTextType(from))
        ok = listed(std::begin(isoInputStyles), std::end(isoInputStyles));
    if (!ok)
        fail(e.args[1]->pos, QStringLiteral("The style %1 of CONVERT from %2 to %3 is not supported")
                                 .arg(QString::number(style), typeName(from), name));
}

// Finds the table an UPDATE or DELETE changes and fills scope for the clauses that follow, so it
// has to run first. It sets st.target, and st.targetExposed to the name the target has in the
// scope.
void Analyzer::writeTarget(Statement& st, Scope& scope)
{
    // The target may be an alias given in FROM, a table named there, or a table joined implicitly.
    for (auto& ref : st.from)
        addSources(*ref, scope, nullptr);
    // UPDATE o ... FROM Orders o matches by the alias and gives the target Orders with the exposed
    // name o. Naming an unaliased table of the FROM list works the same way.
    for (const Source& s : scope.sources) {
        if (s.exposed.compare(st.table, Qt::CaseInsensitive) == 0 ||
            (s.table && !s.aliased && s.table->name.compare(st.table, Qt::CaseInsensitive) == 0)) {
            if (!s.table)
                fail(st.tablePos, QStringLiteral("A derived table ('%1') cannot be changed").arg(st.table));
            st.target = s.table;
            st.targetExposed = s.exposed;
            st.targetInFrom = true;
            return;
        }
    }
    // UPDATE Orders ... FROM Orders o is refused: adding Orders as a further source would join the
    // table to a second copy of itself instead of changing the rows of o.
    for (const Source& s : scope.sources)
        if (s.table && s.aliased && s.table->name.compare(st.table, Qt::CaseInsensitive) == 0 &&
            !st.from.empty())
            fail(st.tablePos, QStringLiteral("The table '%1' has the alias '%2' in FROM: name the alias")
                                  .arg(st.table, s.exposed));
    // Not named in FROM, so the target becomes one more source, after the listed ones, and its
    // columns can be used beside theirs.
    st.target = lookupTable(st.table, st.tablePos);
    st.targetExposed = st.target->name;
    Source s;
    s.exposed = st.target->name;
    s.table = st.target;
    addSource(scope, std::move(s), st.tablePos);
}

// Resolves the columns to be written, then checks that the source of the values delivers as many.
// Types are not compared between the two. targetColumns is appended to, so it must be empty on
// entry.
void Analyzer::analyzeInsert(Statement& st)
{
    st.target = lookupTable(st.table, st.tablePos);
    if (st.columns.empty()) {
        for (const ColumnInfo& c : st.target->columns)
            if (!c.identity)
                st.targetColumns.push_back(&c);
    } else {
        for (size_t i = 0; i < st.columns.size(); ++i) {
            const ColumnInfo* c = st.target->column(st.columns[i]);
            if (!c)
                fail(st.columnPositions[i], QStringLiteral("Invalid column name '%1'").arg(st.columns[i]));
            if (c->identity)
                fail(st.columnPositions[i],
                     QStringLiteral("Cannot insert an explicit value for the identity column "
                                    "'%1' of the table '%2'")
                         .arg(c->name, st.target->name));
            if (std::find(st.targetColumns.begin(), st.targetColumns.end(), c) != st.targetColumns.end())
                fail(st.columnPositions[i],
                     QStringLiteral("The column name '%1' is given more than once in the "
                                    "column list of an INSERT")
                         .arg(c->name));
            st.targetColumns.push_back(c);
        }
    }
    // Covers both branches above: even an INSERT without a column list fails if the table has a
    // hidden or read-only column other than the identity.
    for (const ColumnInfo* c : st.targetColumns)
        if (c->hidden || c->readOnly)
            fail(st.tablePos, QStringLiteral("The column '%1' of '%2' cannot be written by a statement")
                                  .arg(c->name, st.target->name));

    const size_t want = st.targetColumns.size();
    if (st.defaultValues) {
        st.targetColumns.clear();
        return;
    }
    if (st.query) {
        analyzeQuery(*st.query, nullptr, true);
        if (st.query->outputs.size() != want)
            fail(st.query->pos,
                 QStringLiteral("The select list of the INSERT has %1 columns but the target has %2")
                     .arg(QString::number(st.query->outputs.size()), QString::number(want)));
        return;
    }
    // No tables are in reach of a VALUES list, so a plain column name in it fails to resolve.
    Scope empty;
    for (auto& row : st.rows) {
        if (row.size() != want)
            fail(row.empty() ? st.pos : row.front()->pos,
                 row.size() > want
                     ? QStringLiteral("There are more values in the VALUES clause than columns in the "
                                      "INSERT statement (%1 for %2)")
                           .arg(QString::number(row.size()), QString::number(want))
                     : QStringLiteral("There are fewer values in the VALUES clause than columns in "
                                      "the INSERT statement (%1 for %2)")
                           .arg(QString::number(row.size()), QString::number(want)));
        for (auto& v : row) {
            analyzeExpr(*v, empty);
            if (v->aggregate)
                fail(v->pos, QStringLiteral("An aggregate is not allowed in a VALUES list"));
        }
    }
}

// Settles the target first, since each assignment is looked up in it, while the values may also
// read the other sources in the scope.
void Analyzer::analyzeUpdate(Statement& st)
{
    Scope scope;
    writeTarget(st, scope);
    for (size_t i = 0; i < st.assignments.size(); ++i) {
        Assignment& a = st.assignments[i];
        if (!a.qualifier.isEmpty() && a.qualifier.compare(st.targetExposed, Qt::CaseInsensitive) != 0 &&
            a.qualifier.compare(st.target->name, Qt::CaseInsensitive) != 0)
            fail(a.pos, QStringLiteral("The column '%1.%2' is not in the table being changed")
                            .arg(a.qualifier, a.column));
        a.target = st.target->column(a.column);
        if (!a.target)
            fail(a.pos, QStringLiteral("Invalid column name '%1'").arg(a.column));
        if (a.target->identity)
            fail(a.pos, QStringLiteral("Cannot update the identity column '%1'").arg(a.target->name));
        if (a.target->hidden || a.target->readOnly)
            fail(a.pos, QStringLiteral("The column '%1' of '%2' cannot be written by a statement")
                            .arg(a.target->name, st.target->name));
        // Only earlier assignments are compared, as their targets are already resolved; later ones
        // compare themselves with this one in their turn.
        for (size_t j = 0; j < i; ++j)
            if (st.assignments[j].target == a.target)
                fail(a.pos, QStringLiteral("The column name '%1' is given more than once in the SET clause")
                                .arg(a.target->name));
        analyzeExpr(*a.value, scope);
        if (a.value->aggregate)
            fail(a.value->pos, QStringLiteral("An aggregate may not appear in the set list of an UPDATE"));
    }
    if (st.where)
        analyzeExpr(*st.where, scope);
}

// Needs no column checks, as whole rows go; what matters is that writeTarget fills the scope
// before the WHERE is resolved in it.
void Analyzer::analyzeDelete(Statement& st)
{
    Scope scope;
    writeTarget(st, scope);
    if (st.where)
        analyzeExpr(*st.where, scope);
}

} // namespace zd::tsql
