#include "server/tsql/Parser.h"

#include "server/tsql/TsqlError.h"

#include <QSet>

namespace zd::tsql {

namespace {

// Words T-SQL reserves: never an alias without AS, never a name unless bracketed.
const QSet<QString>& reservedWords()
{
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "ADD",          "ALL",         "ALTER",        "AND",          "ANY",
            "AS",           "ASC",         "BACKUP",       "BEGIN",        "BETWEEN",
            "BREAK",        "BROWSE",      "BULK",         "BY",           "CASCADE",
            "CASE",         "CHECK",       "CHECKPOINT",   "CLOSE",        "CLUSTERED",
            "COALESCE",     "COLLATE",     "COLUMN",       "COMMIT",       "COMPUTE",
            "CONSTRAINT",   "CONTAINS",    "CONTINUE",     "CONVERT",      "CREATE",
            "CROSS",        "CURRENT",     "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
            "CURRENT_USER", "CURSOR",      "DATABASE",     "DBCC",         "DEALLOCATE",
            "DECLARE",      "DEFAULT",     "DELETE",       "DENY",         "DESC",
            "DISTINCT",     "DISTRIBUTED", "DOUBLE",       "DROP",         "ELSE",
            "END",          "ERRLVL",      "ESCAPE",       "EXCEPT",       "EXEC",
            "EXECUTE",      "EXISTS",      "EXIT",         "EXTERNAL",     "FETCH",
            "FILE",         "FILLFACTOR",  "FOR",          "FOREIGN",      "FREETEXT",
            "FROM",         "FULL",        "FUNCTION",     "GOTO",         "GRANT",
            "GROUP",        "HAVING",      "HOLDLOCK",     "IDENTITY",     "IDENTITY_INSERT",
            "IDENTITYCOL",  "IF",          "IN",           "INDEX",        "INNER",
            "INSERT",       "INTERSECT",   "INTO",         "IS",           "JOIN",
            "KEY",          "KILL",        "LEFT",         "LIKE",         "LINENO",
            "MERGE",        "NATIONAL",    "NOCHECK",      "NONCLUSTERED", "NOT",
            "NULL",         "NULLIF",      "OF",           "OFF",          "OFFSETS",
            "ON",           "OPEN",        "OPTION",       "OR",           "ORDER",
            "OUTER",        "OVER",        "PERCENT",      "PIVOT",        "PLAN",
            "PRIMARY",      "PRINT",       "PROC",         "PROCEDURE",    "PUBLIC",
            "RAISERROR",    "READ",        "RECONFIGURE",  "REFERENCES",   "REPLICATION",
            "RESTORE",      "RESTRICT",    "RETURN",       "REVERT",       "REVOKE",
            "RIGHT",        "ROLLBACK",    "ROWCOUNT",     "ROWGUIDCOL",   "RULE",
            "SAVE",         "SCHEMA",      "SELECT",       "SESSION_USER", "SET",
            "SETUSER",      "SHUTDOWN",    "SOME",         "STATISTICS",   "SYSTEM_USER",
            "TABLE",        "TABLESAMPLE", "TEXTSIZE",     "THEN",         "TO",
            "TOP",          "TRAN",        "TRANSACTION",  "TRIGGER",      "TRUNCATE",
            "UNION",        "UNIQUE",      "UNPIVOT",      "UPDATE",       "UPDATETEXT",
            "USE",          "USER",        "VALUES",       "VARYING",      "VIEW",
            "WAITFOR",      "WHEN",        "WHERE",        "WHILE",        "WITH",
            "WRITETEXT"};
        QSet<QString> s;
        for (const char* w : list)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

bool isReserved(const Token& t)
{
    return t.kind == TokenKind::Word && reservedWords().contains(t.text.toUpper());
}

// Words that end a statement's last clause and begin the next statement of a batch.
bool startsStatement(const Token& t)
{
    static const char* const starters[] = {
        "SELECT", "INSERT", "UPDATE",     "DELETE",  "DECLARE",  "SET",  "IF",       "WHILE",
        "BEGIN",  "EXEC",   "EXECUTE",    "CREATE",  "ALTER",    "DROP", "TRUNCATE", "OPEN",
        "FETCH",  "CLOSE",  "DEALLOCATE", "GRANT",   "REVOKE",   "DENY", "USE",      "MERGE",
        "WITH",   "PRINT",  "RETURN",     "COMMIT",  "ROLLBACK", "SAVE", "WAITFOR",  "RAISERROR",
        "THROW",  "BULK",   "BACKUP",     "RESTORE", "DBCC",     "KILL", "SHUTDOWN", "RECONFIGURE",
        "GOTO",   "BREAK",  "CONTINUE",   "ELSE",    "END",      "GO"};
    if (t.kind != TokenKind::Word)
        return false;
    for (const char* s : starters)
        if (t.isWord(s))
            return true;
    return false;
}

// Lock and access hints change nothing on SQLite: a single writer and snapshot reads.
bool isDroppableHint(const Token& t)
{
    static const char* const hints[] = {
        "NOLOCK",   "READUNCOMMITTED", "READCOMMITTED",  "ROWLOCK",  "UPDLOCK",
        "HOLDLOCK", "PAGLOCK",         "TABLOCK",        "TABLOCKX", "XLOCK",
        "READPAST", "SERIALIZABLE",    "REPEATABLEREAD", "NOWAIT",   "READCOMMITTEDLOCK"};
    for (const char* h : hints)
        if (t.isWord(h))
            return true;
    return false;
}

QString canonicalDatePart(const QString& word)
{
    static const struct
    {
        const char* name;
        const char* aliases[4];
    } parts[] = {
        {"year", {"yy", "yyyy", nullptr, nullptr}},
        {"quarter", {"qq", "q", nullptr, nullptr}},
        {"month", {"mm", "m", nullptr, nullptr}},
        {"dayofyear", {"dy", "y", nullptr, nullptr}},
        {"day", {"dd", "d", nullptr, nullptr}},
        {"week", {"wk", "ww", nullptr, nullptr}},
        {"weekday", {"dw", "w", nullptr, nullptr}},
        {"hour", {"hh", nullptr, nullptr, nullptr}},
        {"minute", {"mi", "n", nullptr, nullptr}},
        {"second", {"ss", "s", nullptr, nullptr}},
        {"millisecond", {"ms", nullptr, nullptr, nullptr}},
    };
    const QString w = word.toLower();
    for (const auto& p : parts) {
        if (w == QLatin1String(p.name))
            return w;
        for (const char* a : p.aliases)
            if (a && w == QLatin1String(a))
                return QString::fromLatin1(p.name);
    }
    return {};
}

// Deeper texts are refused: every walk over the tree recurses, and the stack is finite.
constexpr int kMaxDepth = 200;

class Parser
{
public:
    explicit Parser(const QString& text) : text_(text), tokens_(tokenize(text)) {}

