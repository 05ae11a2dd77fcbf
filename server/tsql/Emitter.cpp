/*
 * Writes a bound T-SQL syntax tree as SQLite text. statement() picks the writer for the
 * statement's kind; queries go down through query(), core() and tableRef(), while expr() prints
 * operands and hands the larger cases to comparison(), arithmetic(), function() and cast(). Where
 * SQLite differs from T-SQL, the text calls a tsql_ function, and values bound for a column pass
 * through writeValue() and convert(). statement() also fills pushed_, which core() and split()
 * read, so split() must follow statement() on the same tree. Rewrites that depend on a literal's
 * value report it to LiteralReadLog.
 */
#include "server/tsql/Emitter.h"

#include "server/tsql/Analyzer.h"
#include "server/tsql/Lexer.h"
#include "server/tsql/TsqlError.h"

#include <vector>

namespace zd::tsql {

// Doubling the inner quotes keeps a name such as a"b one identifier: it becomes "a""b". The outer
// quotes are included, so callers add none.
QString quoteIdentifier(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// The same rule for text: O'Brien becomes 'O''Brien'. Rewrites that derive a new value, such as
// dayAfter() and the contains searches, print through here and so put the value itself into the
// SQL even when markLiterals_ is set.
QString quoteText(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString literalSql(LiteralKind kind, const QString& value)
{
    switch (kind) {
    case LiteralKind::Null:
        return QStringLiteral("NULL");
    case LiteralKind::Integer:
    case LiteralKind::Float:
        return value;
    case LiteralKind::Decimal:
        // SQLite text gets a digit after the point: 5. becomes 5.0.
        return value.endsWith(QLatin1Char('.')) ? value + QLatin1Char('0') : value;
    case LiteralKind::String:
        return quoteText(value);
    case LiteralKind::Binary:
        return QStringLiteral("X'") + value + QLatin1Char('\'');
    }
    return {};
}

// Stands for the literal at this position of the source, so two literals of equal value still have
// marks of their own. expr() prints it in place of the value while markLiterals_ is set; a NULL
// literal gets no mark.
QString literalMark(int pos)
{
    return kLiteralMarkStart + QString::number(pos) + kLiteralMarkEnd;
}

namespace {

// Code points whose case folding SQLite's LIKE reproduces: it folds ASCII letters only, so a
// character is safe when nothing else folds to what it folds to (ASCII letters: nothing beyond
// their other case, which excludes k and s, the targets of the Kelvin sign and the long s).
class NativeLikeChars
{
public:
    NativeLikeChars() : m_unsafe(0x110000, false)
    {
        // A code point that folds to another marks both as unsafe, unless both are ASCII. The
        // Kelvin sign U+212A folds to k, so it, k and, through the upper-case step, K become
        // unsafe; A folds to a within ASCII, so that pair stays safe.
        for (char32_t v = 0; v < 0x110000; ++v) {
            const char32_t f = QChar::toCaseFolded(v);
            if (f == v)
                continue;
            const bool asciiPair = v < 0x80 && f < 0x80;
            if (!asciiPair) {
                m_unsafe[v] = true;
                m_unsafe[f] = true;
                if (f < 0x80)
                    m_unsafe[QChar::toUpper(f)] = true;
            }
        }
    }
    // Control characters are refused too. The upper bound is tested before the table is read, as
    // an index past its end would be undefined.
    bool safe(char32_t c) const { return c >= 0x20 && c < 0x110000 && !m_unsafe[c]; }

private:
    std::vector<bool> m_unsafe;
};

// SQLite refuses LIKE patterns beyond its length limit; tsql_like does not.
constexpr int kNativeLikeMaxPattern = 1000;

// SQLite's round() gives a REAL and carries about 15 significant digits.
constexpr int kMaxRoundScale = 15;

bool isTextLiteral(const Expr& e)
{
    return e.kind == ExprKind::Literal && e.literal == LiteralKind::String;
}

// A text column against a literal pattern (and a one-character literal escape) that SQLite's
// LIKE matches exactly as tsql_like does; a scan then calls no function per row.
bool nativeLike(const Expr& e)
{
    // The expression must be a LIKE: args hold the value, the pattern and, when there is one, the
    // escape. A hidden column prints as NULL, so it takes the general path.
    const Expr& v = *e.args[0];
    if (v.kind != ExprKind::Column || v.hidden || !isTextType(v.type.type) || !isTextLiteral(*e.args[1]))
        return false;
    QChar escape;
    if (e.args.size() > 2) {
        const Expr& esc = *e.args[2];
        // size() counts UTF-16 units, so an escape beyond U+FFFF, which takes two, is refused as
        // well.
        if (!isTextLiteral(esc) || esc.text.size() != 1)
            return false;
        escape = esc.text.at(0);
    }
    // The choice depends on the pattern's characters, so a translation kept for one pattern
    // must not serve another.
    LiteralReadLog::note(*e.args[1]);
    return likeRunsNatively(e.args[1]->text, escape);
}

// The column c of left(c, 10) over a text column: the day of a time stamp kept as text.
const Expr* dayColumnOf(const Expr& e)
{
    if (e.kind != ExprKind::Function || e.text != QLatin1String("left") || e.args.size() != 2)
        return nullptr;
    const Expr& c = *e.args[0];
    if (c.kind != ExprKind::Column || c.hidden || !isTextType(c.type.type))
        return nullptr;
    const Expr& n = *e.args[1];
    if (n.kind != ExprKind::Literal || n.literal != LiteralKind::Integer || n.text.toLongLong() != 10)
        return nullptr;
    // Only a count of 10 is noted: any other leaves left() as a call that takes the count as it
    // comes, so the text does not depend on it.
    LiteralReadLog::note(n);
    return &c;
}

// A literal 'yyyy-mm-dd' of ASCII digits: its last character has a successor that no case
// folding touches.
bool isDayLiteral(const Expr& e)
{
    if (!isTextLiteral(e))
        return false;
    LiteralReadLog::note(e);
    const QString& t = e.text;
    if (t.size() != 10)
        return false;
    // Only the shape counts, not the calendar: 2024-02-31 passes, since the range built from it
    // compares text alone.
    for (int i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        const QChar ch = t.at(i);
        if (dash ? ch != u'-' : (ch < u'0' || ch > u'9'))
            return false;
    }
    return true;
}

// The smallest text above every text that begins with the day: the day with its last digit
// raised by one (':' after '9').
QString dayAfter(const QString& day)
{
    QString next = day;
    // 2024-01-31 gives 2024-01-32 and 2024-01-09 gives 2024-01-0:, which need not be dates, as
    // they serve only as upper bounds. The caller must have checked the day with isDayLiteral(),
    // because index 9 has to exist and hold a digit.
    next[9] = QChar(day.at(9).unicode() + 1);
    return quoteText(next);
}

// The text of a native "contains" LIKE ('%text%', nothing else unescaped in it), which a plain
// substring search without regard to ASCII case finds exactly as SQLite's LIKE does.
bool containsNeedle(const Expr& e, QString* needle)
{
    // nativeLike() has to succeed first, since it establishes the literal pattern and the
    // one-character escape that the lines below read without a test of their own.
    if (e.kind != ExprKind::Like || !nativeLike(e) || e.args[0]->collation == Collation::Binary ||
        e.args[1]->collation == Collation::Binary)
        return false;
    const QString& p = e.args[1]->text;
    LiteralReadLog::note(*e.args[1]);
    const QChar escape = e.args.size() > 2 ? e.args[2]->text.at(0) : QChar();
    // The two percent signs must be different characters, so a lone % is refused, while %% gives
    // the empty needle.
    if (p.size() < 2 || p.front() != u'%' || p.back() != u'%')
        return false;
    QString text;
    for (qsizetype i = 1; i < p.size() - 1; ++i) {
        QChar c = p.at(i);
        if (!escape.isNull() && c == escape) {
            if (i + 1 >= p.size() - 1)
                return false; // the closing % is escaped
            c = p.at(++i);
        } else if (c == u'%' || c == u'_') {
            return false;
        }
        text += c;
    }
    *needle = text;
    return true;
}

// Lists the operands of nested ORs from left to right, whichever side the nesting is on: (a OR b)
// OR (c OR d) gives a, b, c, d. Regrouping them is sound because OR gives the same result, NULL
// included, however it is bracketed.
void orOperands(const Expr& e, std::vector<const Expr*>& out)
{
    if (e.kind == ExprKind::Binary && e.text == QLatin1String("OR")) {
        orOperands(*e.args[0], out);
        orOperands(*e.args[1], out);
    } else {
        out.push_back(&e);
    }
}

// A hidden bit column prints as NULL, so the 0/1 rewrites must not take it for one.
bool isBitColumn(const Expr& e)
{
    return e.kind == ExprKind::Column && !e.hidden && e.type.type == SqlType::Bit;
}

// Builds the code that tells tsql_cast_text what it is given: a letter for the source type and,
// for some, a number. Money with style 1 gives m1, a decimal of scale 2 gives d2. The scale has to
// be carried because SQLite's number 1.5 does not show whether it was 1.50.
QString textKind(const TypeInfo& from, int style)
{
    switch (from.type) {
    case SqlType::Int:
    case SqlType::Bit:
        return QStringLiteral("i");
    case SqlType::Money:
        return QStringLiteral("m%1").arg(style);
    case SqlType::Decimal:
        return QStringLiteral("d%1").arg(from.scale);
    case SqlType::Float:
        return QStringLiteral("f");
    case SqlType::DateTime:
        return QStringLiteral("D%1").arg(style);
    case SqlType::VarChar:
    case SqlType::Text:
        return QStringLiteral("t");
    case SqlType::Unknown:
    case SqlType::Null:
    case SqlType::Blob:
        break;
    }
    return QStringLiteral("a");
}

// Scale 0 leaves the SQL alone, so a caller that needs whole numbers rounds by other means, as
// convert() does. The scale is made a string so that one arg() call fills both places in a single
// pass; a second arg() would also replace a %2 that stands inside the SQL, as in a LIKE pattern.
QString roundTo(const QString& sql, int scale)
{
    if (scale <= 0 || scale > kMaxRoundScale)
        return sql;
    return QStringLiteral("round(%1, %2)").arg(sql, QString::number(scale));
}

} // namespace

Emitter::Emitter(const QString& text) : text_(text) {}

// Throws and so never returns, which is why function() and the lambda in convert() have no return
// after it. The position goes out twice: in words within the message and as a number for the
// catcher.
void Emitter::fail(int pos, const QString& what) const
{
    throw TsqlError(QStringLiteral("%1 (%2)").arg(what, describePosition(text_, pos)), pos);
}

QString Emitter::statement(const Statement& st, const QStringList* outputNames)
{
    // The filters are found afresh for each statement and keyed by the address of the SelectCore
    // they belong to, so the tree must stay in place until core() and split() are done with it. A
    // statement without a query gets an empty map, which clears what the previous one left.
    pushed_ = st.query ? findPushedFilters(*st.query) : PushedFilters();
    switch (st.kind) {
    case Statement::Kind::Select:
        return query(*st.query, outputNames);
    case Statement::Kind::Insert:
        return insert(st);
    case Statement::Kind::Update:
        return update(st);
    case Statement::Kind::Delete:
        return remove(st);
    }
    return {};
}

QString Emitter::query(const Query& q, const QStringList* names)
{
    // A single SELECT takes its ORDER BY along into core(), because the clause has to stand before
    // the LIMIT that core() writes for TOP. Set operations and a single nested term go the longer
    // way below.
    if (q.terms.size() == 1 && q.terms[0].core)
        return core(*q.terms[0].core, names, &q.orderBy, false);
    QString out;
    for (size_t i = 0; i < q.terms.size(); ++i) {
        if (i > 0) {
            // ops[i - 1] joins term i - 1 to term i, so there is one operator fewer than terms.
            switch (q.ops[i - 1]) {
            case SetOp::Union:
                out += QStringLiteral(" UNION ");
                break;
            case SetOp::UnionAll:
                out += QStringLiteral(" UNION ALL ");
                break;
            case SetOp::Except:
                out += QStringLiteral(" EXCEPT ");
                break;
            }
        }
        const QueryTerm& term = q.terms[i];
        // SQLite takes a compound's column names from its first SELECT, so the names go to that
        // one alone. A nested term is wrapped in a SELECT * below, because SQLite allows no bare
        // brackets around a member of a compound.
        const QStringList* termNames = i == 0 ? names : nullptr;
        if (term.core)
            out += core(*term.core, termNames, nullptr, true);
        else
            out += QStringLiteral("SELECT * FROM (%1)").arg(query(*term.nested, termNames));
    }
    // This orders the whole compound, so it follows the last term; the terms themselves were given
    // no order.
    out += orderBy(q.orderBy);
    return out;
}

namespace {

// The table a join's rows all come from, as it nests on the left: none when a RIGHT or FULL join
// may pair nothing with them.
const TableRef* leftmostTable(const TableRef& ref)
{
    // For (a LEFT JOIN b) INNER JOIN c the walk ends at a. A derived table at the end gives null.
    const TableRef* r = &ref;
    while (r->kind == TableRef::Kind::Join) {
        if (r->join == JoinKind::Right || r->join == JoinKind::Full)
            return nullptr;
        r = r->left.get();
    }
    return r->kind == TableRef::Kind::Table ? r : nullptr;
}

bool sameColumn(const Expr& a, const Expr& b)
{
    return a.kind == ExprKind::Column && b.kind == ExprKind::Column && !a.hidden && !b.hidden &&
           a.boundSource == b.boundSource && a.boundColumn == b.boundColumn;
}

} // namespace

// Describes the ORDER BY that ends the text from statement(): its length, its first key and the
// same clause reversed. A query that does not qualify gives an empty Split, whose output is
// negative. Call it after statement(), or pushed_ does not belong to this tree.
TranslatedStatement::Split Emitter::split(const Statement& st)
{
    if (st.kind != Statement::Kind::Select || !st.query)
        return {};
    const Query& q = *st.query;
    if (q.terms.size() != 1 || !q.terms[0].core || q.orderBy.empty())
        return {};
    const SelectCore& c = *q.terms[0].core;
    // TOP puts a LIMIT behind the ORDER BY, so the clause would no longer be the tail. DISTINCT,
    // grouping and aggregates combine rows, so a further condition in the WHERE would change what
    // is combined.
    if (c.distinct || c.top || !c.groupBy.empty() || c.having || c.from.empty())
        return {};
    for (const SelectItem& item : c.items)
        if (!item.expr || item.expr->aggregate)
            return {};
    // A literal in the clause would be bound apart from the text, and the tail would change.
    for (const OrderItem& o : q.orderBy)
        if (!o.ordinal && o.expr->kind != ExprKind::Column)
            return {};
    const OrderItem& first = q.orderBy.front();
    // An ordinal names an output, whose expression is the key.
    if (first.ordinal > int(c.items.size()))
        return {};
    // Ordinals count from 1, and 0 means an expression: ORDER BY 2 takes items[1].
    const Expr& key = first.ordinal ? *c.items[size_t(first.ordinal - 1)].expr : *first.expr;
    // The key has to be text that is never NULL. A nullable column is refused here, and the check
    // of the leftmost table below refuses one that an outer join may fill with NULLs.
    if (key.kind != ExprKind::Column || key.hidden || !key.column || key.column->nullable ||
        !isTextType(key.column->type))
        return {};
    const TableRef* head = leftmostTable(*c.from.front());
    if (!head || head->exposed != key.boundSource)
        return {};
    TranslatedStatement::Split s;
    // The key must also be among the outputs, so that its value can be read from a result row; the
    // first match ends the loop.
    for (size_t i = 0; i < c.items.size() && s.output < 0; ++i)
        if (sameColumn(*c.items[i].expr, key))
            s.output = int(i);
    if (s.output < 0)
        return {};
    s.key = caseInsensitive(key);
    s.descending = first.descending;
    // Pushed filters make core() write a WHERE even where the source had none.
    s.hasWhere = c.where || pushed_.find(&c) != pushed_.end();
    // The length counts from the end of the text. For a sort by ("c"."name" COLLATE NOCASE) it is
    // 10 for the keyword with its spaces plus 27 for the key, 37 in all. It is right because
    // orderBy() gives the same clause here as it gave within core().
    s.tail = orderBy(q.orderBy).size();
    s.reverseTail = orderBy(q.orderBy, true);
    return s;
}

QString Emitter::orderBy(const std::vector<OrderItem>& items, bool reversed)
{
    if (items.empty())
        return {};
    QStringList parts;
    for (const OrderItem& item : items) {
        // An ordinal stays a bare number and takes its case rule from the COLLATE that core() puts
        // on that output.
        QString s = item.ordinal ? QString::number(item.ordinal) : caseInsensitive(*item.expr);
        // The two flags cancel out, so reversing name DESC, id gives name, id DESC: the exact
        // opposite order only if every item turns.
        if (item.descending != reversed)
            s += QStringLiteral(" DESC");
        parts << s;
    }
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString Emitter::core(const SelectCore& c, const QStringList* names, const std::vector<OrderItem>* order,
                      bool wrapForCompound)
{
    QString out = QStringLiteral("SELECT ");
    if (c.distinct)
        out += QStringLiteral("DISTINCT ");
    QStringList items;
    for (size_t i = 0; i < c.items.size(); ++i) {
        const Expr& e = *c.items[i].expr;
        QString s = expr(e);
        // DISTINCT, set operations and ORDER BY ordinals compare by the collation of the output
        // expression, so it is set here and texts that differ only in ASCII case count as equal.
        // An expression with a collation of its own is left as it is.
        if (isTextType(e.type.type) && e.collation == Collation::None && !e.hidden)
            s += QStringLiteral(" COLLATE NOCASE");
        // names replaces the outputs' own names as far as it reaches; derived tables and INSERT
        // ... SELECT use it to choose the names they refer to later.
        const QString name = names && i < static_cast<size_t>(names->size()) ? names->at(static_cast<int>(i))
                                                                             : c.outputs[i].name;
        if (!name.isEmpty())
            s += QStringLiteral(" AS ") + quoteIdentifier(name);
        items << s;
    }
    out += items.join(QStringLiteral(", "));
    if (!c.from.empty())
        out += QStringLiteral(" FROM ") + fromList(c.from);
    const auto pushed = pushed_.find(&c);
    // The pushed filters join the statement's own WHERE by AND. For WHERE a = 1 and a pushed b = 5
    // the text is (("t"."a" = 1)) AND ("t"."b" = 5); without a WHERE the filters stand alone.
    if (pushed != pushed_.end()) {
        QStringList filters;
        if (c.where)
            filters << QStringLiteral("(%1)").arg(expr(*c.where));
        for (const PushedFilter& f : pushed->second)
            filters << QStringLiteral("(%1 = %2)").arg(expr(*f.column), expr(*f.literal));
        out += QStringLiteral(" WHERE ") + filters.join(QStringLiteral(" AND "));
    } else if (c.where) {
        out += QStringLiteral(" WHERE ") + expr(*c.where);
    }
    if (!c.groupBy.empty()) {
        // Grouping ignores case as well, so Abc and abc fall into one group.
        QStringList groups;
        for (const auto& g : c.groupBy)
            groups << caseInsensitive(*g);
        out += QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", "));
    }
    if (c.having)
        out += QStringLiteral(" HAVING ") + expr(*c.having);
    if (order)
        out += orderBy(*order);
    if (c.top) {
        out += QStringLiteral(" LIMIT ") + expr(*c.top);
        // Within a compound SQLite accepts a LIMIT only after the last term, where it would cut
        // the whole result. A subquery keeps it to this term.
        if (wrapForCompound)
            out = QStringLiteral("SELECT * FROM (%1)").arg(out);
    }
    return out;
}

QString Emitter::fromList(const std::vector<TableRefPtr>& refs)
{
    QStringList parts;
    for (const auto& r : refs)
        parts << tableRef(*r);
    return parts.join(QStringLiteral(", "));
}

QString Emitter::tableRef(const TableRef& ref)
{
    switch (ref.kind) {
    case TableRef::Kind::Table: {
        QString s = quoteIdentifier(ref.table->name);
        if (!ref.alias.isEmpty())
            s += QStringLiteral(" AS ") + quoteIdentifier(ref.alias);
        return s;
    }
    case TableRef::Kind::Derived: {
        // The column aliases of a derived table, as in (SELECT ...) AS d(a, b), are moved inside
        // as AS names, since SQLite takes no column list after a table alias. When there are
        // aliases, there must be one for each output.
        QStringList names;
        for (size_t i = 0; i < ref.derived->outputs.size(); ++i)
            names << (ref.columnAliases.empty() ? ref.derived->outputs[i].name : ref.columnAliases[i]);
        return QStringLiteral("(%1) AS %2").arg(query(*ref.derived, &names), quoteIdentifier(ref.alias));
    }
    case TableRef::Kind::Join: {
        // Joins nest to the left by themselves, so only one on the right needs brackets; without
        // them a JOIN (b JOIN c) would be read as (a JOIN b) JOIN c.
        QString right = tableRef(*ref.right);
        if (ref.right->kind == TableRef::Kind::Join)
            right = QStringLiteral("(%1)").arg(right);
        // Indexed by JoinKind, so the entries must keep the order of its enumerators.
        static const char* const kinds[] = {" INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN ",
                                            " CROSS JOIN "};
        QString s = tableRef(*ref.left) + QLatin1String(kinds[static_cast<int>(ref.join)]) + right;
        if (ref.on)
            s += QStringLiteral(" ON ") + expr(*ref.on);
        return s;
    }
    }
    return {};
}

// The brackets make the collated expression one operand for the text around it. Text with a
// collation of its own comes out unchanged, so an exact comparison stays exact.
QString Emitter::caseInsensitive(const Expr& e)
{
    QString s = expr(e);
    if (isTextType(e.type.type) && e.collation == Collation::None)
        s = QStringLiteral("(%1 COLLATE NOCASE)").arg(s);
    return s;
}

// Text and numbers go through tsql_datetime, so that both sides of a comparison have the same
// form; a DateTime expression already has it.
QString Emitter::dateOf(const Expr& e)
{
    if (e.type.type == SqlType::DateTime || e.type.type == SqlType::Null)
        return expr(e);
    return QStringLiteral("tsql_datetime(%1)").arg(expr(e));
}

// Whole numbers and text go in as they are, as SQLite turns an integer into the same digits. A
// money column becomes tsql_cast_text(..., 'm0', 0, 0), where the two zeros mean no length limit
// and no fixed width, as in convert().
QString Emitter::textOf(const Expr& e)
{
    const SqlType t = e.type.type;
    if (isTextType(t) || t == SqlType::Null || t == SqlType::Int || t == SqlType::Unknown)
        return expr(e);
    return QStringLiteral("tsql_cast_text(%1, '%2', 0, 0)").arg(expr(e), textKind(e.type, 0));
}

// Operators bring their own brackets, so a caller may set the result next to another operator
// without knowing its precedence.
QString Emitter::expr(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Literal:
        if (markLiterals_ && e.literal != LiteralKind::Null)
            return literalMark(e.pos);
        return literalSql(e.literal, e.text);
    case ExprKind::Column:
        if (e.hidden)
            return QStringLiteral("NULL");
        return quoteIdentifier(e.boundSource) + QLatin1Char('.') + quoteIdentifier(e.boundColumn);
    case ExprKind::Unary: {
        const Expr& a = *e.args[0];
        if (e.text == QLatin1String("NOT"))
            return QStringLiteral("(NOT %1)").arg(expr(a));
        if (e.text == QLatin1String("+"))
            return expr(a);
        // The brackets also keep two minus signs apart: -(-5) prints as (-(-5)), while -- would
        // start a comment in SQLite.
        return QStringLiteral("(%1%2)").arg(e.text, expr(a));
    }
    case ExprKind::Binary:
        if (e.text == QLatin1String("OR")) {
            // A merged search replaces the whole OR; an empty string means nothing was merged, and
            // the plain chain is printed.
            const QString merged = containsSearches(e);
            if (!merged.isEmpty())
                return merged;
        }
        if (e.text == QLatin1String("AND") || e.text == QLatin1String("OR"))
            return QStringLiteral("(%1)").arg(chainBody(e));
        // & and | can have the type Bit as well, so the type alone does not show that this is a
        // comparison.
        if (e.type.type == SqlType::Bit && e.text != QLatin1String("&") && e.text != QLatin1String("|"))
            return comparison(e);
        return arithmetic(e);
    case ExprKind::IsNull:
        return QStringLiteral("(%1 IS %2NULL)")
            .arg(expr(*e.args[0]), e.negated ? QStringLiteral("NOT ") : QString());
    case ExprKind::Between: {
        const Expr& v = *e.args[0];
        // left(c, 10) BETWEEN '2024-01-01' AND '2024-01-31' becomes c >= '2024-01-01' AND c <
        // '2024-01-32', which keeps the text 2024-01-31 23:59 inside.
        if (const Expr* c = dayColumnOf(v); c && isDayLiteral(*e.args[1]) && isDayLiteral(*e.args[2])) {
            const QString range = QStringLiteral("(%1 AND %2)")
                                      .arg(dayRange(*c, QStringLiteral(">="), *e.args[1]),
                                           dayRange(*c, QStringLiteral("<="), *e.args[2]));
            return e.negated ? QStringLiteral("(NOT %1)").arg(range) : range;
        }
        // One date among the three is enough to compare all of them as dates. Otherwise only the
        // value carries the COLLATE, since SQLite applies it to the comparison with either bound.
        const bool dates = v.type.type == SqlType::DateTime || e.args[1]->type.type == SqlType::DateTime ||
                           e.args[2]->type.type == SqlType::DateTime;
        const QString value = dates ? dateOf(v) : caseInsensitive(v);
        const QString low = dates ? dateOf(*e.args[1]) : expr(*e.args[1]);
        const QString high = dates ? dateOf(*e.args[2]) : expr(*e.args[2]);
        return QStringLiteral("(%1 %2BETWEEN %3 AND %4)")
            .arg(value, e.negated ? QStringLiteral("NOT ") : QString(), low, high);
    }
    case ExprKind::Like: {
        const Expr& v = *e.args[0];
        const bool exact = v.collation == Collation::Binary || e.args[1]->collation == Collation::Binary;
        QString needle;
        // The forms go from the narrowest to the most general: a substring search, SQLite's own
        // LIKE, then tsql_like. The last takes NULL for a missing escape, and 1 as its final
        // argument when either side asks for an exact match.
        if (containsNeedle(e, &needle)) {
            const QString call = QStringLiteral("tsql_contains(%1, %2)").arg(quoteText(needle), expr(v));
            return e.negated ? QStringLiteral("(NOT %1)").arg(call) : call;
        }
        if (!exact && nativeLike(e)) {
            return QStringLiteral("(%1 %2LIKE %3%4)")
                .arg(expr(v), e.negated ? QStringLiteral("NOT ") : QString(), expr(*e.args[1]),
                     e.args.size() > 2 ? QStringLiteral(" ESCAPE ") + expr(*e.args[2]) : QString());
        }
        const QString call =
            QStringLiteral("tsql_like(%1, %2, %3, %4)")
                .arg(expr(v), expr(*e.args[1]), e.args.size() > 2 ? expr(*e.args[2]) : QStringLiteral("NULL"),
                     exact ? QStringLiteral("1") : QStringLiteral("0"));
        return e.negated ? QStringLiteral("(NOT %1)").arg(call) : call;
    }
    case ExprKind::InList: {
        const Expr& v = *e.args[0];
        const bool dates = v.type.type == SqlType::DateTime;
        QStringList items;
        // args[0] is the value, so the list starts at 1. For a bit column a nonzero number becomes
        // 1, the value the column holds: IN (-1, 0) prints as IN (1, 0).
        for (size_t i = 1; i < e.args.size(); ++i) {
            qint64 n = 0;
            if (isBitColumn(v) && isIntegerLiteral(*e.args[i], &n))
                items << (n != 0 ? QStringLiteral("1") : QStringLiteral("0"));
            else
                items << (dates ? dateOf(*e.args[i]) : expr(*e.args[i]));
        }
        return QStringLiteral("(%1 %2IN (%3))")
            .arg(caseInsensitive(v), e.negated ? QStringLiteral("NOT ") : QString(),
                 items.join(QStringLiteral(", ")));
    }
    case ExprKind::InQuery:
        return QStringLiteral("(%1 %2IN (%3))")
            .arg(caseInsensitive(*e.args[0]), e.negated ? QStringLiteral("NOT ") : QString(),
                 query(*e.query, nullptr));
    case ExprKind::Exists:
        return QStringLiteral("(EXISTS (%1))").arg(query(*e.query, nullptr));
    case ExprKind::Subquery:
        return QStringLiteral("(%1)").arg(query(*e.query, nullptr));
    case ExprKind::CountStar:
        return QStringLiteral("count(*)");
    case ExprKind::Function:
        return function(e);
    case ExprKind::Case: {
        QString s = QStringLiteral("(CASE");
        size_t i = 0;
        // WHEN numbers against a bit column are brought to 0 or 1 as in IN, so WHEN -1 still meets
        // a stored 1.
        const bool bitBase = e.hasBase && isBitColumn(*e.args[0]);
        if (e.hasBase)
            s += QLatin1Char(' ') + caseInsensitive(*e.args[i++]);
        // The arguments are the base, if there is one, then pairs of WHEN and THEN, then the ELSE.
        // With a base, two pairs and an ELSE there are 6: i starts at 1, pairsEnd is 5, and the
        // loop runs for 1 and 3.
        const size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        // If the CASE as a whole is a date, a branch written as text must come out in the date
        // form too.
        auto branch = [&](const Expr& b) {
            if (e.type.type == SqlType::DateTime)
                return dateOf(b);
            return expr(b);
        };
        for (; i < pairsEnd; i += 2) {
            qint64 n = 0;
            QString when = bitBase && isIntegerLiteral(*e.args[i], &n)
                               ? (n ? QStringLiteral("1") : QStringLiteral("0"))
                               : expr(*e.args[i]);
            s += QStringLiteral(" WHEN %1 THEN %2").arg(when, branch(*e.args[i + 1]));
        }
        if (e.hasElse)
            s += QStringLiteral(" ELSE ") + branch(*e.args.back());
        return s + QStringLiteral(" END)");
    }
    case ExprKind::Cast:
        return cast(e);
    case ExprKind::Identity:
        return QStringLiteral("last_insert_rowid()");
    }
    return {};
}

QString Emitter::comparison(const Expr& e)
{
    const Expr& a = *e.args[0];
    const Expr& b = *e.args[1];
    const QString& op = e.text;

    // Boolean columns hold 0/1 while clients compare them with -1 or 1.
    if (op == QLatin1String("=") || op == QLatin1String("<>")) {
        qint64 n = 0;
        const Expr* column = nullptr;
        if (isBitColumn(a) && isIntegerLiteral(b, &n))
            column = &a;
        else if (isBitColumn(b) && isIntegerLiteral(a, &n))
            column = &b;
        // flag = -1 prints as (flag <> 0) and flag <> 1 as (flag = 0). A zero needs no change and
        // goes on to the plain comparison.
        if (column && n != 0)
            return QStringLiteral("(%1 %2 0)")
                .arg(expr(*column), op == QLatin1String("=") ? QStringLiteral("<>") : QStringLiteral("="));
    }
    if (a.type.type == SqlType::DateTime || b.type.type == SqlType::DateTime)
        return QStringLiteral("(%1 %2 %3)").arg(dateOf(a), op, dateOf(b));

    // <> is not among them, as the texts outside a day do not form one range; it goes on to the
    // plain comparison.
    static const QStringList ranges = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                       QStringLiteral(">"), QStringLiteral(">=")};
    if (ranges.contains(op)) {
        if (const Expr* c = dayColumnOf(a); c && isDayLiteral(b))
            return dayRange(*c, op, b);
        if (const Expr* c = dayColumnOf(b); c && isDayLiteral(a)) {
            // 'D' < left(c, 10) is left(c, 10) > 'D'.
            QString flipped = op;
            // Only the direction turns and a following = stays, so <= becomes >=. A lone = is left
            // as it is.
            if (op.startsWith(u'<'))
                flipped[0] = u'>';
            else if (op.startsWith(u'>'))
                flipped[0] = u'<';
            return dayRange(*c, flipped, a);
        }
    }

