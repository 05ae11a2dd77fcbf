#pragma once

#include "server/tsql/Lexer.h"
#include "server/tsql/TranslationCache.h"
#include "server/tsql/TsqlTranslator.h"
#include "tests/server/tsql/ShopFixture.h"

#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace zd::tsql::test {

using TextRows = std::vector<std::vector<std::string>>;

inline Rows toRows(const TextRows& rows)
{
    Rows out;
    for (const auto& r : rows) {
        Row row;
        for (const auto& v : r)
            row << QString::fromStdString(v);
        out.push_back(row);
    }
    return out;
}

inline std::string show(const Rows& rows)
{
    std::string s;
    for (const Row& r : rows)
        s += "  [" + r.join(QStringLiteral("] [")).toStdString() + "]\n";
    return s.empty() ? "  (no rows)\n" : s;
}

// "name:S20,other:I" -> expected result columns; S string (size), M memo, I integer, F float,
// C currency, B boolean, X blob. An empty name is written as nothing before the colon.
inline std::vector<std::pair<QString, QString>> parseColumns(const char* spec)
{
    std::vector<std::pair<QString, QString>> out;
    const QString s = QString::fromUtf8(spec);
    if (s.isEmpty())
        return out;
    for (const QString& part : s.split(QLatin1Char(','))) {
        const int colon = static_cast<int>(part.lastIndexOf(QLatin1Char(':')));
        out.emplace_back(part.left(colon), part.mid(colon + 1));
    }
    return out;
}

inline QString describeColumn(const ResultColumn& c)
{
    switch (c.fieldType()) {
    case FieldType::String:
        return QStringLiteral("S%1").arg(c.size);
    case FieldType::Memo:
        return QStringLiteral("M");
    case FieldType::Integer:
        return QStringLiteral("I");
    case FieldType::Float:
        return QStringLiteral("F");
    case FieldType::Currency:
        return QStringLiteral("C");
    case FieldType::Boolean:
        return QStringLiteral("B");
    case FieldType::Blob:
        return QStringLiteral("X");
    }
    return {};
}

inline std::string printable(const char* label)
{
    std::string s;
    for (const char* p = label; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

// The text with every literal given another value of the same kind. Variant 1 keeps each
// literal's length, so the text keeps its place in the translation cache unless a value shapes
// the translation; variant 2 makes texts longer and numbers longer.
inline QString withOtherLiterals(const QString& text, int variant)
{
    const auto shifted = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return QChar(u == '9' ? '0' : u + 1);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
            return QChar((u | 0x20) == 'z' ? u - 25 : u + 1);
        if (u >= 0x4e00 && u < 0x9fa5)
            return QChar(u + 1);
        return c;
    };
    QList<TokenSpan> spans;
    try {
        spans = literalSpans(text);
    } catch (const TsqlError&) {
        return text; // nothing to change in a text that does not even cut into tokens
    }
    QString out;
    int from = 0;
    for (const TokenSpan& s : spans) {
        out += QStringView(text).sliced(from, s.bodyPos - from);
        for (int i = s.bodyPos; i < s.bodyEnd; ++i) {
            const QChar c = text[i];
            const bool exponent = s.kind == TokenKind::Float && (c == u'e' || c == u'E');
            out += s.kind == TokenKind::String && c == u'\'' ? c : exponent ? c : shifted(c);
        }
        if (variant == 2)
            out += s.kind == TokenKind::String ? QStringLiteral("x") : QStringLiteral("7");
        out += QStringView(text).sliced(s.bodyEnd, s.end - s.bodyEnd);
        from = s.end;
    }
    out += QStringView(text).sliced(from);
    return out;
}

// Translating through the cache gives exactly what the translator gives: the statements, or
// the refusal with its message.
inline void expectCacheAgrees(const TsqlTranslator& translator, TranslationCache& cache, const QString& text,
                              bool query)
{
    SCOPED_TRACE(text.toStdString());
    QList<TranslatedStatement> want;
    QString refusal;
    try {
        want = query ? QList<TranslatedStatement>{translator.translateQuery(text)}
                     : translator.translateBatch(text);
    } catch (const TsqlError& e) {
        refusal = e.message();
    }
    try {
        const QList<TranslatedStatement> got =
            query ? QList<TranslatedStatement>{cache.translateQuery(text)} : cache.translateBatch(text);
        ASSERT_TRUE(refusal.isEmpty())
            << "the cache accepted what the translator refuses: " << refusal.toStdString();
        ASSERT_EQ(got.size(), want.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].sql, want[i].sql);
            EXPECT_TRUE(got[i] == want[i]) << "statement " << i;
        }
    } catch (const TsqlError& e) {
        EXPECT_EQ(e.message(), refusal);
    }
}

// Each text through the cache as it is, with other literals twice, and as it is again.
inline void expectCacheAgreesWithChangedLiterals(const TsqlTranslator& translator, TranslationCache& cache,
                                                 const QString& text, bool query)
{
    for (const QString& t : {text, withOtherLiterals(text, 1), withOtherLiterals(text, 2), text})
        expectCacheAgrees(translator, cache, t, query);
}

} // namespace zd::tsql::test
