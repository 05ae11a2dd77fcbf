/*
 * Converts solar days to lunar dates and formats days as text. GetLunarDate counts the days since
 * 1901-01-01, takes off whole lunar years and then months, and what is left is the day. The
 * lengths come from LunarMonthDays, which decodes the two packed tables with the help of
 * GetLeapMonth. FormatDate uses the lunar date for format 1 only.
 */
#include "common/Calendar.h"

#include <iterator>

namespace {

constexpr int kFirstYear = 1901;
// The last year follows from the table size: 1901 + 150 - 1 = 2050. The assertion below makes sure
// the leap table, with two years to a byte, covers as many years.
constexpr int kLastYear = kFirstYear + int(std::size(gLunarMonthDay)) - 1;
static_assert(std::size(gLunarMonth) * 2 >= std::size(gLunarMonthDay));

// Solar 1901-02-19 is lunar 1901-01-01; the 49 days before it close lunar 1900.
constexpr int kDaysOf1900 = 49;

const char16_t kDigits5[] = u"○一二三四五六七八九";
const char16_t kDigits6[] = u"零壹贰叁肆伍陆柒捌玖";

bool inTables(int year)
{
    return year >= kFirstYear && year <= kLastYear;
}

QString chineseDigits(const QString& text, const char16_t* digits)
{
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(digits[c.unicode() - '0']);
    }
    return out;
}

} // namespace

int GetLeapMonth(int year)
{
    if (!inTables(year))
        return 0;
    const int offset = year - kFirstYear;
    const quint8 both = gLunarMonth[offset / 2];
    // 1903 has offset 2 and reads the high nibble of byte 1; 1904 has offset 3 and reads the low
    // nibble of the same byte.
    return offset % 2 == 0 ? both >> 4 : both & 0x0F;
}

quint32 LunarMonthDays(int year, int month)
{
    if (year < kFirstYear)
        return 30;
    if (year > kLastYear || month < 1 || month > 12)
        return 0;
    const quint16 word = gLunarMonthDay[year - kFirstYear];
    const int leap = GetLeapMonth(year);
    // The leap month's own bit pushes later months down by one. With leap month 4, months 1 to 4
    // use bits 15 to 12, the leap month bit 11 and month 5 bit 10.
    const int bit = leap == 0 || month <= leap ? 16 - month : 15 - month;
    quint32 days = (word >> bit) & 1 ? 30 : 29;
    if (month == leap)
        days |= quint32((word >> (15 - leap)) & 1 ? 30 : 29) << 16;
    return days;
}

int LunarYearDays(int year)
{
    int total = 0;
    for (int month = 1; month <= 12; ++month) {
        const quint32 days = LunarMonthDays(year, month);
        total += int(days & 0xFFFF) + int(days >> 16);
    }
    return total;
}

bool GetLunarDate(const QDate& day, quint16& year, quint16& month, quint16& lunarDay)
{
    year = month = lunarDay = 0;
    if (!day.isValid())
        return false;
    qint64 n = QDate(kFirstYear, 1, 1).daysTo(day);
    if (n < 0)
        return false;
    if (n < kDaysOf1900) {
        // Month 11 of 1900 began on 1900-12-22, month 12 (30 days) on 1901-01-20.
        year = 1900;
        month = n > 18 ? 12 : 11;
        // n = 0 gives day 11 of month 11, n = 18 its day 29, and n = 19 day 1 of month 12.
        lunarDay = quint16(n > 18 ? n - 18 : n + 11);
        return true;
    }
    n -= kDaysOf1900;
    int y = kFirstYear;
    while (y <= kLastYear && n >= LunarYearDays(y)) {
        n -= LunarYearDays(y);
        ++y;
    }
    if (y > kLastYear)
        return false;
    // n is now less than the year's length, so the walk stops inside month 12 at the latest.
    int m = 1;
    for (; m <= 12; ++m) {
        const quint32 days = LunarMonthDays(y, m);
        if (n < qint64(days & 0xFFFF))
            break;
        n -= days & 0xFFFF;
        const qint64 leapDays = days >> 16;
        if (leapDays == 0)
            continue;
        // Stopping here leaves m at the month the leap month follows, while n already counts from
        // the leap month's first day.
        if (n < leapDays)
            break;
        n -= leapDays;
    }
    year = quint16(y);
    month = quint16(m);
    // n is a zero-based offset, hence the 1 added.
    lunarDay = quint16(n + 1);
    return true;
}

QString FormatDate(const QDate& day, int format)
{
    if (!day.isValid())
        return {};
    const QString y = QStringLiteral("%1").arg(day.year(), 4, 10, QLatin1Char('0'));
    const QString m = QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
    const QString d = QString::number(day.day());
    switch (format) {
    case 1: {
        quint16 ly, lm, ld;
        // The result can be ignored, because a failed conversion sets all three values to 0.
        GetLunarDate(day, ly, lm, ld);
        return QStringLiteral("%1-%2").arg(lm, 2, 10, QLatin1Char('0')).arg(ld, 2, 10, QLatin1Char('0'));
    }
    case 2:
        return y + u'-' + m + u'-' + d;
    case 3:
        return y + u'/' + m + u'/' + d;
    case 4:
        return y + u'年' + m + u'月' + d + u'日';
    case 5:
        // Digits are replaced one by one, not read as numbers: day 10 becomes "一○", and the
        // separators stay.
        return chineseDigits(FormatDate(day, 4), kDigits5);
    case 6:
        return chineseDigits(FormatDate(day, 4), kDigits6);
    default:
        return {};
    }
}