    QString left = expr(a);
    const bool textual = isTextType(a.type.type) || isTextType(b.type.type);
    // An explicit COLLATE on the left operand decides for the whole comparison in SQLite, so one
    // is enough. If either side has a collation of its own, none is added.
    if (textual && a.collation == Collation::None && b.collation == Collation::None)
        left = QStringLiteral("%1 COLLATE NOCASE").arg(left);
    return QStringLiteral("(%1 %2 %3)").arg(left, op, expr(b));
}

// An OR of "contains" searches for one text in several columns, side by side, as one call
// that reads each row once: empty when the OR has no such neighbours. The call gives what the
// OR of the LIKEs gives, NULL included; other operands keep their places.
QString Emitter::containsSearches(const Expr& e)
{
    std::vector<const Expr*> operands;
    orOperands(e, operands);
    QStringList parts;
    bool merged = false;
    // For a LIKE '%x%' OR b LIKE '%x%' OR c = 1 the first two become tsql_contains('x', a, b) and
    // the third follows as a part of its own. The inner loop leaves i at the first operand that
    // does not fit, so the outer loop looks at that one again.
    for (size_t i = 0; i < operands.size();) {
        QString needle;
        if (operands[i]->negated || !containsNeedle(*operands[i], &needle)) {
            parts << expr(*operands[i++]);
            continue;
        }
        QStringList columns{expr(*operands[i]->args[0])};
        QString next;
        // The needle is compared last, because next holds this operand's text only once
        // containsNeedle() has succeeded. The comparison is exact, so searches for ab and AB stay
        // two calls.
        for (++i; i < operands.size() && !operands[i]->negated && containsNeedle(*operands[i], &next) &&
                  next == needle;
             ++i)
            columns << expr(*operands[i]->args[0]);
        merged = merged || columns.size() > 1;
        parts << QStringLiteral("tsql_contains(") + quoteText(needle) + QStringLiteral(", ") +
                     columns.join(QStringLiteral(", ")) + u')';
    }
    return merged ? u'(' + parts.join(QStringLiteral(" OR ")) + u')' : QString();
}

