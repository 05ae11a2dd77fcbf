/*
 * Checks the lunar calendar functions and the date formatting against known dates and against each
 * other. The tables cover lunar 1901 to 2050; some tests pin single entries and dates, while
 * others sum all years or walk all days, so that tables, month lengths and conversion must agree.
 * Years and dates outside the range have fixed neutral results, which are checked as well. A leap
 * month carries the number of the month it follows, so a converted date alone does not tell the
 * two apart.
 */
#include "common/Calendar.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

struct Lunar
{
    int year, month, day;
};

// Drops the success flag of GetLunarDate. A date outside the supported range therefore shows up as
// 0, 0, 0.
Lunar lunarOf(const QDate& day)
{
    quint16 y = 0, m = 0, d = 0;
    GetLunarDate(day, y, m, d);
    return {y, m, d};
}

TEST(common_Lunar, TablesHoldTheKnownRows)
{
    EXPECT_EQ(gLunarMonthDay[0], 0x4AE0);
    EXPECT_EQ(gLunarMonthDay[1], 0xA570);
    EXPECT_EQ(gLunarMonthDay[2], 0x5268);
    EXPECT_EQ(gLunarMonth[0], 0x00);
    // Leap months are packed two years to a byte, which is why 75 bytes serve 150 years. This byte
    // belongs to 1903 and 1904, with the earlier year in the high half: 5 for 1903.
    EXPECT_EQ(gLunarMonth[1], 0x50);
    EXPECT_EQ(std::size(gLunarMonthDay), 150u);
    EXPECT_EQ(std::size(gLunarMonth), 75u);
}

