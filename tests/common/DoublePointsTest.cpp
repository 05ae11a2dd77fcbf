/*
 * Checks the rule that decides whether points count double on a given day. Mode 1 compares the day
 * with a begin and end date, mode 2 looks up its weekday in a text of flags, and mode 0 is off.
 * The day is passed in, so the results do not depend on the system clock.
 */
#include "common/DoublePoints.h"

#include <gtest/gtest.h>

TEST(common_DoublePoints, ModesOfTheShopRule)
{
    const QDate saturday(2024, 6, 1);
    const QDate sunday(2024, 6, 2);
    const QDate monday(2024, 6, 3);
    struct Case
    {
        const char* what;
        int mode;
        const char* begin;
        const char* end;
        // Seven flags from Monday to Sunday; a text too short to reach the day, such as "111" on a
        // Sunday, counts as not set.
        const char* week;
        QDate today;
        // An empty optional means the mode is not known, which is different from a plain no.
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"Sunday is the seventh flag", 2, "", "", "0000001", sunday, true},
        {"Sunday flag on a Monday", 2, "", "", "0000001", monday, false},
        {"Monday is the first flag", 2, "", "", "1000000", monday, true},
        {"Monday flag on a Sunday", 2, "", "", "1000000", sunday, false},
        {"Saturday is the sixth flag", 2, "", "", "0000010", saturday, true},
        {"short week text", 2, "", "", "111", sunday, false},
        {"begin and end today", 1, "2024-06-02", "2024-06-02", "", sunday, true},
        {"range around today", 1, "2024-05-01", "2024-06-30", "", sunday, true},
        {"range with time stamps", 1, "2024-06-02 18:00:00", "2024-06-02 08:00:00", "", sunday, true},
        {"begin after end", 1, "2024-06-30", "2024-05-01", "", sunday, false},
        {"ended yesterday", 1, "2024-05-01", "2024-06-01", "", sunday, false},
        {"begins tomorrow", 1, "2024-06-03", "2024-06-30", "", sunday, false},
        {"no days set", 1, "", "", "", sunday, false},
        {"mode off", 0, "2024-05-01", "2024-06-30", "1111111", sunday, false},
        {"unknown mode", 3, "2024-05-01", "2024-06-30", "1111111", sunday, std::nullopt},
        {"negative mode", -1, "", "", "1111111", sunday, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zd::Double_Jf(c.mode, c.begin, c.end, c.week, c.today), c.expected);
    }
}
