#pragma once

#include "server/tsql/Lexer.h"
#include "server/tsql/TsqlTranslator.h"

#include <QHash>
#include <QList>
#include <QString>
#include <list>

namespace zd::tsql {

// A literal that a statement reads from its parameter ?N instead of its text.
struct BoundValue
{
    bool isText = false;
    QString text;
    qint64 integer = 0;

    bool operator==(const BoundValue& o) const
    {
        return isText == o.isText && text == o.text && integer == o.integer;
    }
};

// A translation whose SQL may read literals from parameters: ?N is values[N - 1].
struct BoundStatement
{
    TranslatedStatement statement;
    QList<BoundValue> values;
};

// Translations kept by the shape of their text: the text with its literals taken out, each
// literal's kind and what the translator's typing reads of it (a text's length, a number's
// range or scale) left in. The same lookup with another member number is one entry. A literal
// whose value shapes the translation (a TOP count, an ORDER BY position, a function's length or
// style, a quoted alias) is part of its entry's key as written. Every answer is exactly what
// the translator gives for the text; refusals are not kept. For one thread; bounded to
// `capacity` entries, the least recently used going first.
class TranslationCache
{
public:
    explicit TranslationCache(const TsqlTranslator& translator, int capacity = 256);

    TranslatedStatement translateQuery(const QString& text);
    QList<TranslatedStatement> translateBatch(const QString& text);
    // The same, except that from the cache the text and integer literals that are only printed
    // come as parameters, so that one prepared statement serves every text of a shape; SQLite
    // gives the same rows for a parameter as for the literal written in.
    BoundStatement translateQueryBound(const QString& text);
    QList<BoundStatement> translateBatchBound(const QString& text);
    void clear();

    int size() const { return int(m_entries.size()); }
    qint64 hits() const { return m_hits; }
    qint64 misses() const { return m_misses; }

private:
    // One statement with the SQL between its literals: sql = parts[0] lit(holes[0]) parts[1] ...
    struct Template
    {
        TranslatedStatement statement;
        QStringList parts;
        QList<int> holes; // literal numbers in the text, in order of appearance
    };
    struct Entry
    {
        QList<Template> statements;
        std::list<QString>::iterator age;
    };

    static QString filled(const Template& t, const QString& text, const QList<TokenSpan>& spans);
    static QString bound(const Template& t, const QString& text, const QList<TokenSpan>& spans,
                         const QList<int>& pinned, QList<BoundValue>* values);
    // With `values` null every literal is written in; else each statement's parameters go there.
    QList<TranslatedStatement> translate(const QString& text, bool query, QList<QList<BoundValue>>* values);
    void store(const QString& shape, const QString& text, const QList<TokenSpan>& spans,
               const QList<TranslatedStatement>& marked, const std::vector<int>& read,
               const QList<TranslatedStatement>& fresh);

    const TsqlTranslator& m_translator;
    int m_capacity;
    // Shape (with "Q" or "B" for query or batch) -> the literals that are part of the key.
    QHash<QString, QList<int>> m_pinned;
    QHash<QString, Entry> m_entries; // QHash: its seeded hash of a long text is the fastest
    std::list<QString> m_ages;       // most recently used first
    qint64 m_hits = 0;
    qint64 m_misses = 0;
};

} // namespace zd::tsql