    std::vector<StatementPtr> batch()
    {
        std::vector<StatementPtr> out;
        while (true) {
            while (peek().isSymbol(";"))
                next();
            if (peek().kind == TokenKind::End)
                break;
            out.push_back(statement());
            const Token& t = peek();
            if (t.kind != TokenKind::End && !t.isSymbol(";") && !startsStatement(t) && !t.isSymbol("("))
                syntaxError(t);
        }
        return out;
    }

private:
    const QString& text_;
    QList<Token> tokens_;
    int at_ = 0;
    int nesting_ = 0; // recursion of the parser itself
    int deepest_ = 0; // tallest expression or table tree of the query being read

    struct Nest
    {
        Parser* parser;
        Nest(Parser* p, int pos) : parser(p)
        {
            if (++parser->nesting_ > kMaxDepth)
                parser->tooDeep(pos);
        }
        ~Nest() { --parser->nesting_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
    };

    [[noreturn]] void tooDeep(int pos) const
    {
        fail(pos, QStringLiteral("The statement is nested too deeply"));
    }

    void note(int depth, int pos)
    {
        if (depth > kMaxDepth)
            tooDeep(pos);
        deepest_ = std::max(deepest_, depth);
    }

    ExprPtr sealed(ExprPtr e)
    {
        int d = e->query ? e->query->depth : 0;
        for (const auto& a : e->args)
            d = std::max(d, a->depth);
        e->depth = d + 1;
        note(e->depth, e->pos);
        return e;
    }

    TableRefPtr sealed(TableRefPtr r)
    {
        int d = 0;
        if (r->derived)
            d = r->derived->depth;
        if (r->left)
            d = std::max(d, r->left->depth);
        if (r->right)
            d = std::max(d, r->right->depth);
        if (r->on)
            d = std::max(d, r->on->depth);
        r->depth = d + 1;
        note(r->depth, r->pos);
        return r;
    }

    const Token& peek(int ahead = 0) const
    {
        const int k = std::min<int>(at_ + ahead, static_cast<int>(tokens_.size()) - 1);
        return tokens_[k];
    }
    const Token& next()
    {
        const Token& t = tokens_[at_];
        if (at_ < tokens_.size() - 1)
            ++at_;
        return t;
    }
    bool acceptWord(const char* w)
    {
        if (peek().isWord(w)) {
            next();
            return true;
        }
        return false;
    }
    bool acceptSymbol(const char* s)
    {
        if (peek().isSymbol(s)) {
            next();
            return true;
        }
        return false;
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            expected(QString::fromLatin1(w));
    }
    void expectSymbol(const char* s)
    {
        if (!acceptSymbol(s))
            expected(QStringLiteral("'%1'").arg(QLatin1String(s)));
    }

    [[noreturn]] void fail(int pos, const QString& what) const
    {
        throw TsqlError(QStringLiteral("%1 (%2)").arg(what, describePosition(text_, pos)), pos);
    }
    [[noreturn]] void syntaxError(const Token& t) const
    {
        if (t.kind == TokenKind::End)
            fail(t.pos, QStringLiteral("Incomplete statement: the text ends too early"));
        QString shown = t.text;
        if (t.kind == TokenKind::String)
            shown = QStringLiteral("'") + t.text + QStringLiteral("'");
        else if (t.kind == TokenKind::Variable)
            shown = QStringLiteral("@") + t.text;
        fail(t.pos, QStringLiteral("Incorrect syntax near '%1'").arg(shown));
    }
    [[noreturn]] void expected(const QString& what) const
    {
        const Token& t = peek();
        if (t.kind == TokenKind::End)
            fail(t.pos, QStringLiteral("Incomplete statement: %1 expected").arg(what));
        fail(t.pos, QStringLiteral("Incorrect syntax near '%1': %2 expected").arg(t.text, what));
    }
    [[noreturn]] void unsupported(int pos, const QString& what) const
    {
        fail(pos, QStringLiteral("%1 is not supported").arg(what));
    }

