#pragma once

#include "platform/data/Currency.h"

#include <QDate>
#include <QString>
#include <optional>

// The sums of one kind of bill line (services or products) that its points come from.
struct LinePointSums
{
    zd::Currency amount;      // sum of ZJE
    zd::Currency noPoints;    // sum of tje: the amount of lines that earn points per piece instead
    zd::Currency piecePoints; // sum of zjf
};

// Everything the bill's points depend on besides its lines.
struct PointsRules
{
    zd::Currency servicesJf; // money spent per point on services; 0: services earn nothing
    zd::Currency productJf;  // the same for products
    bool doublePointsDay = false;
    bool birthdayDoubles = false; // the shop's Member_Birthday switch
};

// The member the bill is for; a walk-in earns no points.
struct PointsMember
{
    bool walkIn = false;
    QString birthday; // text ending with "mm-dd", solar or lunar as srzt says
    int srzt = 0;     // 0 solar, 1 lunar, 3 no birthday calendar
};

// The points of a bill: for each kind with a rate, the whole part of (amount - noPoints) / rate
// plus the piece points; never below 0; doubled on a double-points day, and doubled again on the
// member's birthday (solar "mm-dd" of today, or lunar "MM-DD" of today) when the shop's switch is
// on and there are points. Nothing for a walk-in: the bill's field keeps its value.
std::optional<zd::Currency> billPoints(const LinePointSums& services, const LinePointSums& products,
                                       const PointsRules& rules, const PointsMember& member,
                                       const QDate& today);

// The points a bill books: the whole part of the points field's value as it shows it with two
// decimals (7.999 shows "8.00" and books 8).
int bookedPoints(zd::Currency shownValue);