// left(c, 10) against a day as a range of c itself, which an index of c serves. For every text,
// its first ten characters are >= D exactly when the text is >= D, and <= D exactly when the
// text is below D's successor; compared without regard to case, as the original is.
QString Emitter::dayRange(const Expr& column, const QString& op, const Expr& day)
{
    const QString c = expr(column) + QStringLiteral(" COLLATE NOCASE");
    const QString from = QStringLiteral("(%1 >= %2)").arg(c, expr(day));
    // The day itself prints through expr() and may be a mark, but its successor is a new value and
    // is printed in full, so the text holds for this day only.
    const QString until = QStringLiteral("(%1 < %2)").arg(c, dayAfter(day.text));
    if (op == QLatin1String(">="))
        return from;
    // left(c, 10) > '2024-01-09' becomes c >= '2024-01-0:'. The text 2024-01-09 23:59 lies below
    // that bound and stays out, while 2024-01-10 lies above it.
    if (op == QLatin1String(">"))
        return QStringLiteral("(%1 >= %2)").arg(c, dayAfter(day.text));
    if (op == QLatin1String("<"))
        return QStringLiteral("(%1 < %2)").arg(c, expr(day));
    if (op == QLatin1String("<="))
        return until;
    // Callers pass only the five operators that have a range, so = is what remains.
    Q_ASSERT(op == QLatin1String("="));
    return QStringLiteral("(%1 AND %2)").arg(from, until);
}

