/*
 * Checks the lookup of pinyin initials: GetPYIndex for the first character of a string,
 * GetStrPYIndex for a whole string, and the two generated tables. The main table holds one letter
 * or a blank for each code from kPYFirstCode to kPYLastCode; the second lists characters with two
 * or three initials. A character without an initial comes back unchanged, so mixed text keeps its
 * digits, punctuation and emoji.
 */
#include "common/PYIndexUnit.h"
#include "common/PYIndexTable.h"

#include <gtest/gtest.h>

namespace {

TEST(common_PYIndex, KnownCharacters)
{
    const struct
    {
        const char* ch;
        const char* all;
    } cases[] = {{"一", "y"},  {"丁", "dz"}, {"会", "hk"}, {"长", "cz"}, {"行", "xh"},
                 {"重", "zc"}, {"张", "z"},  {"王", "w"},  {"李", "l"},  {"龥", "y"}};
    for (const auto& c : cases) {
        const QString ch = QString::fromUtf8(c.ch);
        const QString all = QString::fromLatin1(c.all);
        EXPECT_EQ(GetPYIndex(ch, false), all) << c.ch;
        EXPECT_EQ(GetPYIndex(ch, true), all.left(1)) << c.ch;
    }
}

TEST(common_PYIndex, CharactersOutsideTheTable)
{
    // U+4DFF and U+9FA6 lie one code beyond either end of the table, which runs from U+4E00 to
    // U+9FA5, so a bound that is off by one fails here.
    const char* cases[] = {
        "A", "7", " ", "，", "〇", "㐀", "\xe4\xb7\xbf" /* U+4DFF */, "\xe9\xbe\xa6" /* U+9FA6 */,
        "😀", "兙" /* no Mandarin reading */};
    for (const char* c : cases) {
        const QString ch = QString::fromUtf8(c);
        EXPECT_EQ(GetPYIndex(ch, true), ch) << c;
        EXPECT_EQ(GetPYIndex(ch, false), ch) << c;
        EXPECT_EQ(GetStrPYIndex(ch), ch) << c;
    }
    EXPECT_EQ(GetPYIndex(QString(), true), QString());
    EXPECT_EQ(GetPYIndex(QString(), false), QString());
}

TEST(common_PYIndex, OnlyTheFirstCharacterCounts)
{
    EXPECT_EQ(GetPYIndex(QStringLiteral("行长"), false), "xh");
    EXPECT_EQ(GetPYIndex(QStringLiteral("行长"), true), "x");
}

TEST(common_PYIndex, StringsKeepOneCharacterPerCharacter)
{
    const struct
    {
        const char* text;
        const char* initials;
    } cases[] = {
        {"会员A1", "hyA1"},
        {"", ""},
        {"张三丰", "zsf"},
        {"重庆长沙银行", "zqcsyx"},
        {"王 小-明(VIP)", "w x-m(VIP)"},
        {"李，四。", "l，s。"},
        {"😀张", "😀z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetStrPYIndex(QString::fromUtf8(c.text)), QString::fromUtf8(c.initials)) << c.text;
}

// The generated table must cover the range and agree with itself.
TEST(common_PYIndex, TableIsWellFormed)
{
    const int count = kPYLastCode - kPYFirstCode + 1;
    ASSERT_EQ(count, 20902);
    EXPECT_EQ(gPYFirstInitials[count], '\0');
    int blanks = 0;
    for (int i = 0; i < count; ++i) {
        const char c = gPYFirstInitials[i];
        ASSERT_TRUE((c >= 'a' && c <= 'z') || c == ' ') << i;
        blanks += c == ' ';
    }
    EXPECT_LT(blanks, 100);
    ASSERT_GT(gPYMoreInitialsCount, 300);
    for (int i = 0; i < gPYMoreInitialsCount; ++i) {
        const PYMoreInitials& e = gPYMoreInitials[i];
        ASSERT_TRUE(e.code >= kPYFirstCode && e.code <= kPYLastCode) << i;
        if (i > 0) {
            // Strictly ascending codes rule out duplicates as well as disorder.
            ASSERT_LT(gPYMoreInitials[i - 1].code, e.code) << i;
        }
        const std::string initials(e.initials);
        ASSERT_TRUE(initials.size() == 2 || initials.size() == 3) << i;
        // The first initial must repeat the letter of the main table, or the one-letter answer
        // would differ from the start of the full one: 长 gives "c" and "cz".
        ASSERT_EQ(initials[0], gPYFirstInitials[e.code - kPYFirstCode]) << i;
        for (size_t a = 0; a < initials.size(); ++a)
            for (size_t b = a + 1; b < initials.size(); ++b)
                ASSERT_NE(initials[a], initials[b]) << i;
    }
}

} // namespace
