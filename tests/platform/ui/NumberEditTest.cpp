/*
 * Checks a number field whose count of decimals is chosen at construction: typed keys are filtered
 * to fit it, and values set from code are shown with exactly that many decimals.
 */
#include "UiTestSupport.h"

#include "platform/ui/NumberEdit.h"

#include <QTest>
#include <gtest/gtest.h>

using zd::Currency;
using zd::NumberEdit;

TEST(NumberEditTest, TypingKeepsToTheDecimalsAndTakesNoSign)
{
    struct Case
    {
        int decimals;
        const char* typed;
        const char* shown;
        qint64 raw; // the value, scaled by 10000
    };
    // With 0 decimals the point itself is refused, so the digits close up: "12.5" becomes 125,
    // which is 1250000 when scaled by 10000.
    const Case cases[] = {
        {2, "12.345", "12.34", 123400},
        {2, "-5", "5", 50000},
        {3, "1.0015", "1.001", 10010},
        {3, "0.5", "0.5", 5000},
        {0, "12.5", "125", 1250000},
        {0, "abc7", "7", 70000},
        {2, ".", ".", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NumberEdit edit(c.decimals);
        edit.clear();
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(edit.value().raw(), c.raw);
    }
}

TEST(NumberEditTest, ShowsEveryDecimalAndReadsWholeNumbers)
{
    NumberEdit money(2);
    EXPECT_EQ(money.text(), "0.00");
    // Raw 26750 is 2.675, which shows rounded as 2.68.
    money.setValue(Currency::fromRaw(26750));
    EXPECT_EQ(money.text(), "2.68");
    NumberEdit factor(3);
    factor.setValue(1);
    EXPECT_EQ(factor.text(), "1.000");
    // A text set from code, a stored negative factor say, keeps its sign.
    factor.setText("-0.5");
    EXPECT_EQ(factor.value(), -Currency::fromRaw(5000));
    NumberEdit days(0);
    EXPECT_EQ(days.text(), "0");
    days.setText("45");
    EXPECT_EQ(days.intValue(), 45);
    days.clear();
    // An empty field reads as 0.
    EXPECT_EQ(days.intValue(), 0);
}
