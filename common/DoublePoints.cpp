/*
 * Decides whether a day earns double points and whether it is a member's birthday. Both checks
 * compare text: dayText brings stored days into one padded form for the date range, and birthdays
 * are matched by their ending, with the lunar form taken from FormatDate.
 */
#include "common/DoublePoints.h"

#include "common/Calendar.h"

#include <QRegularExpression>

namespace zd {

namespace {

// A stored day, with or without a time after it, as "yyyy-mm-dd"; empty when it does not read.
QString dayText(const QString& stored)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:\\s.*)?$"));
    const QRegularExpressionMatch m = pattern.match(stored);
    if (!m.hasMatch())
        return {};
    // Padding makes text order equal date order: unpadded, "2024-3-5" would sort after
    // "2024-10-01". A day such as 2023-02-30 is rejected as invalid.
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

std::optional<bool> Double_Jf(int Double_zt, const QString& Double_Begin, const QString& Double_End,
                              const QString& Double_Week, const QDate& today)
{
    switch (Double_zt) {
    case 0:
        return false;
    case 1: {
        const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
        const QString begin = dayText(Double_Begin);
        const QString end = dayText(Double_End);
        // The empty checks are needed because an empty begin would sort before every day and so
        // pass the comparison.
        return !begin.isEmpty() && !end.isEmpty() && begin <= day && end >= day;
    }
    case 2: {
        // dayOfWeek counts Monday 1 to Sunday 7, as the flags do.
        const int pos = today.dayOfWeek() - 1;
        // "1000001" matches Monday and Sunday. Flags missing from a short text count as off, and
        // an invalid day gives position -1 and no match.
        return pos >= 0 && pos < Double_Week.size() && Double_Week.at(pos) == QLatin1Char('1');
    }
    default:
        return std::nullopt;
    }
}

bool IsBirthday(int Birthday_zt, const QString& Birthday, const QDate& today)
{
    if (Birthday_zt == 0)
        return Birthday.endsWith(today.toString(QStringLiteral("MM-dd")));
    if (Birthday_zt == 1)
        return Birthday.endsWith(FormatDate(today, 1));
    return false;
}

} // namespace zd
