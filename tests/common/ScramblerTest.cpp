/*
 * Checks two reversible text scramblers. EncrypStr writes a start byte and then one byte per
 * character as hex, and UncrypStr reads the start byte back from the text, so only the key must be
 * known to both sides. jm undoes itself when applied twice, but cuts what its field cannot hold,
 * and jmKeeps tells beforehand whether a value survives that.
 */
#include "common/Scrambler.h"

#include <gtest/gtest.h>

#include <QSet>
#include <stdexcept>

namespace {

TEST(common_Scrambler, KnownVectors)
{
    // Each output byte feeds the next. For "AAA" with key "ab" and start 0: 0 + 0x41 is 0x41, xor
    // 'a' gives 0x20; 0x20 + 0x41 is 0x61, xor 'b' gives 0x03; 0x03 + 0x41 is 0x44, xor 'a' again
    // gives 0x25.
    const struct
    {
        const char* src;
        const char* key;
        int start;
        const char* hex;
    } cases[] = {
        {"123456", "qetnub", 0, "0040173E1C2438"},
        {"123456", "qetnub", 200, "C888DF67F55EF6"},
        {"AAA", "ab", 0, "00200325"}, // the key starts again after its last character
        {"Z", "wumbot", 250, "FA22"}, // (250 + 90) mod 255 = 85, 85 xor 'w' = 0x22
        {"", "qetnub", 0x3C, "3C"},
    };
    for (const auto& c : cases) {
        const QString src = QString::fromUtf8(c.src);
        const QString key = QString::fromUtf8(c.key);
        const QString hex = QString::fromLatin1(c.hex);
        EXPECT_EQ(EncrypStr(src, key, quint8(c.start)), hex) << c.src << " / " << c.key;
        EXPECT_EQ(UncrypStr(hex, key), src) << c.hex;
        EXPECT_EQ(UncrypStr(hex.toLower(), key), src) << c.hex;
    }
}

TEST(common_Scrambler, EmptyKeyIsTheDefaultKey)
{
    for (int start : {0, 77, 255}) {
        EXPECT_EQ(EncrypStr("card-4711", "", quint8(start)), EncrypStr("card-4711", "wumbot", quint8(start)));
        EXPECT_EQ(UncrypStr(EncrypStr("card-4711", "wumbot", quint8(start)), ""), "card-4711");
    }
    EXPECT_NE(EncrypStr("card-4711", "qetnub", 0), EncrypStr("card-4711", "", 0));
}

TEST(common_Scrambler, PrintableAsciiRoundTrips)
{
    QString ascii;
    for (char16_t c = 32; c < 127; ++c)
        ascii.append(QChar(c));
    const QString keys[] = {"", "qetnub", "a", "zzzzzzzzzzzz", QStringLiteral("密钥")};
    for (const QString& key : keys) {
        // The starts 254 and 255 lie at the modulus of 255, where the sum wraps on the first
        // character.
        for (int start : {0, 1, 127, 254, 255}) {
            const QString hex = EncrypStr(ascii, key, quint8(start));
            ASSERT_EQ(hex.size(), 2 + 2 * ascii.size());
            EXPECT_EQ(UncrypStr(hex, key), ascii) << key.toStdString() << " " << start;
        }
    }
}

// Two hex digits per character cannot carry a Chinese character: it comes back reduced modulo 255.
TEST(common_Scrambler, ChineseTextComesBackReduced)
{
    const QString text = QStringLiteral("会员张三");
    const QString hex = EncrypStr(text, "qetnub", 9);
    ASSERT_EQ(hex.size(), 2 + 2 * text.size());
    const QString back = UncrypStr(hex, "qetnub");
    ASSERT_EQ(back.size(), text.size());
    EXPECT_NE(back, text);
    // 会 is U+4F1A, or 20250, and 20250 mod 255 is 105, so it comes back as U+0069. A remainder of
    // 0 comes back as 255, which is why the range starts at 1.
    for (qsizetype i = 0; i < text.size(); ++i) {
        EXPECT_EQ(back.at(i).unicode() % 255, text.at(i).unicode() % 255) << i;
        EXPECT_TRUE(back.at(i).unicode() >= 1 && back.at(i).unicode() <= 255) << i;
    }
}

TEST(common_Scrambler, RandomStartVaries)
{
    QSet<QString> starts;
    for (int i = 0; i < 64; ++i) {
        const QString hex = EncrypStr("123456", "qetnub");
        ASSERT_EQ(hex.size(), 14);
        EXPECT_EQ(UncrypStr(hex, "qetnub"), "123456");
        starts.insert(hex.left(2));
    }
    // Asking for just two different starts in 64 draws keeps chance repeats from failing the test.
    EXPECT_GT(starts.size(), 1);
}

TEST(common_Scrambler, EmptyTextBothWays)
{
    EXPECT_EQ(UncrypStr("", "qetnub"), "");
    EXPECT_EQ(UncrypStr("", ""), "");
    for (int start : {0, 0xA5, 255}) {
        const QString hex = EncrypStr("", "", quint8(start));
        EXPECT_EQ(hex.size(), 2);
        EXPECT_EQ(UncrypStr(hex, ""), "");
    }
}

TEST(common_Scrambler, MalformedTextIsAnError)
{
    // Odd lengths, letters beyond F, an inner space, a sign, a 0x prefix and non-ASCII digits must
    // all be refused. Several cases have an even length, so checking the length alone is not
    // enough.
    const char* cases[] = {"0", "004", "0G", "0040173E1C24 8", "00-1", "XY40", "0x40", "٠٠"};
    for (const char* c : cases)
        EXPECT_THROW(UncrypStr(QString::fromUtf8(c), "qetnub"), std::invalid_argument) << c;
}

} // namespace

namespace {

TEST(common_PayScrambler, RoundTripsWhatItKeepsAndSaysWhatItCannot)
{
    const struct
    {
        const char* value;
        bool keeps;
    } cases[] = {
        {"wx8888888888888888", true},
        {"1900000109", true},
        {"2021000123456789", true},
        {"Sunavel软件消费", true},
        {"a b", true},                                                            // an inner space
        {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567", true},   // 60
        {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", false}, // 61
        {"tab\there", false},
        {"end\xc2\xa0", false}, // U+00A0 scrambles to a space, which the cut takes
        {"\xc2\x85x", false},   // U+0085 is a control character
        {"", true},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(jmKeeps(value), c.keeps);
        // Values that are not kept are not scrambled here, since no round trip is promised for
        // them.
        if (c.keeps) {
            const QString stored = jm(value);
            EXPECT_EQ(jm(stored), value);
            EXPECT_LE(stored.size(), kPayScrambleWidth);
            // Empty text scrambles to itself, so it is left out of this comparison.
            if (!value.isEmpty()) {
                EXPECT_NE(stored, value);
            }
        }
    }
}

TEST(common_PayScrambler, CutsTrailingSpacesAndControlCharacters)
{
    // 'A' ^ 0x80 is 0xC1; the field's padding is cut, so the stored text is as long as the input.
    EXPECT_EQ(jm(QStringLiteral("AB")), QString(QChar(0xC1)) + QChar(0xC2));
    EXPECT_EQ(jm(QString(QChar(0xA0))), QString()); // scrambles to a space
    EXPECT_EQ(jm(QString()), QString());
}

} // namespace
