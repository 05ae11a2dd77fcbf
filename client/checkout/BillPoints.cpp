#include "client/checkout/BillPoints.h"

#include "common/DoublePoints.h"

namespace {

// Whole points of the amount that earns by amount, plus the piece points.
zd::Currency kindPoints(const LinePointSums& sums, zd::Currency rate)
{
    const zd::Currency earning = sums.amount - sums.noPoints;
    // Both are counts of ten-thousandths, so their integer quotient is the whole part.
    return zd::Currency(earning.raw() / rate.raw()) + sums.piecePoints;
}

} // namespace

std::optional<zd::Currency> billPoints(const LinePointSums& services, const LinePointSums& products,
                                       const PointsRules& rules, const PointsMember& member,
                                       const QDate& today)
{
    if (member.walkIn)
        return std::nullopt;
    zd::Currency points;
    if (!rules.servicesJf.isZero())
        points += kindPoints(services, rules.servicesJf);
    if (!rules.productJf.isZero())
        points += kindPoints(products, rules.productJf);
    if (points < zd::Currency())
        points = zd::Currency();
    if (rules.doublePointsDay)
        points = points * 2;
    if (!points.isZero() && rules.birthdayDoubles && zd::IsBirthday(member.srzt, member.birthday, today))
        points = points * 2;
    return points;
}

int bookedPoints(zd::Currency shownValue)
{
    const zd::Currency shown = *zd::Currency::parse(shownValue.format2());
    return int(shown.raw() / zd::Currency::Scale);
}