namespace {

// Operators of one group chain left to right alike in T-SQL and SQLite.
enum class Chain
{
    None,
    Add,
    Multiply,
    Concat,
    And,
    Or
};

// A + for dates or of the Runtime kind is printed as a function call and so belongs to no chain. A
// minus joins the chain of additions unless it works on a date.
Chain chainOf(const Expr& e)
{
    if (e.kind != ExprKind::Binary)
        return Chain::None;
    const QString& op = e.text;
    if (op == QLatin1String("AND"))
        return Chain::And;
    if (op == QLatin1String("OR"))
        return Chain::Or;
    if (op == QLatin1String("+") && e.plus == PlusKind::Concat)
        return Chain::Concat;
    if ((op == QLatin1String("+") && e.plus == PlusKind::Add) ||
        (op == QLatin1String("-") && e.plus != PlusKind::DatePlus))
        return Chain::Add;
    if (op == QLatin1String("*") || op == QLatin1String("/") || op == QLatin1String("%"))
        return Chain::Multiply;
    return Chain::None;
}

// For an operator this has to agree with the rounding in arithmetic(), so the two must change
// together. A decimal quotient is not rounded there, nor is a decimal of scale 0.
bool rounded(const Expr& e)
{
    return e.type.type == SqlType::Money ||
           (e.type.type == SqlType::Decimal && e.text != QLatin1String("/") && e.type.scale > 0);
}

} // namespace