    // A name: a plain word that is not reserved, or a quoted name.
    bool isName(const Token& t) const
    {
        return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !isReserved(t));
    }
    QString name(const char* what)
    {
        const Token& t = peek();
        if (t.kind == TokenKind::Variable)
            unsupported(t.pos, QStringLiteral("A variable (@%1)").arg(t.text));
        if (!isName(t))
            expected(QString::fromLatin1(what));
        if (t.kind == TokenKind::Word && t.text.startsWith(QLatin1Char('#')))
            unsupported(t.pos, QStringLiteral("A temporary table (%1)").arg(t.text));
        return next().text;
    }

    void refuseStatement(const Token& t)
    {
        const QString w = t.text.toUpper();
        if (w == QLatin1String("DECLARE")) {
            if (peek(1).kind == TokenKind::Word && peek(2).isWord("CURSOR"))
                unsupported(t.pos, QStringLiteral("A cursor (DECLARE ... CURSOR)"));
            unsupported(t.pos, QStringLiteral("Declaring variables (DECLARE)"));
        }
        if (w == QLatin1String("SET")) {
            if (peek(1).kind == TokenKind::Variable)
                unsupported(t.pos, QStringLiteral("Setting a variable (SET @%1)").arg(peek(1).text));
            unsupported(t.pos, QStringLiteral("A SET option"));
        }
        if (w == QLatin1String("BEGIN") && (peek(1).isWord("TRAN") || peek(1).isWord("TRANSACTION")))
            fail(t.pos,
                 QStringLiteral("Transaction statements (BEGIN TRANSACTION) are not supported: each call "
                                "runs as one transaction"));
        static const char* const flow[] = {"IF",     "WHILE", "BEGIN",    "ELSE",    "END",  "GOTO",
                                           "RETURN", "BREAK", "CONTINUE", "WAITFOR", "THROW"};
        for (const char* f : flow)
            if (t.isWord(f))
                unsupported(t.pos, QStringLiteral("Control of flow (%1)").arg(w));
        if (w == QLatin1String("EXEC") || w == QLatin1String("EXECUTE"))
            unsupported(t.pos, QStringLiteral("Running a procedure (%1)").arg(w));
        if (w == QLatin1String("CREATE") || w == QLatin1String("ALTER") || w == QLatin1String("DROP"))
            unsupported(t.pos, QStringLiteral("Changing the schema (%1)").arg(w));
        if (w == QLatin1String("TRUNCATE"))
            unsupported(t.pos, QStringLiteral("TRUNCATE TABLE"));
        if (w == QLatin1String("OPEN") || w == QLatin1String("FETCH") || w == QLatin1String("CLOSE") ||
            w == QLatin1String("DEALLOCATE"))
            unsupported(t.pos, QStringLiteral("A cursor (%1)").arg(w));
        if (w == QLatin1String("COMMIT") || w == QLatin1String("ROLLBACK") || w == QLatin1String("SAVE"))
            fail(t.pos, QStringLiteral("Transaction statements (%1) are not supported: each call runs as one "
                                       "transaction")
                            .arg(w));
        if (w == QLatin1String("WITH"))
            unsupported(t.pos, QStringLiteral("A common table expression (WITH)"));
        unsupported(t.pos, QStringLiteral("The statement %1").arg(w));
    }

    StatementPtr statement()
    {
        const Token& t = peek();
        auto st = std::make_unique<Statement>();
        st->pos = t.pos;
        if (t.isWord("SELECT") || t.isSymbol("(")) {
            st->kind = Statement::Kind::Select;
            st->query = query();
            return st;
        }
        if (t.isWord("INSERT"))
            return insert();
        if (t.isWord("UPDATE"))
            return update();
        if (t.isWord("DELETE"))
            return remove();
        if (startsStatement(t) || t.kind == TokenKind::Word)
            refuseStatement(t);
        syntaxError(t);
    }

