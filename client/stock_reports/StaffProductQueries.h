#pragma once

#include <QDate>
#include <QString>

// The statements of the staff and product sales reports. Days compare the first ten characters
// of Date_Time, both ends included; every typed text goes through the quoting routine.

// The choice of the staff performance drop-down that stands for every staff member.
inline constexpr char kAllStaff[] = "所有员工";

// Commission per staff member of the days; a non-empty name keeps that name's rows only, matched
// exactly.
QString staffCommissionSummarySql(const QDate& from, const QDate& to, const QString& staff);
// The commission rows one by one with the member's name, newest first; the same filters.
QString staffCommissionDetailSql(const QDate& from, const QDate& to, const QString& staff);

// The bill lines of the days served or sold by staff: product lines, or service and package
// service lines. A name keeps the lines whose staff list contains it anywhere; kAllStaff (or no
// name) every line with a staff list. Voided bills have no lines left.
QString staffLinesSql(const QDate& from, const QDate& to, const QString& staff, bool services);

// Product sales of the days, voided bills left out: per product (every branch), or row by row
// newest first. `categories` is the quoted in-list of the category filter (empty: all); `search`
// keeps the products whose number, name or name code contains it. Outside the head office the
// rows stay those of `chainId`; withCost adds the cost "zcb" and profit "zlr" of each row.
QString productSalesSummarySql(const QDate& from, const QDate& to, const QString& search,
                               const QString& categories);
QString productSalesDetailSql(const QDate& from, const QDate& to, const QString& search,
                              const QString& categories, const QString& chainId, bool withCost);