// A left operand of the same group is printed without its own brackets: SQLite's parser
// takes only about ninety nested ones. Sums of money round once at the end, which is exact
// as the terms have four places; products of money keep their own rounding.
QString Emitter::chainLeft(const Expr& parent)
{
    const Expr& a = *parent.args[0];
    const Chain chain = chainOf(parent);
    bool flat = chain != Chain::None && chainOf(a) == chain;
    // For money, a + b + c prints as round((a + b + c), 4), with one rounding for the sum. The
    // product a * b * c keeps the inner one: round((round((a * b), 4) * c), 4).
    if (flat && (chain == Chain::Add || chain == Chain::Multiply) && rounded(a))
        flat = chain == Chain::Add && a.type.type == parent.type.type;
    if (flat)
        return chainBody(a);
    return chain == Chain::Concat ? textOf(a) : expr(a);
}

// Prints without outer brackets, which the caller adds once for the whole chain. It and
// chainLeft() call each other down the left side; the right operand goes through expr() or
// textOf() and keeps its brackets, so a - (b - c) does not turn into a - b - c.
QString Emitter::chainBody(const Expr& e)
{
    const Expr& b = *e.args[1];
    const Chain chain = chainOf(e);
    if (chain == Chain::Concat)
        return QStringLiteral("%1 || %2").arg(chainLeft(e), textOf(b));
    return QStringLiteral("%1 %2 %3").arg(chainLeft(e), e.text, expr(b));
}

