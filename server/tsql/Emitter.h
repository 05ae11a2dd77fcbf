#pragma once

#include "server/tsql/Ast.h"
#include "server/tsql/PushDown.h"
#include "server/tsql/TsqlTranslator.h"

#include <QStringList>

namespace zd::tsql {

// A literal of that kind and value (as the lexer gives it) as SQLite SQL.
QString literalSql(LiteralKind kind, const QString& value);

// What a marking emitter prints for the literal at `pos`; neither character is ever printed
// otherwise, unless the statement's own text holds it.
inline constexpr QChar kLiteralMarkStart{0xFFFF};
inline constexpr QChar kLiteralMarkEnd{0xFFFE};
QString literalMark(int pos);

// Prints an analysed statement as SQLite SQL, fully parenthesised, with the T-SQL semantics the
// types call for: '+' as || or addition, money rounded to 4 places, Boolean columns 0/1, text
// compared without regard to case, T-SQL functions as the tsql_* functions of TsqlFunctions.h.
class Emitter
{
public:
    explicit Emitter(const QString& text);

    // Each literal printed as it is written comes out as literalMark(its position) instead.
    void setMarkLiterals(bool on) { markLiterals_ = on; }

    // outputNames, when given, name the result columns of a SELECT (renamed duplicates).
    QString statement(const Statement& st, const QStringList* outputNames = nullptr);
    // How the query statement() printed last may run in parts (TranslatedStatement::Split), or an
    // empty key when it may not.
    TranslatedStatement::Split split(const Statement& st);

private:
    const QString& text_;
    bool markLiterals_ = false;
    PushedFilters pushed_;

    [[noreturn]] void fail(int pos, const QString& what) const;

    QString query(const Query& q, const QStringList* names);
    QString core(const SelectCore& c, const QStringList* names, const std::vector<OrderItem>* orderBy,
                 bool wrapForCompound);
    QString orderBy(const std::vector<OrderItem>& items, bool reversed = false);
    QString tableRef(const TableRef& ref);
    QString fromList(const std::vector<TableRefPtr>& refs);
    QString expr(const Expr& e);
    QString caseInsensitive(const Expr& e);
    QString comparison(const Expr& e);
    QString dayRange(const Expr& column, const QString& op, const Expr& day);
    QString containsSearches(const Expr& e);
    QString arithmetic(const Expr& e);
    QString chainLeft(const Expr& parent);
    QString chainBody(const Expr& e);
    QString function(const Expr& e);
    QString cast(const Expr& e);
    QString textOf(const Expr& e);
    QString dateOf(const Expr& e);
    QString convert(const QString& sql, const TypeInfo& from, const TypeInfo& to, int style, bool fixedChar,
                    bool isWrite, bool literalValue, qint64 literal, int pos);
    QString writeValue(const Expr& value, const ColumnInfo& column);
    QString insert(const Statement& st);
    QString update(const Statement& st);
    QString remove(const Statement& st);
};

// Whether SQLite's own LIKE gives what tsql_like gives, without regard to case, for this pattern
// and escape (a null QChar for none) over any text value: a "contains" or "ends with" pattern
// (leading %, so no index changes the plan) whose literal characters fold alike in both, that is
// ASCII without the letters some other character folds to, and characters without case. Sets
// ([...]) and escapes at the end stay with tsql_like.
bool likeRunsNatively(const QString& pattern, QChar escape);

QString quoteIdentifier(const QString& name);
QString quoteText(const QString& value);

} // namespace zd::tsql
