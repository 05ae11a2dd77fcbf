/*
 * Cuts T-SQL text into tokens in one left-to-right pass. The pass deals only in offsets: for each
 * token it hands its callback a span holding the whole extent and, inside it, the body without
 * quotes, prefix or leading at signs. One caller turns spans into tokens with their own text and
 * appends an end marker; the other keeps just the literal spans, whose values can be read later
 * from the same text. Both thus agree on where each literal starts and ends. Bad input leaves by
 * exception, so no partial list is returned.
 */
#include "server/tsql/Lexer.h"

#include "server/tsql/TsqlError.h"

#include <array>

namespace zd::tsql {

// The kind is tested first, so a quoted [select] or the string 'select' doesn't match the keyword,
// while select and SELECT both do.
bool Token::isWord(const char* upperWord) const
{
    return kind == TokenKind::Word && text.compare(QLatin1String(upperWord), Qt::CaseInsensitive) == 0;
}

// Compares the whole symbol: "<" doesn't match a "<=" token, since the scan has already joined the
// pair.
bool Token::isSymbol(const char* symbol) const
{
    return kind == TokenKind::Symbol && text == QLatin1String(symbol);
}

QString describePosition(const QString& text, int pos)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < pos && i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            ++line;
            column = 1;
        } else if (text[i] != QLatin1Char('\r')) {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

namespace {

constexpr bool isAsciiLetter(char16_t u)
{
    // Setting bit 0x20 folds upper case to lower: 'A' (0x41) becomes 0x61. The neighbours stay
    // outside the range, '@' becoming 0x60 and '[' 0x7B.
    return (u | 0x20) >= 'a' && (u | 0x20) <= 'z';
}

// ASCII, as most of a statement is, decided without Unicode's tables.
bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return isAsciiLetter(u) || u == '_' || u == '@' || u == '#';
    return c.isLetter();
}

// Computed at compile time. Digits and '$' may continue a name but not start one, which is why
// this differs from isNameStart.
constexpr std::array<bool, 128> kAsciiNamePart = [] {
    std::array<bool, 128> part{};
    for (int u = 0; u < 128; ++u)
        part[u] = isAsciiLetter(char16_t(u)) || (u >= '0' && u <= '9') || u == '_' || u == '@' || u == '#' ||
                  u == '$';
    return part;
}();

inline bool isNamePart(QChar c)
{
    const char16_t u = c.unicode();
    // The range test guards the table, which has entries only below 0x80.
    return u < 0x80 ? kAsciiNamePart[u] : c.isLetterOrNumber();
}

// A symbol of one character: (),.;+-*/%=<>&|^~
bool isSingleSymbol(char16_t u)
{
    switch (u) {
    case '(':
    case ')':
    case ',':
    case '.':
    case ';':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '=':
    case '<':
    case '>':
    case '&':
    case '|':
    case '^':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

[[noreturn]] void fail(const QString& text, int pos, const QString& what)
{
    // Both values go into one arg() call: `what` may quote the statement, and a "%2" in it would
    // be replaced if the position came in a second call.
    throw TsqlError(QStringLiteral("%1 (%2)").arg(what, describePosition(text, pos)), pos);
}

} // namespace

namespace {

// The text between quotes with each doubled closer standing for one.
QString undoubled(const QString& text, int from, int to, QChar close)
{
    const QStringView body = QStringView(text).sliced(from, to - from);
    if (!body.contains(close))
        return body.toString(); // as most are
    // Dropping closers only shortens the text, so the raw length is enough room.
    QString value;
    value.reserve(to - from);
    for (int k = from; k < to; ++k) {
        value += text[k];
        // The first of a pair has just been copied, so its twin is skipped: it''s becomes it's.
        if (text[k] == close)
            ++k;
    }
    return value;
}

// The one cutting of T-SQL text into tokens, for tokenize() and literalSpans() alike: calls
// `sink` with each token's span in order. Throws TsqlError on an unclosed literal, name or
// comment and on a character that starts no token.
template <typename Sink> void scan(const QString& text, Sink&& sink)
{
    const int n = static_cast<int>(text.size());
    const QChar* d = text.constData();
    int i = 0;
    // Reading past the end gives a null character, which equals none of the characters looked for,
    // so lookahead needs no bounds test of its own.
    auto at = [&](int k) { return k < n ? d[k] : QChar(); };
    // From k up to the closing character, a doubled one standing for itself; k ends after the
    // closer, *bodyEnd before it. False when the text ends first.
    auto skipQuoted = [&](int& k, QChar close, int* bodyEnd) {
        while (k < n) {
            if (d[k] == close) {
                // At the last character the lookahead is null, so a closer there ends the token.
                // In 'a''b' the quote after a is followed by another and both are stepped over;
                // the one after b closes.
                if (at(k + 1) != close) {
                    *bodyEnd = k;
                    ++k;
                    return true;
                }
                ++k;
            }
            ++k;
        }
        return false;
    };

    while (i < n) {
        const QChar c = d[i];
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\n' || u == '\r' || u == '\t' || c.isSpace()) {
            ++i;
            continue;
        }
        // Comments are tested before symbols, as '-' and '/' would otherwise come out as
        // operators. The newline is left for the whitespace branch.
        if (u == '-' && at(i + 1) == QLatin1Char('-')) {
            while (i < n && d[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (u == '/' && at(i + 1) == QLatin1Char('*')) {
            // T-SQL block comments nest.
            const int start = i;
            int depth = 0;
            do {
                if (d[i] == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (d[i] == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (depth > 0 && i < n);
            if (depth > 0)
                fail(text, start, QStringLiteral("Missing end comment mark '*/'"));
            continue;
        }

        TokenSpan t;
        t.pos = i;
        // Must be settled before names are tried, or the N of N'abc' would become a word of its
        // own.
        const bool national = (u == 'N' || u == 'n') && at(i + 1) == QLatin1Char('\'');
        if (u == '\'' || national) {
            t.kind = TokenKind::String;
            t.national = national;
            int k = national ? i + 2 : i + 1;
            t.bodyPos = k;
            if (!skipQuoted(k, QLatin1Char('\''), &t.bodyEnd))
                fail(text, i,
                     QStringLiteral("Unclosed quotation mark after the character string '%1'")
                         .arg(undoubled(text, t.bodyPos, n, QLatin1Char('\''))));
            i = k;
        } else if (u == '[' || u == '"') {
            const QChar close = u == '[' ? QLatin1Char(']') : QLatin1Char('"');
            t.kind = TokenKind::QuotedName;
            int k = i + 1;
            t.bodyPos = k;
            if (!skipQuoted(k, close, &t.bodyEnd))
                fail(text, i,
                     QStringLiteral("Unclosed quoted name ") + c + undoubled(text, t.bodyPos, n, close));
            if (t.bodyEnd == t.bodyPos)
                fail(text, i, QStringLiteral("An empty quoted name is not allowed"));
            // The body bounds still enclose doubled closers; they are reduced only when the text
            // is copied out.
            i = k;
        } else if (u == '0' && (at(i + 1) == QLatin1Char('x') || at(i + 1) == QLatin1Char('X'))) {
            // Tested ahead of plain numbers, which would take the 0 and leave x1F as a word. Bare
            // 0x is accepted, with an empty body.
            int k = i + 2;
            while (k < n && isHexDigit(d[k]))
                ++k;
            t.kind = TokenKind::Binary;
            t.bodyPos = i + 2;
            t.bodyEnd = k;
            i = k;
        } else if (isDigit(c) || (u == '.' && isDigit(at(i + 1)))) {
            int k = i;
            // May take no digits at all: .5 gets here through its point and becomes a Decimal, as
            // does "1." with nothing after it.
            while (k < n && isDigit(d[k]))
                ++k;
            t.kind = TokenKind::Integer;
            if (at(k) == QLatin1Char('.')) {
                t.kind = TokenKind::Decimal;
                ++k;
                while (k < n && isDigit(d[k]))
                    ++k;
            }
            if (at(k) == QLatin1Char('e') || at(k) == QLatin1Char('E')) {
                // An exponent makes the number a Float with or without a point, so 1e5 and 1.5e-3
                // both are. Without a digit after the e or its sign it is an error, as in 1e+.
                int e = k + 1;
                if (at(e) == QLatin1Char('+') || at(e) == QLatin1Char('-'))
                    ++e;
                if (!isDigit(at(e)))
                    fail(text, i, QStringLiteral("Incorrect number '%1'").arg(text.mid(i, e - i)));
                while (e < n && isDigit(d[e]))
                    ++e;
                t.kind = TokenKind::Float;
                k = e;
            }
            t.bodyPos = i;
            t.bodyEnd = k;
            i = k;
        } else if (isNameStart(c)) {
            int k = i + 1;
            while (k < n && isNamePart(d[k]))
                ++k;
            t.bodyPos = i;
            // The double sign is tested first, since a single '@' matches both. The signs stay in
            // the span but not in the body: @@ROWCOUNT has the body ROWCOUNT.
            if (u == '@' && at(i + 1) == QLatin1Char('@')) {
                t.kind = TokenKind::SystemVariable;
                t.bodyPos = i + 2;
            } else if (u == '@') {
                t.kind = TokenKind::Variable;
                t.bodyPos = i + 1;
            } else {
                t.kind = TokenKind::Word;
            }
            t.bodyEnd = k;
            i = k;
        } else {
            static const char* const twoChar[] = {
                "<>", "!=", "<=", ">=", "!<", "!>", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::"};
            t.kind = TokenKind::Symbol;
            t.bodyPos = i;
            const char16_t second = at(i + 1).unicode();
            bool matched = false;
            // Every pair ends in one of these; most symbols are followed by something else.
            if (second == '=' || second == '>' || second == '<' || second == ':')
                for (const char* s : twoChar) {
                    if (u == char16_t(s[0]) && second == char16_t(s[1])) {
                        i += 2;
                        matched = true;
                        break;
                    }
                }
            if (!matched) {
                // '!' and ':' are valid only within a pair, so alone they fail here. "==" isn't in
                // the table and gives two '=' tokens.
                if (!isSingleSymbol(u))
                    fail(text, i, QStringLiteral("Incorrect syntax near '%1'").arg(c));
                ++i;
            }
            t.bodyEnd = i;
        }
        t.end = i;
        sink(t);
    }
}

} // namespace

QList<Token> tokenize(const QString& text)
{
    QList<Token> tokens;
    scan(text, [&](const TokenSpan& s) {
        Token t;
        t.kind = s.kind;
        t.pos = s.pos;
        t.end = s.end;
        t.national = s.national;
        if (s.kind == TokenKind::String)
            t.text = undoubled(text, s.bodyPos, s.bodyEnd, QLatin1Char('\''));
        else if (s.kind == TokenKind::QuotedName)
            t.text = undoubled(text, s.bodyPos, s.bodyEnd,
                               text[s.pos] == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"'));
        else
            t.text = text.mid(s.bodyPos, s.bodyEnd - s.bodyPos);
        tokens.append(std::move(t));
    });
    // Added even for empty text, so the list is never empty. It sits at the text's length, giving
    // errors at the end a position to report.
    Token end;
    end.kind = TokenKind::End;
    end.pos = static_cast<int>(text.size());
    end.end = end.pos;
    tokens.append(end);
    return tokens;
}

// A sign isn't part of a number: -5 yields the span of 5 alone. For N'abc' the span starts at the
// N.
QList<TokenSpan> literalSpans(const QString& text)
{
    QList<TokenSpan> spans;
    scan(text, [&](const TokenSpan& s) {
        switch (s.kind) {
        case TokenKind::String:
        case TokenKind::Integer:
        case TokenKind::Decimal:
        case TokenKind::Float:
        case TokenKind::Binary:
            spans.append(s);
            break;
        default:
            break;
        }
    });
    return spans;
}

// Needs the same text the span was cut from. Gives what tokenize() stores for that literal:
// 'it''s' yields it's, and 0x1F yields 1F without its prefix.
QString literalValue(const QString& text, const TokenSpan& span)
{
    if (span.kind == TokenKind::String)
        return undoubled(text, span.bodyPos, span.bodyEnd, QLatin1Char('\''));
    return text.mid(span.bodyPos, span.bodyEnd - span.bodyPos);
}

} // namespace zd::tsql
