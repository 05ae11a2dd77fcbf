#pragma once

#include "server/tsql/Catalogue.h"

#include <QString>
#include <memory>
#include <vector>

namespace zd::tsql {

struct Query;
using QueryPtr = std::unique_ptr<Query>;

// How a text value compares: a column's own collation, or none (an expression, which the
// emitter makes case-insensitive as the shop's default collation is).
enum class Collation
{
    None,
    NoCase,
    Binary
};

// The T-SQL type of a value, inferred from the catalogue. scale counts decimals of Decimal.
struct TypeInfo
{
    SqlType type = SqlType::Unknown;
    int size = 0;
    int scale = 0;
};

// A target type written in CAST/CONVERT.
struct TypeSpec
{
    QString name; // lower case: varchar, nvarchar, char, nchar, text, ntext, int, bigint, smallint,
                  // tinyint, bit, money, smallmoney, float, real, decimal, numeric, datetime, smalldatetime
    int length = -1; // -1 when not given; 0 for (max)
    int scale = 0;
    int pos = 0;
};

enum class ExprKind
{
    Literal,
    Column,
    Unary,     // op: "-", "+", "~", "NOT"
    Binary,    // arithmetic, comparison, AND, OR, bitwise
    IsNull,    // args[0] IS [NOT] NULL
    Between,   // args: value, low, high
    Like,      // args: value, pattern [, escape]
    InList,    // args: value, items...
    InQuery,   // args[0] IN (query)
    Exists,    // EXISTS (query)
    Subquery,  // (query) as a value
    Function,  // name(args)
    CountStar, // count(*)
    Case,      // [base] WHEN/THEN pairs [ELSE]
    Cast,      // CAST(args[0] AS target) / CONVERT(target, args[0] [, style])
    Identity,  // @@identity, scope_identity()
};

enum class LiteralKind
{
    Null,
    Integer,
    Decimal,
    Float,
    String,
    Binary
};

// What '+' turned out to be once the operand types are known.
enum class PlusKind
{
    Unresolved,
    Add,
    Concat,
    DatePlus,
    Runtime
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr
{
    ExprKind kind = ExprKind::Literal;
    int pos = 0;
    QString text;      // literal value, operator, function name (lower case) or column name
    QString qualifier; // table or alias before a column, as written
    LiteralKind literal = LiteralKind::Null;
    bool negated = false;  // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL
    bool distinct = false; // count(distinct x)
    bool hasBase = false;  // simple CASE
    bool hasElse = false;
    bool hasStyle = false; // CONVERT with a style
    std::vector<ExprPtr> args;
    QueryPtr query;
    TypeSpec target;
    QString datePart; // dateadd/datediff/datepart: the part's canonical name
    int depth = 1;    // height of the tree below, kept small so that no walk runs out of stack

    // Filled in by the analyzer.
    TypeInfo type;
    Collation collation = Collation::None;
    PlusKind plus = PlusKind::Unresolved;
    QString boundSource;                // exposed name of the source a column comes from
    QString boundColumn;                // the column's name in that source
    const ColumnInfo* column = nullptr; // set when the source is a catalogue table
    bool hidden = false;                // a column that reads as NULL
    bool aggregate = false;             // contains an aggregate at this level
};

enum class JoinKind
{
    Inner,
    Left,
    Right,
    Full,
    Cross
};

struct TableRef;
using TableRefPtr = std::unique_ptr<TableRef>;

struct TableRef
{
    enum class Kind
    {
        Table,
        Derived,
        Join
    } kind = Kind::Table;
    int pos = 0;
    QString name;                       // table name as written
    QString alias;                      // as written, empty when none
    std::vector<QString> columnAliases; // derived table (a, b, ...)
    QueryPtr derived;
    JoinKind join = JoinKind::Inner;
    TableRefPtr left;
    TableRefPtr right;
    ExprPtr on;
    int depth = 1;