QString Emitter::arithmetic(const Expr& e)
{
    const Expr& a = *e.args[0];
    const Expr& b = *e.args[1];
    const QString& op = e.text;
    if (op == QLatin1String("+")) {
        switch (e.plus) {
        case PlusKind::Concat:
            return QStringLiteral("(%1)").arg(chainBody(e));
        case PlusKind::DatePlus:
            // tsql_dateplus takes the date first, so 1 + d is printed with d in front.
            if (a.type.type == SqlType::DateTime)
                return QStringLiteral("tsql_dateplus(%1, %2)").arg(expr(a), expr(b));
            return QStringLiteral("tsql_dateplus(%1, %2)").arg(expr(b), expr(a));
        case PlusKind::Runtime:
            return QStringLiteral("tsql_plus(%1, %2)").arg(expr(a), expr(b));
        case PlusKind::Add:
        case PlusKind::Unresolved:
            break;
        }
    }
    // A date minus a number is the date plus its negative: d - 1 becomes tsql_dateplus(d, (-1)).
    if (op == QLatin1String("-") && e.plus == PlusKind::DatePlus)
        return QStringLiteral("tsql_dateplus(%1, (-%2))").arg(expr(a), expr(b));
    if (op == QLatin1String("&") || op == QLatin1String("|"))
        return QStringLiteral("(%1 %2 %3)").arg(expr(a), op, expr(b));

    // SQLite computes fractions in binary floating point, where 0.1 + 0.2 is not quite 0.3. Money
    // is therefore brought back to four places and a decimal to the scale of its type, while a
    // decimal quotient keeps its digits.
    const QString sql = QStringLiteral("(%1)").arg(chainBody(e));
    if (e.type.type == SqlType::Money)
        return roundTo(sql, 4);
    if (e.type.type == SqlType::Decimal && op != QLatin1String("/"))
        return roundTo(sql, e.type.scale);
    return sql;
}

QString Emitter::function(const Expr& e)
{
    const QString& f = e.text;
    QStringList args;
    auto arg = [&](size_t i) { return expr(*e.args[i]); };
    // One argument that compares exactly makes charindex and replace do so too; the other
    // functions do not use this flag.
    const bool exact = std::any_of(e.args.begin(), e.args.end(),
                                   [](const ExprPtr& a) { return a->collation == Collation::Binary; });

    // The COLLATE goes inside the call, so that count(DISTINCT name) takes Abc and abc for one
    // value.
    if (f == QLatin1String("count") || f == QLatin1String("count_big")) {
        return QStringLiteral("count(%1%2)")
            .arg(e.distinct ? QStringLiteral("DISTINCT ") : QString(), caseInsensitive(*e.args[0]));
    }
    if (f == QLatin1String("sum") || f == QLatin1String("avg")) {
        const QString inner =
            QStringLiteral("%1(%2%3)").arg(f, e.distinct ? QStringLiteral("DISTINCT ") : QString(), arg(0));
        // The rounding stands outside the aggregate and so happens once, not for each row.
        // SQLite's avg gives 1.5 for the whole numbers 1 and 2, which the CAST cuts to 1.
        switch (e.type.type) {
        case SqlType::Money:
            return roundTo(inner, 4);
        case SqlType::Decimal:
            return roundTo(inner, e.type.scale);
        case SqlType::Int:
            // T-SQL averages whole numbers in whole numbers.
            return f == QLatin1String("avg") ? QStringLiteral("CAST(%1 AS INTEGER)").arg(inner) : inner;
        default:
            return inner;
        }
    }
    // Only one argument is printed, because min() and max() with several are scalar functions in
    // SQLite and would no longer aggregate.
    if (f == QLatin1String("min") || f == QLatin1String("max"))
        return QStringLiteral("%1(%2)").arg(f, caseInsensitive(*e.args[0]));
    if (f == QLatin1String("isnull"))
        return QStringLiteral("ifnull(%1, %2)").arg(arg(0), arg(1));
    if (f == QLatin1String("coalesce") || f == QLatin1String("nullif")) {
        for (size_t i = 0; i < e.args.size(); ++i)
            args << arg(i);
        return QStringLiteral("%1(%2)").arg(f, args.join(QStringLiteral(", ")));
    }
    if (f == QLatin1String("left") || f == QLatin1String("right"))
        return QStringLiteral("tsql_%1(%2, %3)").arg(f, textOf(*e.args[0]), arg(1));
    if (f == QLatin1String("len"))
        return QStringLiteral("tsql_len(%1)").arg(textOf(*e.args[0]));
    if (f == QLatin1String("substring"))
        return QStringLiteral("tsql_substring(%1, %2, %3)").arg(textOf(*e.args[0]), arg(1), arg(2));
    // An argument that was left out gets T-SQL's default: here the start position 1, and further
    // down a length of 10 without decimals for str.
    if (f == QLatin1String("charindex"))
        return QStringLiteral("tsql_charindex(%1, %2, %3, %4)")
            .arg(textOf(*e.args[0]), textOf(*e.args[1]), e.args.size() > 2 ? arg(2) : QStringLiteral("1"),
                 exact ? QStringLiteral("1") : QStringLiteral("0"));
    if (f == QLatin1String("ltrim") || f == QLatin1String("rtrim"))
        return QStringLiteral("%1(%2)").arg(f, textOf(*e.args[0]));
    // SQLite's own upper() and lower() change ASCII letters only.
    if (f == QLatin1String("upper") || f == QLatin1String("lower"))
        return QStringLiteral("tsql_%1(%2)").arg(f, textOf(*e.args[0]));
    if (f == QLatin1String("replace"))
        return QStringLiteral("tsql_replace(%1, %2, %3, %4)")
            .arg(textOf(*e.args[0]), textOf(*e.args[1]), textOf(*e.args[2]),
                 exact ? QStringLiteral("1") : QStringLiteral("0"));
    if (f == QLatin1String("str"))
        return QStringLiteral("tsql_str(%1, %2, %3)")
            .arg(arg(0), e.args.size() > 1 ? arg(1) : QStringLiteral("10"),
                 e.args.size() > 2 ? arg(2) : QStringLiteral("0"));
    if (f == QLatin1String("space"))
        return QStringLiteral("tsql_space(%1)").arg(arg(0));
    if (f == QLatin1String("replicate"))
        return QStringLiteral("tsql_replicate(%1, %2)").arg(textOf(*e.args[0]), arg(1));
    if (f == QLatin1String("abs"))
        return QStringLiteral("abs(%1)").arg(arg(0));
    if (f == QLatin1String("round"))
        return QStringLiteral("tsql_round(%1, %2, %3)")
            .arg(arg(0), arg(1), e.args.size() > 2 ? arg(2) : QStringLiteral("0"));
    if (f == QLatin1String("ceiling") || f == QLatin1String("floor"))
        return QStringLiteral("tsql_%1(%2)").arg(f, arg(0));
    if (f == QLatin1String("getdate"))
        return QStringLiteral("tsql_getdate()");
    // The date part is not among the arguments: e.datePart holds it, so args[0] is already the
    // number to add or, in datediff, the first date.
    if (f == QLatin1String("dateadd"))
        return QStringLiteral("tsql_dateadd('%1', %2, %3)").arg(e.datePart, arg(0), arg(1));
    if (f == QLatin1String("datediff"))
        return QStringLiteral("tsql_datediff('%1', %2, %3)").arg(e.datePart, arg(0), arg(1));
    // year, month and day share this call, so e.datePart must be filled for them as well.
    if (f == QLatin1String("datepart") || f == QLatin1String("year") || f == QLatin1String("month") ||
        f == QLatin1String("day"))
        return QStringLiteral("tsql_datepart('%1', %2)").arg(e.datePart, arg(0));
    // e.boundSource holds the table's name here, and without a bound column the call gives NULL.
    // sqlite_sequence has no row for a table before its first insert, and the ifnull turns that
    // missing row into 1.
    if (f == QLatin1String("ident_current")) {
        // T-SQL gives the seed, 1, for a table that never had a row.
        if (!e.column)
            return QStringLiteral("NULL");
        return QStringLiteral(
                   "(SELECT ifnull((SELECT \"seq\" FROM \"sqlite_sequence\" WHERE \"name\" = %1 COLLATE "
                   "NOCASE), 1))")
            .arg(quoteText(e.boundSource));
    }
    // last_insert_rowid() belongs to the connection, so the text finds the key only on the
    // connection that did the insert.
    if (f == QLatin1String("scope_identity"))
        return QStringLiteral("last_insert_rowid()");
    if (f == QLatin1String("newid"))
        return QStringLiteral("tsql_newid()");
    fail(e.pos, QStringLiteral("'%1' is not a recognized built-in function name").arg(f));
}

