#include "server/tsql/Lexer.h"

#include "server/tsql/TsqlError.h"

namespace zd::tsql {

bool Token::isWord(const char* upperWord) const
{
    return kind == TokenKind::Word && text.compare(QLatin1String(upperWord), Qt::CaseInsensitive) == 0;
}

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

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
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
    throw TsqlError(QStringLiteral("%1 (%2)").arg(what, describePosition(text, pos)), pos);
}

} // namespace

QList<Token> tokenize(const QString& text)
{
    QList<Token> tokens;
    const int n = static_cast<int>(text.size());
    int i = 0;
    auto at = [&](int k) { return k < n ? text[k] : QChar(); };
    // The text from k up to the closing character, a doubled one standing for itself; k ends
    // after the closer. False when the text ends first.
    auto readQuoted = [&](int& k, QChar close, QString& value) {
        while (k < n) {
            if (text[k] == close) {
                if (at(k + 1) != close) {
                    ++k;
                    return true;
                }
                ++k;
            }
            value += text[k++];
        }
        return false;
    };

    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            // T-SQL block comments nest.
            const int start = i;
            int depth = 0;
            do {
                if (text[i] == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (text[i] == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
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

        Token t;
        t.pos = i;
        const bool national =
            (c == QLatin1Char('N') || c == QLatin1Char('n')) && at(i + 1) == QLatin1Char('\'');
        if (c == QLatin1Char('\'') || national) {
            t.kind = TokenKind::String;
            t.national = national;
            int k = national ? i + 2 : i + 1;
            QString value;
            if (!readQuoted(k, QLatin1Char('\''), value))
                fail(text, i,
                     QStringLiteral("Unclosed quotation mark after the character string '%1'").arg(value));
            t.text = value;
            i = k;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            t.kind = TokenKind::QuotedName;
            int k = i + 1;
            QString value;
            if (!readQuoted(k, close, value))
                fail(text, i, QStringLiteral("Unclosed quoted name ") + c + value);
            if (value.isEmpty())
                fail(text, i, QStringLiteral("An empty quoted name is not allowed"));
            t.text = value;
            i = k;
        } else if (c == QLatin1Char('0') &&
                   (at(i + 1) == QLatin1Char('x') || at(i + 1) == QLatin1Char('X'))) {
            int k = i + 2;
            while (k < n && isHexDigit(text[k]))
                ++k;
            t.kind = TokenKind::Binary;
            t.text = text.mid(i + 2, k - i - 2);
            i = k;
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(at(i + 1)))) {
            int k = i;
            while (k < n && isDigit(text[k]))
                ++k;
            t.kind = TokenKind::Integer;
            if (at(k) == QLatin1Char('.')) {
                t.kind = TokenKind::Decimal;
                ++k;
                while (k < n && isDigit(text[k]))
                    ++k;
            }
            if (at(k) == QLatin1Char('e') || at(k) == QLatin1Char('E')) {
                int e = k + 1;
                if (at(e) == QLatin1Char('+') || at(e) == QLatin1Char('-'))
                    ++e;
                if (!isDigit(at(e)))
                    fail(text, i, QStringLiteral("Incorrect number '%1'").arg(text.mid(i, e - i)));
                while (e < n && isDigit(text[e]))
                    ++e;
                t.kind = TokenKind::Float;
                k = e;
            }
            t.text = text.mid(i, k - i);
            i = k;
        } else if (isNameStart(c)) {
            int k = i + 1;
            while (k < n && isNamePart(text[k]))
                ++k;
            QString word = text.mid(i, k - i);
            if (word.startsWith(QLatin1String("@@"))) {
                t.kind = TokenKind::SystemVariable;
                word = word.mid(2);
            } else if (word.startsWith(QLatin1Char('@'))) {
                t.kind = TokenKind::Variable;
                word = word.mid(1);
            } else {
                t.kind = TokenKind::Word;
            }
            t.text = word;
            i = k;
        } else {
            static const char* const twoChar[] = {
                "<>", "!=", "<=", ">=", "!<", "!>", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::"};
            t.kind = TokenKind::Symbol;
            QString two = text.mid(i, 2);
            bool matched = false;
            for (const char* s : twoChar) {
                if (two == QLatin1String(s)) {
                    t.text = two;
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                static const QString single = QStringLiteral("(),.;+-*/%=<>&|^~");
                if (!single.contains(c))
                    fail(text, i, QStringLiteral("Incorrect syntax near '%1'").arg(c));
                t.text = QString(c);
                ++i;
            }
        }
        t.end = i;
        tokens.append(std::move(t));
    }
    Token end;
    end.kind = TokenKind::End;
    end.pos = n;
    end.end = n;
    tokens.append(end);
    return tokens;
}

} // namespace zd::tsql