    // A table name, with an optional schema "dbo." in front.
    QString tableName(int* pos)
    {
        *pos = peek().pos;
        QString first = name("a table name");
        if (acceptSymbol(".")) {
            if (peek().isSymbol("."))
                unsupported(*pos, QStringLiteral("A database name in front of a table"));
            QString second = name("a table name");
            if (peek().isSymbol("."))
                unsupported(*pos, QStringLiteral("A database name in front of a table"));
            if (first.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
                fail(*pos, QStringLiteral("Invalid object name '%1.%2'").arg(first, second));
            return second;
        }
        return first;
    }

    void tableHints()
    {
        // WITH (NOLOCK) and the old form (NOLOCK).
        const bool with = peek().isWord("WITH") && peek(1).isSymbol("(");
        const bool bare = peek().isSymbol("(") && isDroppableHint(peek(1));
        if (!with && !bare)
            return;
        if (with)
            next();
        expectSymbol("(");
        do {
            const Token& h = peek();
            if (!isDroppableHint(h))
                unsupported(h.pos, QStringLiteral("The table hint '%1'").arg(h.text));
            next();
        } while (acceptSymbol(","));
        expectSymbol(")");
    }

    void refuseOutput()
    {
        if (peek().isWord("OUTPUT"))
            unsupported(peek().pos, QStringLiteral("The OUTPUT clause"));
    }

    StatementPtr insert()
    {
        auto st = std::make_unique<Statement>();
        st->kind = Statement::Kind::Insert;
        st->pos = next().pos;
        if (peek().isWord("TOP"))
            unsupported(peek().pos, QStringLiteral("TOP in INSERT"));
        acceptWord("INTO");
        st->table = tableName(&st->tablePos);
        tableHints();
        if (peek().isSymbol("(") && !peek(1).isWord("SELECT") && !peek(1).isSymbol("(")) {
            next();
            do {
                st->columnPositions.push_back(peek().pos);
                st->columns.push_back(name("a column name"));
            } while (acceptSymbol(","));
            expectSymbol(")");
        }
        refuseOutput();
        if (acceptWord("DEFAULT")) {
            expectWord("VALUES");
            st->defaultValues = true;
        } else if (acceptWord("VALUES")) {
            do {
                expectSymbol("(");
                std::vector<ExprPtr> row;
                do {
                    if (peek().isWord("DEFAULT"))
                        unsupported(peek().pos, QStringLiteral("DEFAULT in a VALUES list"));
                    row.push_back(expression());
                } while (acceptSymbol(","));
                expectSymbol(")");
                st->rows.push_back(std::move(row));
            } while (acceptSymbol(","));
        } else if (peek().isWord("SELECT") || peek().isSymbol("(")) {
            st->query = query();
        } else if (peek().isWord("EXEC") || peek().isWord("EXECUTE")) {
            unsupported(peek().pos, QStringLiteral("INSERT ... EXEC"));
        } else {
            expected(QStringLiteral("VALUES or SELECT"));
        }
        return st;
    }

    StatementPtr update()
    {
        auto st = std::make_unique<Statement>();
        st->kind = Statement::Kind::Update;
        st->pos = next().pos;
        if (peek().isWord("TOP"))
            unsupported(peek().pos, QStringLiteral("TOP in UPDATE"));
        st->table = tableName(&st->tablePos);
        tableHints();
        expectWord("SET");
        do {
            Assignment a;
            a.pos = peek().pos;
            if (peek().kind == TokenKind::Variable)
                unsupported(a.pos, QStringLiteral("Setting a variable (@%1)").arg(peek().text));
            a.column = name("a column name");
            if (acceptSymbol(".")) {
                a.qualifier = a.column;
                a.column = name("a column name");
            }
            const Token& op = peek();
            static const char* const compound[] = {"+=", "-=", "*=", "/=", "%="};
            QString compoundOp;
            for (const char* c : compound)
                if (op.isSymbol(c))
                    compoundOp = QString(QLatin1Char(c[0]));
            if (compoundOp.isEmpty()) {
                expectSymbol("=");
                a.value = expression();
            } else {
                next();
                // col += v is col = col + v.
                auto lhs = std::make_unique<Expr>();
                lhs->kind = ExprKind::Column;
                lhs->pos = a.pos;
                lhs->text = a.column;
                lhs->qualifier = a.qualifier;
                auto bin = std::make_unique<Expr>();
                bin->kind = ExprKind::Binary;
                bin->pos = op.pos;
                bin->text = compoundOp;
                bin->args.push_back(std::move(lhs));
                bin->args.push_back(expression());
                a.value = std::move(bin);
            }
            st->assignments.push_back(std::move(a));
        } while (acceptSymbol(","));
        refuseOutput();
        changeTail(*st);
        return st;
    }

    StatementPtr remove()
    {
        auto st = std::make_unique<Statement>();
        st->kind = Statement::Kind::Delete;
        st->pos = next().pos;
        if (peek().isWord("TOP"))
            unsupported(peek().pos, QStringLiteral("TOP in DELETE"));
        acceptWord("FROM");
        st->table = tableName(&st->tablePos);
        tableHints();
        refuseOutput();
        changeTail(*st);
        return st;
    }

    // The FROM and WHERE of an UPDATE or DELETE, and no OPTION after them.
    void changeTail(Statement& st)
    {
        if (acceptWord("FROM"))
            st.from = tableRefs();
        if (acceptWord("WHERE")) {
            if (peek().isWord("CURRENT") && peek(1).isWord("OF"))
                unsupported(peek().pos, QStringLiteral("A cursor (WHERE CURRENT OF)"));
            st.where = expression();
        }
        refuseOption();
    }

    void refuseOption()
    {
        if (peek().isWord("OPTION"))
            unsupported(peek().pos, QStringLiteral("The OPTION clause"));
    }

    QueryPtr query()
    {
        Nest nest(this, peek().pos);
        const int outerDeepest = deepest_;
        deepest_ = 0;
        auto q = std::make_unique<Query>();
        q->pos = peek().pos;
        q->terms.push_back(queryTerm());
        while (true) {
            const Token& t = peek();
            if (t.isWord("UNION")) {
                next();
                q->ops.push_back(acceptWord("ALL") ? SetOp::UnionAll : SetOp::Union);
            } else if (t.isWord("EXCEPT")) {
                next();
                q->ops.push_back(SetOp::Except);
            } else if (t.isWord("INTERSECT")) {
                unsupported(t.pos, QStringLiteral("INTERSECT"));
            } else {
                break;
            }
            q->terms.push_back(queryTerm());
        }
        if (peek().isWord("ORDER")) {
            next();
            expectWord("BY");
            do {
                OrderItem item;
                item.expr = expression();
                if (acceptWord("DESC"))
                    item.descending = true;
                else
                    acceptWord("ASC");
                q->orderBy.push_back(std::move(item));
            } while (acceptSymbol(","));
            if (peek().isWord("OFFSET"))
                unsupported(peek().pos, QStringLiteral("OFFSET ... FETCH"));
        }
        if (peek().isWord("FOR"))
            unsupported(peek().pos, QStringLiteral("The FOR clause"));
        refuseOption();
        q->depth = deepest_ + 1;
        note(q->depth, q->pos);
        deepest_ = std::max(outerDeepest, q->depth);
        return q;
    }

    QueryTerm queryTerm()
    {
        QueryTerm term;
        if (peek().isSymbol("(")) {
            next();
            term.nested = query();
            expectSymbol(")");
        } else {
            term.core = selectCore();
        }
        return term;
    }

    std::unique_ptr<SelectCore> selectCore()
    {
        auto core = std::make_unique<SelectCore>();
        core->pos = peek().pos;
        expectWord("SELECT");
        if (acceptWord("DISTINCT"))
            core->distinct = true;
        else
            acceptWord("ALL");
        if (peek().isWord("TOP")) {
            const int pos = next().pos;
            if (acceptSymbol("(")) {
                core->top = expression();
                expectSymbol(")");
            } else {
                const Token& n = peek();
                if (n.kind != TokenKind::Integer)
                    expected(QStringLiteral("a number after TOP"));
                core->top = primary();
            }
            if (peek().isWord("PERCENT"))
                unsupported(pos, QStringLiteral("TOP ... PERCENT"));
            if (peek().isWord("WITH") && peek(1).isWord("TIES"))
                unsupported(pos, QStringLiteral("TOP ... WITH TIES"));
        }
        do {
            core->items.push_back(selectItem());
        } while (acceptSymbol(","));
        if (peek().isWord("INTO"))
            unsupported(peek().pos, QStringLiteral("SELECT ... INTO"));
        if (acceptWord("FROM"))
            core->from = tableRefs();
        if (acceptWord("WHERE"))
            core->where = expression();
        if (peek().isWord("GROUP")) {
            next();
            expectWord("BY");
            if (peek().isWord("ALL"))
                unsupported(peek().pos, QStringLiteral("GROUP BY ALL"));
            do {
                core->groupBy.push_back(expression());
            } while (acceptSymbol(","));
            if (peek().isWord("WITH"))
                unsupported(peek().pos, QStringLiteral("GROUP BY ... WITH ROLLUP/CUBE"));
        }
        if (acceptWord("HAVING"))
            core->having = expression();
        if (peek().isWord("COMPUTE"))
            unsupported(peek().pos, QStringLiteral("COMPUTE"));
        return core;
    }

    SelectItem selectItem()
    {
        SelectItem item;
        item.pos = peek().pos;
        if (peek().isSymbol("*")) {
            next();
            item.star = true;
            return item;
        }
        if (isName(peek()) && peek(1).isSymbol(".") && peek(2).isSymbol("*")) {
            item.star = true;
            item.starQualifier = next().text;
            next();
            next();
            return item;
        }
        // T-SQL's "alias = expression" form.
        if ((isName(peek()) || peek().kind == TokenKind::String) && peek(1).isSymbol("=")) {
            item.alias = next().text;
            item.hasAlias = true;
            next();
            item.expr = expression();
            return item;
        }
        if (peek().kind == TokenKind::Variable && peek(1).isSymbol("="))
            unsupported(peek().pos, QStringLiteral("Assigning a variable in SELECT (@%1)").arg(peek().text));
        item.expr = expression();
        if (acceptWord("AS")) {
            const Token& a = peek();
            if (a.kind == TokenKind::String || isName(a)) {
                item.alias = next().text;
                item.hasAlias = true;
            } else {
                expected(QStringLiteral("an alias"));
            }
        } else if (isName(peek()) || peek().kind == TokenKind::String) {
            item.alias = next().text;
            item.hasAlias = true;
        }
        return item;
    }

    std::vector<TableRefPtr> tableRefs()
    {
        std::vector<TableRefPtr> refs;
        do {
            refs.push_back(joinedTable());
        } while (acceptSymbol(","));
        return refs;
    }

    TableRefPtr joinedTable()
    {
        Nest nest(this, peek().pos);
        TableRefPtr left = tablePrimary();
        while (true) {
            const Token& t = peek();
            JoinKind kind;
            const int pos = t.pos;
            if (t.isWord("JOIN")) {
                next();
                kind = JoinKind::Inner;
            } else if (t.isWord("INNER")) {
                next();
                refuseJoinHint();
                expectWord("JOIN");
                kind = JoinKind::Inner;
            } else if (t.isWord("LEFT") || t.isWord("RIGHT") || t.isWord("FULL")) {
                next();
                kind = t.isWord("LEFT")    ? JoinKind::Left
                       : t.isWord("RIGHT") ? JoinKind::Right
                                           : JoinKind::Full;
                acceptWord("OUTER");
                refuseJoinHint();
                expectWord("JOIN");
            } else if (t.isWord("CROSS")) {
                next();
                if (peek().isWord("APPLY"))
                    unsupported(pos, QStringLiteral("CROSS APPLY"));
                expectWord("JOIN");
                kind = JoinKind::Cross;
            } else if (t.isWord("OUTER") && peek(1).isWord("APPLY")) {
                unsupported(pos, QStringLiteral("OUTER APPLY"));
            } else {
                break;
            }
            auto join = std::make_unique<TableRef>();
            join->kind = TableRef::Kind::Join;
            join->pos = pos;
            join->join = kind;
            join->left = std::move(left);
            join->right = tablePrimary();
            if (kind != JoinKind::Cross) {
                expectWord("ON");
                join->on = expression();
            }
            left = sealed(std::move(join));
        }
        return left;
    }

    void refuseJoinHint()
    {
        static const char* const hints[] = {"HASH", "LOOP", "MERGE", "REMOTE"};
        for (const char* h : hints)
            if (peek().isWord(h))
                unsupported(peek().pos, QStringLiteral("The join hint %1").arg(peek().text.toUpper()));
    }

    void tableAlias(TableRef* ref)
    {
        if (acceptWord("AS")) {
            ref->alias = name("an alias");
        } else if (isName(peek())) {
            ref->alias = next().text;
        }
    }

    TableRefPtr tablePrimary()
    {
        auto ref = std::make_unique<TableRef>();
        ref->pos = peek().pos;
        if (peek().isSymbol("(")) {
            if (peek(1).isWord("SELECT") || peek(1).isSymbol("(")) {
                next();
                ref->kind = TableRef::Kind::Derived;
                ref->derived = query();
                expectSymbol(")");
                tableAlias(ref.get());
                if (ref->alias.isEmpty())
                    fail(ref->pos, QStringLiteral("A derived table needs an alias"));
                if (acceptSymbol("(")) {
                    do {
                        ref->columnAliases.push_back(name("a column name"));
                    } while (acceptSymbol(","));
                    expectSymbol(")");
                }
                return sealed(std::move(ref));
            }
            next();
            TableRefPtr inner = joinedTable();
            expectSymbol(")");
            return inner;
        }
        if (peek().isWord("OPENROWSET") || peek().isWord("OPENQUERY") || peek().isWord("OPENXML") ||
            peek().isWord("OPENDATASOURCE"))
            unsupported(peek().pos, QStringLiteral("%1").arg(peek().text.toUpper()));
        ref->kind = TableRef::Kind::Table;
        int pos = 0;
        ref->name = tableName(&pos);
        if (peek().isSymbol("(") && !isDroppableHint(peek(1)))
            unsupported(pos, QStringLiteral("A table-valued function (%1)").arg(ref->name));
        tableHints();
        tableAlias(ref.get());
        tableHints();
        if (peek().isWord("TABLESAMPLE"))
            unsupported(peek().pos, QStringLiteral("TABLESAMPLE"));
        return ref;
    }

    ExprPtr makeExpr(ExprKind kind, int pos, const QString& text = {})
    {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->pos = pos;
        e->text = text;
        return e;
    }

    ExprPtr binary(const QString& op, int pos, ExprPtr l, ExprPtr r)
    {
        auto e = makeExpr(ExprKind::Binary, pos, op);
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        return sealed(std::move(e));
    }

public:
    ExprPtr expression()
    {
        Nest nest(this, peek().pos);
        return orExpr();
    }

private:
    ExprPtr orExpr()
    {
        ExprPtr e = andExpr();
        while (peek().isWord("OR")) {
            const int pos = next().pos;
            e = binary(QStringLiteral("OR"), pos, std::move(e), andExpr());
        }
        return e;
    }

    ExprPtr andExpr()
    {
        ExprPtr e = notExpr();
        while (peek().isWord("AND")) {
            const int pos = next().pos;
            e = binary(QStringLiteral("AND"), pos, std::move(e), notExpr());
        }
        return e;
    }

    ExprPtr notExpr()
    {
        if (peek().isWord("NOT")) {
            Nest nest(this, peek().pos);
            const int pos = next().pos;
            auto e = makeExpr(ExprKind::Unary, pos, QStringLiteral("NOT"));
            e->args.push_back(notExpr());
            return sealed(std::move(e));
        }
        return predicate();
    }

    ExprPtr predicate()
    {
        if (peek().isWord("EXISTS")) {
            const int pos = next().pos;
            expectSymbol("(");
            auto e = makeExpr(ExprKind::Exists, pos);
            e->query = query();
            expectSymbol(")");
            return sealed(std::move(e));
        }
        ExprPtr left = additive();
        const Token& t = peek();
        static const char* const comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
        for (const char* c : comparisons) {
            if (t.isSymbol(c)) {
                const int pos = next().pos;
                if (peek().isWord("ANY") || peek().isWord("SOME") || peek().isWord("ALL"))
                    unsupported(peek().pos,
                                QStringLiteral("A comparison with %1 (...)").arg(peek().text.toUpper()));
                QString op = QString::fromLatin1(c);
                if (op == QLatin1String("!="))
                    op = QStringLiteral("<>");
                else if (op == QLatin1String("!<"))
                    op = QStringLiteral(">=");
                else if (op == QLatin1String("!>"))
                    op = QStringLiteral("<=");
                return binary(op, pos, std::move(left), additive());
            }
        }
        if (t.isWord("IS")) {
            const int pos = next().pos;
            auto e = makeExpr(ExprKind::IsNull, pos);
            e->negated = acceptWord("NOT");
            expectWord("NULL");
            e->args.push_back(std::move(left));
            return sealed(std::move(e));
        }
        bool negated = false;
        int notPos = t.pos;
        if (t.isWord("NOT") &&
            (peek(1).isWord("BETWEEN") || peek(1).isWord("IN") || peek(1).isWord("LIKE"))) {
            next();
            negated = true;
        }
        const Token& k = peek();
        if (k.isWord("BETWEEN")) {
            auto e = makeExpr(ExprKind::Between, negated ? notPos : next().pos);
            if (negated)
                next();
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            expectWord("AND");
            e->args.push_back(additive());
            return sealed(std::move(e));
        }
        if (k.isWord("LIKE")) {
            auto e = makeExpr(ExprKind::Like, negated ? notPos : next().pos);
            if (negated)
                next();
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            if (acceptWord("ESCAPE"))
                e->args.push_back(additive());
            return sealed(std::move(e));
        }
        if (k.isWord("IN")) {
            const int pos = negated ? notPos : k.pos;
            next();
            expectSymbol("(");
            if (peek().isWord("SELECT") || (peek().isSymbol("(") && peek(1).isWord("SELECT"))) {
                auto e = makeExpr(ExprKind::InQuery, pos);
                e->negated = negated;
                e->args.push_back(std::move(left));
                e->query = query();
                expectSymbol(")");
                return sealed(std::move(e));
            }
            auto e = makeExpr(ExprKind::InList, pos);
            e->negated = negated;
            e->args.push_back(std::move(left));
            do {
                e->args.push_back(expression());
            } while (acceptSymbol(","));
            expectSymbol(")");
            return sealed(std::move(e));
        }
        return left;
    }

    ExprPtr additive()
    {
        ExprPtr e = multiplicative();
        while (true) {
            const Token& t = peek();
            if (t.isSymbol("+") || t.isSymbol("-") || t.isSymbol("&") || t.isSymbol("|") || t.isSymbol("^")) {
                const int pos = next().pos;
                if (t.text == QLatin1String("^"))
                    unsupported(pos, QStringLiteral("The operator ^"));
                e = binary(t.text, pos, std::move(e), multiplicative());
            } else {
                return e;
            }
        }
    }

    ExprPtr multiplicative()
    {
        ExprPtr e = unary();
        while (true) {
            const Token& t = peek();
            if (t.isSymbol("*") || t.isSymbol("/") || t.isSymbol("%")) {
                const int pos = next().pos;
                e = binary(t.text, pos, std::move(e), unary());
            } else {
                return e;
            }
        }
    }

    ExprPtr unary()
    {
        const Token& t = peek();
        if (t.isSymbol("-") || t.isSymbol("+") || t.isSymbol("~")) {
            Nest nest(this, t.pos);
            const int pos = next().pos;
            auto e = makeExpr(ExprKind::Unary, pos, t.text);
            e->args.push_back(unary());
            return sealed(std::move(e));
        }
        ExprPtr e = primary();
        if (peek().isWord("COLLATE"))
            unsupported(peek().pos, QStringLiteral("COLLATE"));
        return e;
    }

    ExprPtr literal(LiteralKind kind, const Token& t)
    {
        auto e = makeExpr(ExprKind::Literal, t.pos, t.text);
        e->literal = kind;
        return e;
    }

    ExprPtr primary()
    {
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::String:
            next();
            return literal(LiteralKind::String, t);
        case TokenKind::Integer:
            next();
            return literal(LiteralKind::Integer, t);
        case TokenKind::Decimal:
            next();
            return literal(LiteralKind::Decimal, t);
        case TokenKind::Float:
            next();
            return literal(LiteralKind::Float, t);
        case TokenKind::Binary:
            next();
            return literal(LiteralKind::Binary, t);
        case TokenKind::Variable:
            unsupported(t.pos, QStringLiteral("A variable (@%1)").arg(t.text));
        case TokenKind::SystemVariable:
            if (t.text.compare(QLatin1String("identity"), Qt::CaseInsensitive) == 0) {
                next();
                return makeExpr(ExprKind::Identity, t.pos);
            }
            unsupported(t.pos, QStringLiteral("The system variable @@%1").arg(t.text));
        case TokenKind::Symbol:
            if (t.isSymbol("(")) {
                next();
                if (peek().isWord("SELECT") || (peek().isSymbol("(") && startsQuery(1))) {
                    auto e = makeExpr(ExprKind::Subquery, t.pos);
                    e->query = query();
                    expectSymbol(")");
                    return sealed(std::move(e));
                }
                ExprPtr inner = expression();
                expectSymbol(")");
                return inner;
            }
            syntaxError(t);
        case TokenKind::QuotedName:
        case TokenKind::Word:
            break;
        case TokenKind::End:
            syntaxError(t);
        }

        if (t.isWord("NULL")) {
            next();
            return literal(LiteralKind::Null, t);
        }
        if (t.isWord("CASE"))
            return caseExpr();
        if (t.isWord("CAST") && peek(1).isSymbol("("))
            return castExpr();
        if (t.isWord("CONVERT") && peek(1).isSymbol("("))
            return convertExpr();
        if (t.isWord("CURRENT_TIMESTAMP")) {
            next();
            return makeExpr(ExprKind::Function, t.pos, QStringLiteral("getdate"));
        }
        if (t.kind == TokenKind::Word && peek(1).isSymbol("(") &&
            (!isReserved(t) || t.isWord("LEFT") || t.isWord("RIGHT") || t.isWord("COALESCE") ||
             t.isWord("NULLIF")))
            return functionCall();
        if (t.kind == TokenKind::Word && t.text.startsWith(QLatin1Char('#')))
            unsupported(t.pos, QStringLiteral("A temporary table (%1)").arg(t.text));
        if (!isName(t))
            syntaxError(t);

        // column, table.column, dbo.table.column
        QStringList parts;
        parts << next().text;
        while (peek().isSymbol(".")) {
            next();
            if (peek().isSymbol("*"))
                fail(peek().pos, QStringLiteral("'*' is only allowed in the select list"));
            parts << name("a column name");
            if (peek().isSymbol("("))
                unsupported(t.pos,
                            QStringLiteral("A user-defined function (%1)").arg(parts.join(QLatin1Char('.'))));
        }
        if (parts.size() > 3 ||
            (parts.size() == 3 && parts[0].compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0))
            fail(t.pos, QStringLiteral("The multi-part identifier '%1' could not be bound")
                            .arg(parts.join(QLatin1Char('.'))));
        auto e = makeExpr(ExprKind::Column, t.pos, parts.last());
        if (parts.size() >= 2)
            e->qualifier = parts[parts.size() - 2];
        return e;
    }

