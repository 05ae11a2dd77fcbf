/*
 * Keeps translated statements keyed by the shape of their T-SQL text, so that texts differing only
 * in literal values share one translation. A lookup cuts the text into literals, finds which of
 * them the shape pins, then finds the entry under the shape plus those pinned literals. A hit
 * rebuilds the SQL from the stored parts, with the literals written in or turned into numbered
 * parameters. A miss translates the text twice, marked and plain, returns the plain result, and
 * stores the marked one only if refilling it reproduces the plain one. Entries, pins and the age
 * list change together.
 */
#include "server/tsql/TranslationCache.h"

#include "server/tsql/Emitter.h"
#include "server/tsql/Lexer.h"

#include <algorithm>
#include <optional>

namespace zd::tsql {

namespace {

LiteralKind literalKind(TokenKind kind)
{
    switch (kind) {
    case TokenKind::String:
        return LiteralKind::String;
    case TokenKind::Integer:
        return LiteralKind::Integer;
    case TokenKind::Decimal:
        return LiteralKind::Decimal;
    case TokenKind::Float:
        return LiteralKind::Float;
    default:
        return LiteralKind::Binary;
    }
}

// What the analyzer's typing reads of a literal: a text's length, an integer's range, a
// decimal's scale, a binary's length.
void appendClass(QString& key, const QString& text, const TokenSpan& s)
{
    // A quote inside the body is always half of a doubled pair, so half the quote count is taken
    // off: it''s has 5 characters and 2 quotes, giving length 4.
    const QStringView body = QStringView(text).sliced(s.bodyPos, s.bodyEnd - s.bodyPos);
    switch (s.kind) {
    case TokenKind::String:
        key += s.national ? u'N' : u's';
        key += QString::number(body.size() - body.count(u'\'') / 2);
        break;
    case TokenKind::Integer: {
        bool ok = false;
        const qint64 v = body.toLongLong(&ok);
        // Three ranges: 2147483647 is i, 2147483648 is l, and a number that overflows 64 bits is
        // o.
        key += !ok ? u'o' : v <= 2147483647LL ? u'i' : u'l';
        break;
    }
    case TokenKind::Decimal:
        key += u'd';
        // Digits after the point: 12.50 gives 5 - 2 - 1 = 2.
        key += QString::number(body.size() - body.indexOf(u'.') - 1);
        break;
    case TokenKind::Float:
        key += u'f';
        break;
    default:
        key += u'x';
        key += QString::number(body.size());
        break;
    }
}

} // namespace

// At least one entry is kept, since the eviction loop in store would otherwise reach for the back
// of an empty age list.
TranslationCache::TranslationCache(const TsqlTranslator& translator, int capacity)
    : m_translator(translator), m_capacity(std::max(1, capacity))
{
}

// Needs one more part than holes: parts A, B, C with holes 0, 1 give A, literal 0, B, literal 1,
// C. The spans must come from a text of the template's own shape, because holes are indexes into
// them.
QString TranslationCache::filled(const Template& t, const QString& text, const QList<TokenSpan>& spans)
{
    QString sql = t.parts.front();
    for (qsizetype i = 0; i < t.holes.size(); ++i) {
        const TokenSpan& s = spans[t.holes[i]];
        sql += literalSql(literalKind(s.kind), literalValue(text, s));
        sql += t.parts[i + 1];
    }
    return sql;
}

namespace {

// The literal as a parameter's value, when SQLite reads it alike either way: a text without NUL
// (which would end the SQL text), an integer within 64 bits.
std::optional<BoundValue> bindable(const QString& text, const TokenSpan& s)
{
    BoundValue v;
    if (s.kind == TokenKind::String) {
        v.isText = true;
        v.text = literalValue(text, s);
        if (v.text.contains(QChar(0)))
            return std::nullopt;
        return v;
    }
    if (s.kind == TokenKind::Integer) {
        bool ok = false;
        v.integer = literalValue(text, s).toLongLong(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

} // namespace

// Like filled, but bindable literals become ?n and their values are appended in order of first
// use. Holes 0, 1, 0 give ?1, ?2, ?1 and two values. Literals that stay written in take no number.
QString TranslationCache::bound(const Template& t, const QString& text, const QList<TokenSpan>& spans,
                                const QList<int>& pinned, QList<BoundValue>* values)
{
    qsizetype length = 0;
    for (const QString& part : t.parts)
        length += part.size();
    QString sql;
    sql.reserve(length + 4 * t.holes.size());
    sql += t.parts.front();
    QList<int> numbered; // literal number -> parameter number, for literals printed twice
    for (qsizetype i = 0; i < t.holes.size(); ++i) {
        const int literal = t.holes[i];
        const TokenSpan& s = spans[literal];
        // A pinned literal's value shapes the SQL around it (an ORDER BY position reads as a
        // column only when written in): it stays written in.
        const std::optional<BoundValue> v = pinned.contains(literal) ? std::nullopt : bindable(text, s);
        if (!v) {
            sql += literalSql(literalKind(s.kind), literalValue(text, s));
        } else {
            qsizetype n = numbered.indexOf(literal);
            if (n < 0) {
                numbered.append(literal);
                values->append(*v);
                n = numbered.size() - 1;
            }
            sql += u'?';
            sql += QString::number(n + 1);
        }
        sql += t.parts[i + 1];
    }
    return sql;
}

TranslatedStatement TranslationCache::translateQuery(const QString& text)
{
    return translate(text, true, nullptr).front();
}

QList<TranslatedStatement> TranslationCache::translateBatch(const QString& text)
{
    return translate(text, false, nullptr);
}

BoundStatement TranslationCache::translateQueryBound(const QString& text)
{
    QList<QList<BoundValue>> values;
    TranslatedStatement st = translate(text, true, &values).front();
    // After a miss no values were collected and the SQL has its literals written in, so the
    // missing list reads as empty.
    return {std::move(st), values.value(0)};
}

QList<BoundStatement> TranslationCache::translateBatchBound(const QString& text)
{
    QList<QList<BoundValue>> values;
    const QList<TranslatedStatement> statements = translate(text, false, &values);
    QList<BoundStatement> out;
    out.reserve(statements.size());
    for (qsizetype i = 0; i < statements.size(); ++i)
        out.append({statements[i], values.value(i)});
    return out;
}

void TranslationCache::clear()
{
    // Entries hold iterators into the age list, so both must be emptied together. The hit and miss
    // counts stay.
    m_pinned.clear();
    m_entries.clear();
    m_ages.clear();
}

QList<TranslatedStatement> TranslationCache::translate(const QString& text, bool query,
                                                       QList<QList<BoundValue>>* values)
{
    const auto fresh = [&] {
        return query ? QList<TranslatedStatement>{m_translator.translateQuery(text)}
                     : m_translator.translateBatch(text);
    };
    // The marks could not be told from the text's own characters.
    if (text.contains(kLiteralMarkStart) || text.contains(kLiteralMarkEnd)) {
        ++m_misses;
        return fresh();
    }
    QList<TokenSpan> spans;
    try {
        spans = literalSpans(text);
    } catch (const TsqlError&) {
        return fresh(); // raises the translator's own error
    }
    QString shape;
    shape.reserve(text.size() + 8 * spans.size() + 1);
    // The same text asked for as a query and as a batch gets separate entries.
    shape += query ? u'Q' : u'B';
    int from = 0;
    // Each literal is replaced by its class between marks: select 'abc', 5 becomes Qselect, then
    // s3 and i, each marked. Equal shapes therefore have equally many literals, which lets pins
    // and holes index the spans of another text.
    for (const TokenSpan& s : spans) {
        shape += QStringView(text).sliced(from, s.pos - from);
        shape += kLiteralMarkStart;
        appendClass(shape, text, s);
        shape += kLiteralMarkEnd;
        from = s.end;
    }
    shape += QStringView(text).sliced(from);

    const auto pinned = m_pinned.constFind(shape);
    if (pinned != m_pinned.constEnd()) {
        QString key = shape;
        for (int i : *pinned) {
            key += kLiteralMarkStart;
            key += QStringView(text).sliced(spans[i].pos, spans[i].end - spans[i].pos);
        }
        const auto hit = m_entries.find(key);
        if (hit != m_entries.end()) {
            ++m_hits;
            // Splicing moves the node to the front as most recently used without invalidating the
            // iterator the entry holds.
            m_ages.splice(m_ages.begin(), m_ages, hit->age);
            QList<TranslatedStatement> out;
            out.reserve(hit->statements.size());
            for (const Template& t : hit->statements) {
                TranslatedStatement st = t.statement;
                if (values) {
                    values->append(QList<BoundValue>());
                    st.sql = bound(t, text, spans, *pinned, &values->back());
                } else {
                    st.sql = filled(t, text, spans);
                }
                out.append(std::move(st));
            }
            return out;
        }
    }

    ++m_misses;
    std::vector<int> read;
    QList<TranslatedStatement> marked;
    try {
        marked = query ? QList<TranslatedStatement>{m_translator.translateQueryMarked(text, &read)}
                       : m_translator.translateBatchMarked(text, &read);
    } catch (const TsqlError&) {
        return fresh();
    }
    // Runs before store, so a statement the translator refuses throws here and leaves no entry.
    QList<TranslatedStatement> out = fresh();
    store(shape, text, spans, marked, read, out);
    return out;
}

void TranslationCache::store(const QString& shape, const QString& text, const QList<TokenSpan>& spans,
                             const QList<TranslatedStatement>& marked, const std::vector<int>& read,
                             const QList<TranslatedStatement>& fresh)
{
    // Finds the literal that starts exactly at pos, or -1. The binary search relies on spans being
    // in text order.
    const auto indexAt = [&spans](int pos) {
        const auto it = std::lower_bound(spans.begin(), spans.end(), pos,
                                         [](const TokenSpan& s, int p) { return s.pos < p; });
        return it != spans.end() && it->pos == pos ? int(it - spans.begin()) : -1;
    };
    QList<bool> slotted(spans.size(), false);
    QList<Template> templates;
    for (const TranslatedStatement& st : marked) {
        Template t;
        t.statement = st;
        t.statement.sql.clear();
        const QString& sql = st.sql;
        qsizetype from = 0;
        for (;;) {
            const qsizetype start = sql.indexOf(kLiteralMarkStart, from);
            if (start < 0)
                break;
            const qsizetype end = sql.indexOf(kLiteralMarkEnd, start);
            bool ok = false;
            // The text between the marks is the literal's position in the source. A missing end
            // mark leaves ok false, so nothing is stored.
            const int index = end < 0 ? -1 : indexAt(sql.mid(start + 1, end - start - 1).toInt(&ok));
            if (!ok || index < 0)
                return; // not a mark of ours: keep nothing
            t.parts.append(sql.mid(from, start - from));
            t.holes.append(index);
            slotted[index] = true;
            from = end + 1;
        }
        // The tail is added even when empty, which keeps parts one longer than holes.
        t.parts.append(sql.mid(from));
        templates.append(std::move(t));
    }
    // A literal read for its value, or one not printed as a value, is part of the key as written.
    // One both read and printed is still filled in from the text: it is the same one anyway.
    for (int pos : read) {
        const int index = indexAt(pos);
        if (index >= 0)
            slotted[index] = false;
    }
    QList<int> pins;
    for (qsizetype i = 0; i < spans.size(); ++i)
        if (!slotted[i])
            pins.append(int(i));
    // Whatever the marks did, the entry must give exactly the fresh translation.
    if (templates.size() != fresh.size())
        return;
    for (qsizetype i = 0; i < templates.size(); ++i) {
        TranslatedStatement check = templates[i].statement;
        check.sql = filled(templates[i], text, spans);
        if (!(check == fresh[i]))
            return;
    }

    // Must be built exactly as in translate, with pins in ascending order, or the entry would
    // never be found.
    QString key = shape;
    for (int i : pins) {
        key += kLiteralMarkStart;
        key += QStringView(text).sliced(spans[i].pos, spans[i].end - spans[i].pos);
    }
    m_pinned.insert(shape, pins);
    // Possible once the pins were cleared while the entry stayed: the pins are back by now, and a
    // second age node for the same key would break eviction.
    if (m_entries.contains(key))
        return;
    while (int(m_entries.size()) >= m_capacity) {
        // The oldest key is read from the list's last node, so the entry goes before the node
        // does.
        m_entries.remove(m_ages.back());
        m_ages.pop_back();
    }
    // The pins of a shape are kept apart from the entries; they are few and small, but bounded too.
    if (m_pinned.size() > 4 * m_capacity) {
        // Entries of other shapes stay, but are found again only after a miss restores their pins.
        m_pinned.clear();
        m_pinned.insert(shape, pins);
    }
    m_ages.push_front(key);
    m_entries.insert(key, Entry{std::move(templates), m_ages.begin()});
}

} // namespace zd::tsql