    // Filled in by the analyzer.
    const TableInfo* table = nullptr;
    QString exposed; // the name columns are qualified with
};

struct SelectItem
{
    ExprPtr expr; // empty for a star
    bool star = false;
    QString starQualifier;
    QString alias;
    bool hasAlias = false;
    int pos = 0;
};

// One output column of a query, after analysis.
struct OutputColumn
{
    QString name; // empty for an unnamed expression
    TypeInfo type;
    Collation collation = Collation::None;
    bool caseSensitive = false;
};

struct SelectCore
{
    int pos = 0;
    bool distinct = false;
    ExprPtr top;
    std::vector<SelectItem> items;
    std::vector<TableRefPtr> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;

    std::vector<OutputColumn> outputs; // filled in by the analyzer
};

enum class SetOp
{
    Union,
    UnionAll,
    Except
};

struct OrderItem
{
    ExprPtr expr;
    bool descending = false;
    int ordinal = 0; // filled in: 1-based output column when the item names one
};

struct QueryTerm
{
    std::unique_ptr<SelectCore> core; // or
    QueryPtr nested;                  // a parenthesised query
};

struct Query
{
    int pos = 0;
    int depth = 1;
    std::vector<QueryTerm> terms;
    std::vector<SetOp> ops; // between consecutive terms
    std::vector<OrderItem> orderBy;

    std::vector<OutputColumn> outputs; // filled in by the analyzer
};

struct Assignment
{
    QString column;
    QString qualifier;
    ExprPtr value;
    int pos = 0;
    const ColumnInfo* target = nullptr; // filled in
};

struct Statement
{
    enum class Kind
    {
        Select,
        Insert,
        Update,
        Delete
    } kind = Kind::Select;
    int pos = 0;
    QueryPtr query; // SELECT, or the source of INSERT ... SELECT

    // INSERT, UPDATE, DELETE
    QString table; // target as written: a table, or for UPDATE/DELETE an alias in FROM
    int tablePos = 0;
    std::vector<QString> columns; // INSERT column list as written
    std::vector<int> columnPositions;
    std::vector<std::vector<ExprPtr>> rows; // INSERT VALUES
    bool defaultValues = false;
    std::vector<Assignment> assignments; // UPDATE SET
    std::vector<TableRefPtr> from;       // UPDATE/DELETE ... FROM
    ExprPtr where;

    // Filled in by the analyzer.
    const TableInfo* target = nullptr;
    std::vector<const ColumnInfo*> targetColumns; // INSERT
    QString targetExposed;                        // the target's name inside FROM
    bool targetInFrom = false;
};

using StatementPtr = std::unique_ptr<Statement>;

// While one lives on a thread, the literals whose values the translation looks at (beyond
// printing them) are noted by their positions in the text: such a value shapes the translation.
class LiteralReadLog
{
public:
    LiteralReadLog() : m_previous(s_current) { s_current = this; }
    ~LiteralReadLog() { s_current = m_previous; }
    LiteralReadLog(const LiteralReadLog&) = delete;
    LiteralReadLog& operator=(const LiteralReadLog&) = delete;

    static void note(const Expr& literal)
    {
        if (s_current)
            s_current->m_positions.push_back(literal.pos);
    }
    const std::vector<int>& positions() const { return m_positions; }

private:
    static inline thread_local LiteralReadLog* s_current = nullptr;
    LiteralReadLog* m_previous;
    std::vector<int> m_positions;
};

// An integer literal, with any signs in front of it; its value into *value when given.
inline bool isIntegerLiteral(const Expr& e, qint64* value = nullptr)
{
    const Expr* p = &e;
    bool negative = false;
    while (p->kind == ExprKind::Unary && (p->text == QLatin1String("-") || p->text == QLatin1String("+"))) {
        if (p->text == QLatin1String("-"))
            negative = !negative;
        p = p->args[0].get();
    }
    if (p->kind != ExprKind::Literal || p->literal != LiteralKind::Integer)
        return false;
    bool ok = false;
    const qint64 v = p->text.toLongLong(&ok);
    if (ok && value) {
        *value = negative ? -v : v;
        LiteralReadLog::note(*p);
    }
    return ok;
}

} // namespace zd::tsql