    bool startsQuery(int ahead) const
    {
        int k = ahead;
        while (peek(k).isSymbol("("))
            ++k;
        return peek(k).isWord("SELECT");
    }

    ExprPtr caseExpr()
    {
        auto e = makeExpr(ExprKind::Case, next().pos);
        if (!peek().isWord("WHEN")) {
            e->hasBase = true;
            e->args.push_back(expression());
        }
        if (!peek().isWord("WHEN"))
            expected(QStringLiteral("WHEN"));
        while (acceptWord("WHEN")) {
            e->args.push_back(expression());
            expectWord("THEN");
            e->args.push_back(expression());
        }
        if (acceptWord("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expression());
        }
        expectWord("END");
        return sealed(std::move(e));
    }

    TypeSpec typeSpec()
    {
        TypeSpec spec;
        spec.pos = peek().pos;
        const Token& t = peek();
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName)
            expected(QStringLiteral("a data type"));
        spec.name = next().text.toLower();
        if (spec.name == QLatin1String("integer"))
            spec.name = QStringLiteral("int");
        if (spec.name == QLatin1String("dec"))
            spec.name = QStringLiteral("decimal");
        if (spec.name == QLatin1String("double") && acceptWord("PRECISION"))
            spec.name = QStringLiteral("float");
        if (spec.name == QLatin1String("character"))
            spec.name = QStringLiteral("char");
        if ((spec.name == QLatin1String("char") || spec.name == QLatin1String("nchar")) &&
            acceptWord("VARYING"))
            spec.name =
                spec.name == QLatin1String("char") ? QStringLiteral("varchar") : QStringLiteral("nvarchar");
        if (acceptSymbol("(")) {
            if (peek().isWord("MAX")) {
                next();
                spec.length = 0;
            } else {
                if (peek().kind != TokenKind::Integer)
                    expected(QStringLiteral("a length"));
                spec.length = next().text.toInt();
                if (spec.length <= 0)
                    fail(spec.pos, QStringLiteral("The size (%1) given to the type '%2' is not valid")
                                       .arg(QString::number(spec.length), spec.name));
                if (acceptSymbol(",")) {
                    if (peek().kind != TokenKind::Integer)
                        expected(QStringLiteral("a scale"));
                    spec.scale = next().text.toInt();
                }
            }
            expectSymbol(")");
        }
        return spec;
    }

