/*
 * Checks the points arithmetic on its own, without a form or a server. A table of bills goes
 * through billPoints, which combines service sums, product sums, rates, the member's birthday and
 * the day; a second table covers how bookedPoints turns the shown points into the whole number
 * that is booked.
 */
#include "client/checkout/BillPoints.h"

#include <gtest/gtest.h>

using zd::Currency;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid amount.
Currency m(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// The sums are amount, the part of it on lines with piece points, and those points. The rules are
// service rate, product rate, double day and birthday switch. A walk-in expects no value at all,
// which is different from 0.
struct PointsCase
{
    const char* name;
    LinePointSums services;
    LinePointSums products;
    PointsRules rules;
    PointsMember member;
    QDate today;
    std::optional<Currency> points;
};

// 2024-02-10 is the first day of the first lunar month.
const QDate kNewYear(2024, 2, 10);
// Same month and day as the solar member's birthday, so it is plain only for the others.
const QDate kPlainDay(2024, 5, 20);

TEST(client_BillPoints, PointsOfTheBillLines)
{
    const PointsRules tenPerPoint{m("10"), m("20"), false, true};
    const PointsMember solar{false, QStringLiteral("1990-05-20"), 0};
    const PointsMember other{false, QStringLiteral("1990-06-01"), 0};
    // Services and products are cut to whole points separately: 95 / 10 gives 9 and 59.99 / 20
    // gives 2, and 1 piece point makes 12. Piece points keep their fraction. A rate of 0 drops
    // that side's piece points too. Double day and birthday multiply: 9 x 2 x 2 = 36.
    const PointsCase cases[] = {
        {"amount only", {m("95"), {}, {}}, {}, tenPerPoint, other, kPlainDay, m("9")},
        // 95 + 2 x 20 with 5 points a piece on the second line.
        {"piece points", {m("135"), m("40"), m("10")}, {}, tenPerPoint, other, kPlainDay, m("19")},
        {"services rate 0",
         {m("135"), m("40"), m("10")},
         {m("45"), {}, {}},
         {{}, m("20"), false, false},
         other,
         kPlainDay,
         m("2")},
        {"both rates 0", {m("135"), {}, m("3")}, {m("45"), {}, m("1")}, {}, other, kPlainDay, m("0")},
        {"products add", {m("95"), {}, {}}, {m("59.99"), {}, m("1")}, tenPerPoint, other, kPlainDay, m("12")},
        {"fractional piece points",
         {m("30"), m("30"), m("7.5")},
         {},
         tenPerPoint,
         other,
         kPlainDay,
         m("7.5")},
        {"fractional rate", {m("10"), {}, {}}, {}, {m("0.3"), {}, false, false}, other, kPlainDay, m("33")},
        {"double day", {m("95"), {}, {}}, {}, {m("10"), {}, true, true}, other, kPlainDay, m("18")},
        {"solar birthday", {m("95"), {}, {}}, {}, tenPerPoint, solar, kPlainDay, m("18")},
        {"double day on the birthday",
         {m("95"), {}, {}},
         {},
         {m("10"), {}, true, true},
         solar,
         kPlainDay,
         m("36")},
        {"birthday switch off", {m("95"), {}, {}}, {}, {m("10"), {}, false, false}, solar, kPlainDay, m("9")},
        {"no points nothing to double", {m("5"), {}, {}}, {}, tenPerPoint, solar, kPlainDay, m("0")},
        {"lunar birthday on its lunar day",
         {m("95"), {}, {}},
         {},
         tenPerPoint,
         {false, "01-01", 1},
         kNewYear,
         m("18")},
        {"lunar birthday not on the same solar digits",
         {m("95"), {}, {}},
         {},
         tenPerPoint,
         {false, "1990-02-10", 1},
         kNewYear,
         m("9")},
        {"solar digits on a lunar-looking day",
         {m("95"), {}, {}},
         {},
         tenPerPoint,
         {false, "1990-01-01", 0},
         kNewYear,
         m("9")},
        {"no birthday calendar",
         {m("95"), {}, {}},
         {},
         tenPerPoint,
         {false, "1990-05-20", 3},
         kPlainDay,
         m("9")},
        {"negative rate gives 0",
         {m("95"), {}, {}},
         {},
         {m("-10"), {}, false, false},
         other,
         kPlainDay,
         m("0")},
        {"walk-in", {m("95"), {}, m("5")}, {}, tenPerPoint, {true, "", 0}, kPlainDay, std::nullopt},
    };
    for (const PointsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(billPoints(c.services, c.products, c.rules, c.member, c.today), c.points);
    }
}

TEST(client_BillPoints, TheBillBooksTheWholePartOfTheShownPoints)
{
    // Rounding to two decimals comes first, then the fraction is cut: 7.995 becomes 8.00 and books
    // 8, while 7.994 becomes 7.99 and books 7.
    const std::pair<const char*, int> cases[] = {
        {"7.999", 8}, {"7.994", 7}, {"7.995", 8}, {"0", 0}, {"19", 19}, {"0.5", 0}, {"36.75", 36},
    };
    for (const auto& [shown, booked] : cases)
        EXPECT_EQ(bookedPoints(m(shown)), booked) << shown;
}

} // namespace
