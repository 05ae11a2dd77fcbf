#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

// Lunar years 1901 to 2050. Word y - 1901: bit 15 is month 1, one bit lower per month in order,
// the leap month taking the bit after the month it follows; a set bit is a 30-day month.
extern const quint16 gLunarMonthDay[150];
// Leap month of year y (0 for none): high nibble of byte (y - 1901) / 2 for even y - 1901, else low.
extern const quint8 gLunarMonth[75];

// Formats 1 (lunar "MM-DD"), 2 "yyyy-MM-d", 3 "yyyy/MM/d", 4 "yyyy年MM月d日", 5 and 6 as 4 in Chinese
// digits. Any other format or an invalid day gives an empty text. Format 1 of a day outside the
// tables gives "00-00", which matches no birthday.
QString FormatDate(const QDate& day, int format);

// Lunar date of a solar day from 1901-01-01 to the last day of lunar 2050; a day in a leap month
// carries the number of the month it follows. Outside that range: false and 0, 0, 0.
bool GetLunarDate(const QDate& day, quint16& year, quint16& month, quint16& lunarDay);

// 0 for no leap month and for years outside the tables.
int GetLeapMonth(int year);

// Days of the month in the low 16 bits, of the leap month that follows it (0 for none) in the high
// 16 bits. Years up to 1900 give 30; later years outside the tables and months outside 1 to 12 give 0.
quint32 LunarMonthDays(int year, int month);

// Days of the year, leap month included; 360 up to 1900, 0 after 2050.
int LunarYearDays(int year);
