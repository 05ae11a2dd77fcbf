#pragma once

#include <QList>
#include <QString>

namespace zd::tsql {

enum class TokenKind
{
    End,
    Word,           // a plain identifier or keyword: compared without regard to case
    QuotedName,     // [name] or "name": always an identifier
    String,         // '...' or N'...', quotes undoubled
    Integer,        // 123
    Decimal,        // 1.5, .5, 1.
    Float,          // 1e5, 1.5E-3
    Binary,         // 0x1F: text holds the hex digits
    Variable,       // @name
    SystemVariable, // @@name
    Symbol,         // operators and punctuation
};

struct Token
{
    TokenKind kind = TokenKind::End;
    QString text;          // identifier, literal value or symbol, without quotes or prefixes
    int pos = 0;           // offset of the first character in the statement text
    int end = 0;           // offset after the last character
    bool national = false; // N'...'

    bool isWord(const char* upperWord) const;
    bool isSymbol(const char* symbol) const;
};

// Splits T-SQL text into tokens: '' inside strings, raw line breaks in literals, nested /* */
// comments, -- comments. Throws TsqlError on an unclosed literal, name or comment.
QList<Token> tokenize(const QString& text);

// Where a token lies in the statement text: the whole token [pos, end), and its value's
// characters [bodyPos, bodyEnd) (between the quotes, after 0x or @, or the number itself).
struct TokenSpan
{
    TokenKind kind = TokenKind::End;
    int pos = 0;
    int end = 0;
    int bodyPos = 0;
    int bodyEnd = 0;
    bool national = false;
};

// The literals of the text, cut exactly as tokenize() cuts it but without making tokens.
// Throws TsqlError where tokenize() would.
QList<TokenSpan> literalSpans(const QString& text);
// A literal's value as tokenize() gives it in Token::text.
QString literalValue(const QString& text, const TokenSpan& span);

// "line L, column C" of an offset, for messages.
QString describePosition(const QString& text, int pos);

} // namespace zd::tsql