QString Emitter::cast(const Expr& e)
{
    const Expr& value = *e.args[0];
    int style = 0;
    if (e.hasStyle) {
        qint64 s = 0;
        isIntegerLiteral(*e.args[1], &s);
        style = static_cast<int>(s);
    }
    // SqlType has no fixed-width text, so char and nchar are told apart by the target's name.
    const bool fixed = e.target.name == QLatin1String("char") || e.target.name == QLatin1String("nchar");
    qint64 literal = 0;
    const bool isLiteral = isIntegerLiteral(value, &literal);
    // isWrite is false, which admits conversions that need an explicit cast, such as a date to a
    // whole number.
    return convert(expr(value), value.type, e.type, style, fixed, false, isLiteral, literal, e.pos);
}

// Serves cast() and, with isWrite set, writeValue(). The target type picks the outer case and the
// source type the inner one; a pair without a conversion throws at pos.
QString Emitter::convert(const QString& sql, const TypeInfo& from, const TypeInfo& to, int style,
                         bool fixedChar, bool isWrite, bool literalValue, qint64 literal, int pos)
{
    const SqlType f = from.type;
    // NULL fits every type, so it is settled before the pairs that are refused.
    if (f == SqlType::Null)
        return QStringLiteral("NULL");
    auto implicitNotAllowed = [&]() -> QString {
        // Indexed by SqlType, so a new enumerator needs its name at the same place here.
        static const char* const names[] = {"unknown", "null",  "varchar",  "text",      "int",    "bit",
                                            "money",   "float", "datetime", "varbinary", "numeric"};
        fail(pos, QStringLiteral("Implicit conversion from %1 to %2 is not allowed: use CONVERT")
                      .arg(QLatin1String(names[static_cast<int>(f)]),
                           QLatin1String(names[static_cast<int>(to.type)])));
    };
    switch (to.type) {
    case SqlType::VarChar:
    case SqlType::Text: {
        // Length 0 means no limit, so on a write the column's size does not shorten the text at
        // this step. An explicit cast to varchar(5) passes 5 and goes through tsql_cast_text even
        // when the source is text already.
        const int length = to.type == SqlType::Text || isWrite ? 0 : to.size;
        if (isTextType(f) && length == 0)
            return sql;
        if (f == SqlType::Blob)
            return implicitNotAllowed();
        return QStringLiteral("tsql_cast_text(%1, '%2', %3, %4)")
            .arg(sql, textKind(from, style), QString::number(length),
                 fixedChar ? QStringLiteral("1") : QStringLiteral("0"));
    }
    case SqlType::Int:
        // T-SQL rounds money to a whole number but cuts decimals and floats: 1.7 gives 2 as money
        // and 1 as a decimal. The letter tells tsql_cast_int which kind of source it has. A date
        // is first turned into its number, and only in an explicit cast.
        switch (f) {
        case SqlType::Int:
        case SqlType::Bit:
        case SqlType::Unknown:
            return sql;
        case SqlType::Money:
            return QStringLiteral("tsql_cast_int(%1, 'r')").arg(sql);
        case SqlType::Float:
        case SqlType::Decimal:
            return QStringLiteral("tsql_cast_int(%1, 't')").arg(sql);
        case SqlType::DateTime:
            if (isWrite)
                return implicitNotAllowed();
            return QStringLiteral("tsql_cast_int(tsql_datenum(%1), 'r')").arg(sql);
        case SqlType::VarChar:
        case SqlType::Text:
            return QStringLiteral("tsql_cast_int(%1, 's')").arg(sql);
        default:
            return implicitNotAllowed();
        }
    case SqlType::Bit:
        // A nonzero number counts as 1: a literal -1 is settled here, and other numbers print as
        // (x <> 0), which leaves NULL as NULL.
        if (literalValue)
            return literal != 0 ? QStringLiteral("1") : QStringLiteral("0");
        if (isNumericType(f))
            return f == SqlType::Bit ? sql : QStringLiteral("(%1 <> 0)").arg(sql);
        if (isTextType(f) || f == SqlType::Unknown)
            return QStringLiteral("tsql_cast_bit(%1)").arg(sql);
        return implicitNotAllowed();
    case SqlType::Money:
        switch (f) {
        case SqlType::Int:
        case SqlType::Bit:
        case SqlType::Money:
            return sql;
        case SqlType::Float:
        case SqlType::Decimal:
            if (f == SqlType::Decimal && from.scale <= 4 && literalValue)
                return sql;
            // Money has four places, so 1.23456 becomes 1.2346.
            return roundTo(sql, 4);
        case SqlType::VarChar:
        case SqlType::Text:
        case SqlType::Unknown:
            return QStringLiteral("tsql_cast_money(%1)").arg(sql);
        default:
            return implicitNotAllowed();
        }
    case SqlType::Float:
        switch (f) {
        case SqlType::Int:
        case SqlType::Bit:
            // Without the REAL, SQLite would divide whole numbers as such: cast(5 as float) / 2
            // has to give 2.5, not 2. A write has no arithmetic after it and skips the cast.
            return isWrite ? sql : QStringLiteral("CAST(%1 AS REAL)").arg(sql);
        case SqlType::Money:
        case SqlType::Float:
        case SqlType::Decimal:
            return sql;
        case SqlType::VarChar:
        case SqlType::Text:
        case SqlType::Unknown:
            return QStringLiteral("tsql_cast_float(%1)").arg(sql);
        case SqlType::DateTime:
            if (isWrite)
                return implicitNotAllowed();
            return QStringLiteral("tsql_datenum(%1)").arg(sql);
        default:
            return implicitNotAllowed();
        }
    case SqlType::Decimal:
        switch (f) {
        case SqlType::Int:
        case SqlType::Bit:
            // The same holds for a decimal with places; with scale 0 a whole number is already in
            // its final form.
            return to.scale > 0 ? QStringLiteral("CAST(%1 AS REAL)").arg(sql) : sql;
        case SqlType::Money:
        case SqlType::Float:
        case SqlType::Decimal:
            // roundTo() leaves scale 0 alone, so rounding to whole numbers needs tsql_round.
            if (to.scale == 0)
                return QStringLiteral("tsql_round(%1, 0, 0)").arg(sql);
            return roundTo(sql, to.scale);
        case SqlType::VarChar:
        case SqlType::Text:
        case SqlType::Unknown:
            return QStringLiteral("tsql_cast_decimal(%1, %2)").arg(sql, QString::number(to.scale));
        default:
            return implicitNotAllowed();
        }
    case SqlType::DateTime:
        if (f == SqlType::DateTime)
            return sql;
        if (isTextType(f) || isNumericType(f) || f == SqlType::Unknown)
            return QStringLiteral("tsql_datetime(%1)").arg(sql);
        return implicitNotAllowed();
    case SqlType::Blob:
        if (f == SqlType::Blob || f == SqlType::Unknown)
            return sql;
        return implicitNotAllowed();
    case SqlType::Unknown:
    case SqlType::Null:
        return sql;
    }
    return sql;
}

