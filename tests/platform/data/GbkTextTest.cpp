/*
 * Checks the GBK conversion in both directions against known byte sequences, and that characters
 * GBK cannot hold turn into question marks.
 */
#include "platform/data/GbkText.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct GbkCase
{
    const char* utf8;
    const char* gbkHex;
};

void PrintTo(const GbkCase& c, std::ostream* os)
{
    *os << c.gbkHex;
}

class DataGbkText : public ::testing::TestWithParam<GbkCase>
{
};

TEST_P(DataGbkText, EncodesDecodesAndCountsBytes)
{
    const QString text = QString::fromUtf8(GetParam().utf8);
    const QByteArray expected = QByteArray::fromHex(GetParam().gbkHex);
    EXPECT_EQ(zd::toGbk(text).toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(zd::fromGbk(expected), text);
    // The length counts encoded bytes, not characters: a中b is 1 + 2 + 1 = 4.
    EXPECT_EQ(zd::gbkLength(text), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Data, DataGbkText,
                         ::testing::Values(GbkCase{"", ""}, GbkCase{"abc", "616263"},
                                           GbkCase{"中文", "d6d0cec4"}, GbkCase{"a中b", "61d6d062"},
                                           GbkCase{"会员卡", "bbe1d4b1bfa8"},
                                           GbkCase{"￥12.50", "a3a431322e3530"}, GbkCase{"€", "80"},
                                           GbkCase{"\xe9\xbe\x98", "fd93"}));

TEST(DataGbkTextLimits, CharactersOutsideGbkBecomeQuestionMarks)
{
    // The literal is split because a b straight after \x80 would be read as another hex digit.
    EXPECT_EQ(zd::toGbk(QString::fromUtf8("a\xf0\x9f\x98\x80"
                                          "b")),
              QByteArray("a?b"));
    // One character, though two UTF-16 units, so it must give a single question mark.
    EXPECT_EQ(zd::gbkLength(QString::fromUtf8("\xf0\x9f\x98\x80")), 1);
}

} // namespace
