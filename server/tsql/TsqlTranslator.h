#pragma once

#include "platform/data/FieldType.h"
#include "server/tsql/Catalogue.h"
#include "server/tsql/TsqlError.h"

#include <QList>
#include <QString>
#include <vector>

namespace zd::tsql {

// One column of a query's result as the packet carries it.
struct ResultColumn
{
    QString name; // alias, else the column's name without its table, else empty; duplicates get _1, _2
    SqlType type = SqlType::Unknown;
    int size = 0; // characters, for VarChar

    zd::FieldType fieldType() const { return fieldTypeOf(type); }
    bool operator==(const ResultColumn& o) const
    {
        return name == o.name && type == o.type && size == o.size;
    }
};

struct TranslatedStatement
{
    enum class Kind
    {
        Select,
        Insert,
        Update,
        Delete
    };
    Kind kind = Kind::Select;
    QString sql;                 // SQLite text; needs registerTsqlFunctions() on the connection
    QList<ResultColumn> columns; // SELECT only
    QString table;               // INSERT, UPDATE, DELETE: the table changed, as the catalogue names it

    // A query that may run in parts over ranges of its first ORDER BY key, each part with
    // "<key> <= ?" and "<key> > ?" (or the reverse) added to its WHERE, its rows in the same order:
    // a plain SELECT of rows (no grouping, aggregate, DISTINCT, TOP or set operation) ordered by a
    // text column of its first table that can hold no NULL (such as a time stamp), which is also
    // one of its outputs. Empty when it may not. The tail is the ORDER BY clause the text ends with; it
    // holds no literal, so binding a text's literals never changes it.
    struct Split
    {
        QString key;     // the key as the ORDER BY writes it
        int output = -1; // the result column that reads the key
        bool descending = false;
        bool hasWhere = false;
        qsizetype tail = 0;  // characters of the ORDER BY clause at the end of sql
        QString reverseTail; // the same clause in the opposite order
        bool operator==(const Split& o) const = default;
    };
    Split split;

    bool operator==(const TranslatedStatement& o) const
    {
        return kind == o.kind && sql == o.sql && columns == o.columns && table == o.table && split == o.split;
    }
};

// Translates the client's T-SQL into SQLite SQL through a parse tree typed from the catalogue.
// Const and without state of its own: one translator may serve every worker thread.
class TsqlTranslator
{
public:
    explicit TsqlTranslator(const Catalogue& catalogue);

    // Exactly one SELECT (a trailing ';' allowed). Throws TsqlError.
    TranslatedStatement translateQuery(const QString& text) const;
    // One or more INSERT, UPDATE, DELETE statements, with or without ';' between them, to be run
    // in one transaction. A SELECT here is refused. Throws TsqlError.
    QList<TranslatedStatement> translateBatch(const QString& text) const;

    // The same with every literal the SQLite text prints as written left as literalMark(its
    // offset in `text`), and the offsets of the literals whose values the translation looked at
    // (a TOP count, an ORDER BY position, a length or style given to a function, ...) in *read.
    // The translation cache fills the marks in again for texts that differ only in literals.
    TranslatedStatement translateQueryMarked(const QString& text, std::vector<int>* read) const;
    QList<TranslatedStatement> translateBatchMarked(const QString& text, std::vector<int>* read) const;

private:
    TranslatedStatement query(const QString& text, bool mark) const;
    QList<TranslatedStatement> batch(const QString& text, bool mark) const;

    const Catalogue& catalogue_;
};

} // namespace zd::tsql
