/*
 * Checks the money field from both sides: typed keys are filtered one by one as they arrive, while
 * amounts set from code are rounded to two decimals.
 */
#include "UiTestSupport.h"

#include "platform/ui/MoneyEdit.h"

#include <QTest>
#include <gtest/gtest.h>

using zd::Currency;
using zd::MoneyEdit;

// What the operator types is what a two-decimal amount without a sign can hold.
TEST(ui_MoneyEdit, TypingKeepsTwoDecimalsAndNoSign)
{
    struct Case
    {
        const char* typed;
        const char* shown;
        const char* value;
    };
    // A key that does not fit is dropped and typing goes on: in "12.345" the 5 is refused, not
    // rounded, and in "1.2.3" the second point is lost, leaving 1.23.
    const Case cases[] = {
        {"150", "150", "150"},
        {"12.345", "12.34", "12.34"},
        {"-5", "5", "5"},
        {"1.2.3", "1.23", "1.23"},
        {"abc=", "", "0"},
        {".", ".", "0"},
        {"7.", "7.", "7"},
        {"0.05", "0.05", "0.05"},
        {"1234567890123", "123456789012", "123456789012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MoneyEdit edit;
        EXPECT_EQ(edit.text(), "0.00");
        // Removes the initial "0.00", which would otherwise take up the decimals.
        edit.clear();
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(edit.value(), *Currency::parse(QString::fromLatin1(c.value)));
    }
}

TEST(ui_MoneyEdit, AmountsShowWithTwoDecimalsAndEmptyTextBecomesZero)
{
    MoneyEdit edit;
    edit.setValue(*Currency::parse(u"2.675"));
    EXPECT_EQ(edit.text(), "2.68");
    // Returns whether it had to fill in the zero; existing text stays as it is.
    EXPECT_FALSE(edit.fillEmpty());
    EXPECT_EQ(edit.text(), "2.68");
    edit.clear();
    EXPECT_TRUE(edit.fillEmpty());
    EXPECT_EQ(edit.text(), "0.00");
}