    ExprPtr castExpr()
    {
        auto e = makeExpr(ExprKind::Cast, next().pos, QStringLiteral("cast"));
        expectSymbol("(");
        e->args.push_back(expression());
        expectWord("AS");
        e->target = typeSpec();
        expectSymbol(")");
        return sealed(std::move(e));
    }

    ExprPtr convertExpr()
    {
        auto e = makeExpr(ExprKind::Cast, next().pos, QStringLiteral("convert"));
        expectSymbol("(");
        e->target = typeSpec();
        expectSymbol(",");
        e->args.push_back(expression());
        if (acceptSymbol(",")) {
            e->hasStyle = true;
            e->args.push_back(expression());
        }
        expectSymbol(")");
        return sealed(std::move(e));
    }

    ExprPtr functionCall()
    {
        const Token& t = next();
        const QString fn = t.text.toLower();
        expectSymbol("(");
        if (fn == QLatin1String("count") && peek().isSymbol("*")) {
            next();
            expectSymbol(")");
            refuseOver();
            return makeExpr(ExprKind::CountStar, t.pos, fn);
        }
        auto e = makeExpr(ExprKind::Function, t.pos, fn);
        if (fn == QLatin1String("dateadd") || fn == QLatin1String("datediff") ||
            fn == QLatin1String("datepart") || fn == QLatin1String("datename")) {
            const Token& part = peek();
            const QString canonical = (part.kind == TokenKind::Word || part.kind == TokenKind::QuotedName)
                                          ? canonicalDatePart(part.text)
                                          : QString();
            if (canonical.isEmpty())
                fail(part.pos,
                     QStringLiteral("'%1' is not a recognized date part for %2").arg(part.text, fn));
            next();
            e->datePart = canonical;
            if (!peek().isSymbol(")"))
                expectSymbol(",");
        }
        if (!peek().isSymbol(")")) {
            if (acceptWord("DISTINCT"))
                e->distinct = true;
            else
                acceptWord("ALL");
            do {
                e->args.push_back(expression());
            } while (acceptSymbol(","));
        }
        expectSymbol(")");
        refuseOver();
        return sealed(std::move(e));
    }

    void refuseOver()
    {
        if (peek().isWord("OVER"))
            unsupported(peek().pos, QStringLiteral("A window function (OVER)"));
        if (peek().isWord("WITHIN"))
            unsupported(peek().pos, QStringLiteral("WITHIN GROUP"));
    }
};

} // namespace

std::vector<StatementPtr> parseBatch(const QString& text)
{
    Parser parser(text);
    return parser.batch();
}

} // namespace zd::tsql
