/*
 * Cuts short texts with tokenize and compares the result with a written line of tokens. The single
 * test prints each token as a letter for its kind, a colon and its text, and joins them with
 * blanks, so a wrong boundary, kind or text shows up as one string difference. Texts that must be
 * refused carry an empty line instead.
 */
#include "server/tsql/Lexer.h"
#include "server/tsql/TsqlError.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace zd::tsql::test {
namespace {

// Where names, symbols and literals start and end: ASCII is decided on its own, everything else
// by Unicode's letters and digits.
TEST(tsql_Lexer, CutsNamesSymbolsAndLiteralsWhereTSqlDoes)
{
    const struct
    {
        const char* text;
        // Token texts come without their marks: @@rowcount is y:rowcount, 'it''s' is t:it's and
        // 0x1F is b:1F.
        const char* tokens; // kind letter and text of each token, space-separated
    } cases[] = {
        {"a_1@#$ + b", "w:a_1@#$ s:+ w:b"},
        {"_x #t @v @@rowcount", "w:_x w:#t v:v y:rowcount"},
        {"金额1,é²", "w:金额1 s:, w:é²"},
        {"a ²", ""},
        {"Zz`", ""},
        {"a<>b!=c<=d>=e!<f!>g::h", "w:a s:<> w:b s:!= w:c s:<= w:d s:>= w:e s:!< w:f s:!> w:g s::: w:h"},
        {"(a).b;c%d&e|f^~g*h/i-j=k<l>m",
         "s:( w:a s:) s:. w:b s:; w:c s:% w:d s:& w:e s:| w:f s:^ s:~ w:g s:* "
         "w:h s:/ w:i s:- w:j s:= w:k s:< w:l s:> w:m"},
        {"x+=1 y-=2 z*=3 u/=4 v%=5 p&=6 q|=7 r^=8", "w:x s:+= i:1 w:y s:-= i:2 w:z s:*= i:3 w:u s:/= i:4 w:v "
                                                    "s:%= i:5 w:p s:&= i:6 w:q s:|= i:7 w:r s:^= "
                                                    "i:8"},
        {"'it''s' N'中' 'plain' 0x1F 1.5 2e3", "t:it's t:中 t:plain b:1F d:1.5 f:2e3"},
        {"a !", ""},
        {"a ?", ""},
    };
    const auto letter = [](TokenKind kind) {
        switch (kind) {
        case TokenKind::Word:
            return 'w';
        case TokenKind::Symbol:
            return 's';
        case TokenKind::Variable:
            return 'v';
        case TokenKind::SystemVariable:
            return 'y';
        case TokenKind::String:
            return 't';
        case TokenKind::Integer:
            return 'i';
        case TokenKind::Decimal:
            return 'd';
        case TokenKind::Float:
            return 'f';
        case TokenKind::Binary:
            return 'b';
        default:
            // No expected line uses this letter for a kind, so a token whose kind has no letter of
            // its own fails the comparison.
            return '?';
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        if (!*c.tokens) {
            EXPECT_THROW(tokenize(text), TsqlError);
            continue;
        }
        QStringList got;
        // The End token is left out, so the expected lines need not write it.
        for (const Token& t : tokenize(text))
            if (t.kind != TokenKind::End)
                got << QChar(QLatin1Char(letter(t.kind))) + u':' + t.text;
        EXPECT_EQ(got.join(u' ').toStdString(), c.tokens);
    }
}

} // namespace
} // namespace zd::tsql::test