TEST(common_Lunar, LeapMonths)
{
    const struct
    {
        // The value is the month that is followed by its leap month, or 0 when the year has none.
        // Years outside the tables also give 0.
        int year, leap;
    } cases[] = {{1901, 0},  {1902, 0}, {1903, 5}, {1917, 2}, {1922, 5}, {1984, 10}, {1987, 6},
                 {2000, 0},  {2001, 4}, {2012, 4}, {2020, 4}, {2023, 2}, {2024, 0},  {2025, 6},
                 {2033, 11}, {2050, 3}, {1900, 0}, {2051, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetLeapMonth(c.year), c.leap) << c.year;
}

TEST(common_Lunar, MonthDaysFollowTheBitLayout)
{
    const struct
    {
        int year, month;
        // The low 16 bits hold the length of the ordinary month, the high 16 bits that of its leap
        // month, or 0 if there is none. A set table bit means 30 days, a clear one 29. Month m
        // sits on bit 16 - m, and one bit lower once the leap month has passed.
        quint32 days;
    } cases[] = {
        {1901, 1, 29},               // 4AE0: bit 15 clear
        {1901, 2, 30},               // bit 14 set
        {1901, 12, 29},              // bit 4 clear
        {1902, 1, 30},               // A570: bit 15 set
        {1903, 4, 30},               // 5268: bit 12 set
        {1903, 5, 29 | (29u << 16)}, // month 5 on bit 11, its leap month on bit 10, both clear
        {1903, 6, 30},               // bit 9 set: one bit lower after the leap month
        {1903, 12, 30},              // bit 3 set
        {1900, 7, 30},               // before the tables
        {-5, 1, 30},
        {2051, 1, 0}, // after the tables
        {2020, 0, 0},
        {2020, 13, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LunarMonthDays(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(common_Lunar, EveryYearHasALunisolarLength)
{
    qint64 total = 0;
    for (int year = 1901; year <= 2050; ++year) {
        const int days = LunarYearDays(year);
        // Twelve months of 29 or 30 days make about 354 days; a leap month adds one more, hence
        // the second range.
        if (GetLeapMonth(year) == 0)
            EXPECT_TRUE(days >= 353 && days <= 355) << year << ": " << days;
        else
            EXPECT_TRUE(days >= 383 && days <= 385) << year << ": " << days;
        total += days;
    }
    // Lunar 1901 to 2050 run from new year 1901-02-19 to the eve of new year 2051-02-11.
    EXPECT_EQ(total, QDate(1901, 2, 19).daysTo(QDate(2051, 2, 11)));
    // The 13 month bits of 0x5268 contain six set ones: 13 × 29 + 6 = 383.
    EXPECT_EQ(LunarYearDays(1903), 383);
    // Before the tables each month counts as 30 days, so the year has 12 × 30 = 360. After them
    // the length is 0.
    EXPECT_EQ(LunarYearDays(1900), 360);
    EXPECT_EQ(LunarYearDays(2051), 0);
}

TEST(common_Lunar, KnownDates)
{
    // The first weeks of 1901 still belong to lunar 1900, which has no table entry, yet they must
    // convert: month 11 ends on day 29 and month 12 on day 30. For the leap months, two solar
    // dates map to the same lunar one, as 2020-04-23 and 2020-05-23 both give month 4, day 1.
    const struct
    {
        QDate solar;
        Lunar lunar;
    } cases[] = {
        // The end of lunar 1900 and the first day of the tables.
        {QDate(1901, 1, 1), {1900, 11, 11}},
        {QDate(1901, 1, 19), {1900, 11, 29}},
        {QDate(1901, 1, 20), {1900, 12, 1}},
        {QDate(1901, 2, 18), {1900, 12, 30}},
        {QDate(1901, 2, 19), {1901, 1, 1}},
        {QDate(1901, 3, 19), {1901, 1, 29}},
        {QDate(1901, 3, 20), {1901, 2, 1}},
        // New years and their eves.
        {QDate(2024, 2, 9), {2023, 12, 30}},
        {QDate(2024, 2, 10), {2024, 1, 1}},
        {QDate(2024, 3, 5), {2024, 1, 25}},
        {QDate(2024, 3, 11), {2024, 2, 2}},
        {QDate(2025, 1, 28), {2024, 12, 29}},
        {QDate(2025, 1, 29), {2025, 1, 1}},
        // A leap month reports the month it follows.
        {QDate(2020, 4, 23), {2020, 4, 1}},
        {QDate(2020, 5, 22), {2020, 4, 30}},
        {QDate(2020, 5, 23), {2020, 4, 1}},
        {QDate(2020, 6, 21), {2020, 5, 1}},
        {QDate(2023, 2, 20), {2023, 2, 1}},
        {QDate(2023, 3, 22), {2023, 2, 1}},
        {QDate(2023, 4, 20), {2023, 3, 1}},
        {QDate(2033, 11, 22), {2033, 11, 1}},
        {QDate(2033, 12, 22), {2033, 11, 1}},
        {QDate(2034, 1, 20), {2033, 12, 1}},
        {QDate(1917, 3, 23), {1917, 2, 1}},
        {QDate(1987, 7, 26), {1987, 6, 1}},
        // New moons a few minutes from midnight in China.
        {QDate(2018, 11, 7), {2018, 9, 30}},
        {QDate(2018, 11, 8), {2018, 10, 1}},
        {QDate(2012, 8, 17), {2012, 7, 1}},
    };
    for (const auto& c : cases) {
        const Lunar got = lunarOf(c.solar);
        EXPECT_EQ(got.year, c.lunar.year) << c.solar.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(got.month, c.lunar.month) << c.solar.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(got.day, c.lunar.day) << c.solar.toString(Qt::ISODate).toStdString();
    }
}

TEST(common_Lunar, NewYearsAndTheirEves)
{
    const QDate newYears[] = {QDate(1902, 2, 8),  QDate(1903, 1, 29), QDate(1916, 2, 3),  QDate(1949, 1, 29),
                              QDate(1954, 2, 3),  QDate(1984, 2, 2),  QDate(2000, 2, 5),  QDate(2001, 1, 24),
                              QDate(2008, 2, 7),  QDate(2010, 2, 14), QDate(2012, 1, 23), QDate(2020, 1, 25),
                              QDate(2023, 1, 22), QDate(2027, 2, 6),  QDate(2030, 2, 3),  QDate(2033, 1, 31),
                              QDate(2050, 1, 23)};
    for (const QDate& day : newYears) {
        const Lunar first = lunarOf(day);
        EXPECT_EQ(first.year, day.year()) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(first.month, 1) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(first.day, 1) << day.toString(Qt::ISODate).toStdString();
        // The day before a new year must be the last day of month 12 in the previous lunar year,
        // whether that month has 29 or 30 days.
        const Lunar eve = lunarOf(day.addDays(-1));
        EXPECT_EQ(eve.year, day.year() - 1) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(eve.month, 12) << day.toString(Qt::ISODate).toStdString();
        // The mask keeps the ordinary month's length and drops the leap half.
        EXPECT_EQ(quint32(eve.day), LunarMonthDays(eve.year, 12) & 0xFFFF)
            << day.toString(Qt::ISODate).toStdString();
    }
}

// Walks every day of the tables: the date must step by one day inside a month, and a new month
// must start after exactly the days the tables give it.
TEST(common_Lunar, EveryDayStepsThroughTheMonths)
{
    Lunar prev = lunarOf(QDate(1901, 2, 19));
    // Counts the days seen in the current month. It starts at 1 because prev, the first day of
    // lunar 1901, is already one of them.
    int monthLength = 1;
    bool inLeap = false;
    for (QDate day(1901, 2, 20); day <= QDate(2051, 2, 10); day = day.addDays(1)) {
        const Lunar cur = lunarOf(day);
        // Still inside the same month. Anything else has to be the first day of a new one and is
        // checked below.
        if (cur.day == prev.day + 1 && cur.month == prev.month && cur.year == prev.year) {
            ++monthLength;
            prev = cur;
            continue;
        }
        ASSERT_EQ(cur.day, 1) << day.toString(Qt::ISODate).toStdString();
        const quint32 days = LunarMonthDays(prev.year, prev.month);
        // The month that just ended decides which half of the packed length applies.
        const quint32 expected = inLeap ? days >> 16 : days & 0xFFFF;
        ASSERT_EQ(quint32(monthLength), expected) << day.toString(Qt::ISODate).toStdString();
        // The day went back to 1 while month and year stayed the same, so the leap month begins.
        // In 2020 this happens on May 23, after day 30 of month 4; on June 21 the number moves on
        // to 5.
        const bool leapStarts = !inLeap && cur.month == prev.month && cur.year == prev.year;
        if (leapStarts)
            ASSERT_EQ(GetLeapMonth(cur.year), cur.month) << day.toString(Qt::ISODate).toStdString();
        else if (cur.year == prev.year)
            ASSERT_EQ(cur.month, prev.month + 1) << day.toString(Qt::ISODate).toStdString();
        else
            ASSERT_TRUE(cur.year == prev.year + 1 && cur.month == 1 && prev.month == 12)
                << day.toString(Qt::ISODate).toStdString();
        // False again at the next month change, since a leap month is followed by an ordinary one.
        inLeap = leapStarts;
        monthLength = 1;
        prev = cur;
    }
}

TEST(common_Lunar, LastDayOfTheTables)
{
    // The walk above checks a month's length only when the next month begins, so the last month of
    // the tables is checked here.
    const Lunar last = lunarOf(QDate(2051, 2, 10));
    EXPECT_EQ(last.year, 2050);
    EXPECT_EQ(last.month, 12);
    EXPECT_EQ(quint32(last.day), LunarMonthDays(2050, 12) & 0xFFFF);
}

TEST(common_Lunar, OutsideTheTablesIsNeutral)
{
    for (const QDate& day :
         {QDate(1900, 12, 31), QDate(1800, 1, 1), QDate(2051, 2, 11), QDate(2100, 6, 1), QDate()}) {
        // Starts from 7 so that the zeros below prove the outputs are written even when the call
        // returns false.
        quint16 y = 7, m = 7, d = 7;
        EXPECT_FALSE(GetLunarDate(day, y, m, d)) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(y, 0);
        EXPECT_EQ(m, 0);
        EXPECT_EQ(d, 0);
    }
    // Format 1 prints the lunar month and day, so the neutral zeros come out as 00-00, not as an
    // empty text.
    EXPECT_EQ(FormatDate(QDate(2051, 2, 11), 1), "00-00");
    EXPECT_EQ(FormatDate(QDate(1900, 12, 31), 1), "00-00");
}

TEST(common_FormatDate, Formats)
{
    // Format 1 is the lunar date: 2024-03-05 is month 1, day 25. Formats 2 to 4 pad the month but
    // not the day, giving 2024-03-5, and pad the year to four digits, as in 0987. Formats 5 and 6
    // write Chinese numerals digit by digit. Unknown formats and an invalid date give an empty
    // text.
    const struct
    {
        QDate day;
        int format;
        const char* text;
    } cases[] = {
        {QDate(2024, 3, 5), 1, "01-25"},
        {QDate(2024, 3, 5), 2, "2024-03-5"},
        {QDate(2024, 3, 5), 3, "2024/03/5"},
        {QDate(2024, 3, 5), 4, "2024年03月5日"},
        {QDate(2024, 3, 5), 5, "二○二四年○三月五日"},
        {QDate(2024, 3, 5), 6, "贰零贰肆年零叁月伍日"},
        {QDate(2024, 3, 5), 0, ""},
        {QDate(2024, 3, 5), 7, ""},
        {QDate(2024, 12, 25), 2, "2024-12-25"},
        {QDate(1901, 1, 1), 1, "11-11"},
        {QDate(1901, 2, 19), 1, "01-01"},
        {QDate(987, 6, 10), 2, "0987-06-10"},
        // A leap-month day reads like the ordinary month of the same number.
        {QDate(2020, 4, 25), 1, "04-03"},
        {QDate(2020, 5, 25), 1, "04-03"},
        {QDate(), 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDate(c.day, c.format), QString::fromUtf8(c.text))
            << c.day.toString(Qt::ISODate).toStdString() << " format " << c.format;
}

} // namespace