QString Emitter::writeValue(const Expr& value, const ColumnInfo& column)
{
    // The column serves as the target type, with style 0 and isWrite set, so a date for an int
    // column is refused instead of converted.
    TypeInfo to;
    to.type = column.type;
    to.size = column.size;
    qint64 literal = 0;
    const bool isLiteral = isIntegerLiteral(value, &literal);
    const QString sql = convert(expr(value), value.type, to, 0, false, true, isLiteral, literal, value.pos);
    // Texts and blobs have a bound of their own, so that one statement cannot add gigabytes.
    if (column.type == SqlType::VarChar || column.type == SqlType::Text || column.type == SqlType::Blob)
        return QStringLiteral("tsql_written(") + sql + u')';
    return sql;
}

QString Emitter::insert(const Statement& st)
{
    QString out = QStringLiteral("INSERT INTO ") + quoteIdentifier(st.target->name);
    if (st.defaultValues)
        return out + QStringLiteral(" DEFAULT VALUES");
    QStringList columns;
    for (const ColumnInfo* c : st.targetColumns)
        columns << quoteIdentifier(c->name);
    out += QStringLiteral(" (%1)").arg(columns.join(QStringLiteral(", ")));
    if (st.query) {
        // Each selected value is converted to its column's type on the way in.
        QStringList inner;
        QStringList values;
        // The query's outputs are renamed c1, c2 and so on within a subquery s, and the outer
        // SELECT converts them. For two int columns filled from ints the text reads SELECT
        // "s"."c1", "s"."c2" FROM (...) AS "s".
        for (size_t i = 0; i < st.targetColumns.size(); ++i) {
            const QString alias = QStringLiteral("c%1").arg(i + 1);
            inner << alias;
            // This column expression for "s"."c1" lets writeValue() treat a selected value like
            // one from VALUES. Its type is that of the query's output, from which convert() picks
            // the conversion, and its position is the query's, for error messages.
            Expr ref;
            ref.kind = ExprKind::Column;
            ref.boundSource = QStringLiteral("s");
            ref.boundColumn = alias;
            ref.type = st.query->outputs[i].type;
            ref.pos = st.query->pos;
            values << writeValue(ref, *st.targetColumns[i]);
        }
        return out + QStringLiteral(" SELECT %1 FROM (%2) AS \"s\"")
                         .arg(values.join(QStringLiteral(", ")), query(*st.query, &inner));
    }
    QStringList rows;
    for (const auto& row : st.rows) {
        QStringList values;
        // Value i of a row belongs to target column i, so a row must not be longer than the column
        // list.
        for (size_t i = 0; i < row.size(); ++i)
            values << writeValue(*row[i], *st.targetColumns[i]);
        rows << QStringLiteral("(%1)").arg(values.join(QStringLiteral(", ")));
    }
    return out + QStringLiteral(" VALUES ") + rows.join(QStringLiteral(", "));
}

QString Emitter::update(const Statement& st)
{
    const QString target = quoteIdentifier(st.target->name);
    if (st.from.empty()) {
        QStringList sets;
        for (const Assignment& a : st.assignments)
            sets << QStringLiteral("%1 = %2").arg(quoteIdentifier(a.target->name),
                                                  writeValue(*a.value, *a.target));
        QString out = QStringLiteral("UPDATE %1 SET %2").arg(target, sets.join(QStringLiteral(", ")));
        if (st.where)
            out += QStringLiteral(" WHERE ") + expr(*st.where);
        return out;
    }
    // UPDATE ... FROM: the joined rows are computed first, then applied by rowid, which keeps
    // the T-SQL reading whatever the shape of the join.
    QStringList inner;
    QStringList sets;
    // The rowid is read under the name the target has in the FROM list, which may be an alias.
    inner << QStringLiteral("%1.rowid AS \"rid\"").arg(quoteIdentifier(st.targetExposed));
    // The values are converted inside the subquery, where the joined tables are in reach, and
    // leave it as v1, v2 and so on; the SET only copies them, as in "price" = "u"."v1".
    for (size_t i = 0; i < st.assignments.size(); ++i) {
        const Assignment& a = st.assignments[i];
        const QString alias = QStringLiteral("v%1").arg(i + 1);
        inner << QStringLiteral("%1 AS \"%2\"").arg(writeValue(*a.value, *a.target), alias);
        sets << QStringLiteral("%1 = \"u\".\"%2\"").arg(quoteIdentifier(a.target->name), alias);
    }
    QString from = fromList(st.from);
    // A target that the FROM list does not name is put in front as a further table, so that the
    // rowid and the WHERE can refer to it. Only the WHERE then ties it to the others.
    if (!st.targetInFrom)
        from = target + QStringLiteral(", ") + from;
    QString select = QStringLiteral("SELECT %1 FROM %2").arg(inner.join(QStringLiteral(", ")), from);
    if (st.where)
        select += QStringLiteral(" WHERE ") + expr(*st.where);
    // If the join gives several rows for one rid, SQLite applies one of them, and which one is not
    // defined.
    return QStringLiteral("UPDATE %1 SET %2 FROM (%3) AS \"u\" WHERE %1.rowid = \"u\".\"rid\"")
        .arg(target, sets.join(QStringLiteral(", ")), select);
}

QString Emitter::remove(const Statement& st)
{
    const QString target = quoteIdentifier(st.target->name);
    QString out = QStringLiteral("DELETE FROM ") + target;
    if (st.from.empty()) {
        if (st.where)
            out += QStringLiteral(" WHERE ") + expr(*st.where);
        return out;
    }
    QString from = fromList(st.from);
    if (!st.targetInFrom)
        from = target + QStringLiteral(", ") + from;
    // The join moves into a subquery because SQLite's DELETE takes no joined tables. A row that
    // the join gives several times is still deleted once, since IN only tests membership.
    QString select = QStringLiteral("SELECT %1.rowid FROM %2").arg(quoteIdentifier(st.targetExposed), from);
    if (st.where)
        select += QStringLiteral(" WHERE ") + expr(*st.where);
    return out + QStringLiteral(" WHERE rowid IN (%1)").arg(select);
}

bool likeRunsNatively(const QString& pattern, QChar escape)
{
    // Built at the first call and shared by later ones, as filling the table walks all of Unicode.
    // C++ runs this initialization once even when several threads arrive together.
    static const NativeLikeChars chars;
    const QList<uint> p = pattern.toUcs4();
    // The length counts code points, as toUcs4() has joined the surrogate pairs; 1000 of them take
    // at most 4000 bytes in UTF-8. An empty pattern, or one that does not begin with %, is left to
    // tsql_like.
    if (p.isEmpty() || p.size() > kNativeLikeMaxPattern || p.first() != U'%')
        return false;
    const char32_t esc = escape.isNull() ? 0 : escape.unicode();
    // An escape that is also a wildcard or a bracket would have two meanings, so it is refused, as
    // is one with unsafe case folding.
    if (esc && (esc == U'%' || esc == U'_' || esc == U'[' || !chars.safe(esc)))
        return false;
    for (int i = 0; i < p.size(); ++i) {
        char32_t c = p[i];
        // The character after an escape loses its special meaning, so wildcards and brackets pass
        // here, while an ordinary one still has to pass the folding check below. An escape with
        // nothing after it is refused.
        if (esc && c == esc) {
            if (++i == p.size())
                return false;
            c = p[i];
            if (c == U'%' || c == U'_' || c == U'[' || c == esc)
                continue;
        } else if (c == U'%' || c == U'_') {
            continue;
        } else if (c == U'[') {
            // In T-SQL [ opens a set such as [a-f], which SQLite's LIKE does not know.
            return false;
        }
        // %bob% passes, while %ask% fails at the s, to which the long s folds as well.
        if (!chars.safe(c))
            return false;
    }
    return true;
}

} // namespace zd::tsql
