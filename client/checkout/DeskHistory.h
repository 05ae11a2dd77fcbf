#pragma once

#include <QDate>
#include <QString>

namespace zd {
class ClientDataSet;
class RecordRef;
} // namespace zd

// The queries behind the desk's lists; text values quoted, dates written in the fixed formats.

// The member's saved bills and, when he has a suspended bill, its marker row (id 0), newest first.
QString memberBillsSql(const QString& memberId);
// The lines of a saved bill, and of the member's suspended bill.
QString billLinesSql(const QString& billId);
QString suspendedLinesSql(const QString& memberId);
// Walk-in bills of every branch whose day lies in the range.
QString walkInBillsSql(const QDate& from, const QDate& to);
// The member's package items with uses left: `withEndDate` adds jzrq (the desk's package list),
// otherwise the columns the bill's package rows are made from.
QString memberPackagesSql(const QString& memberId, bool withEndDate);
// Into the row being appended to a package list: the fields every list takes from a package
// query row (id, S_id, s_name, s_price, Package_dj, Package_SYCS, Package_lx), unticked, with its
// kind's text "服务" or "产品".
void setPackageItem(zd::ClientDataSet& target, const zd::RecordRef& row);

// Payment records and points log of the member, newest first.
QString memberPaymentsSql(const QString& memberId);
QString memberPointsSql(const QString& memberId);

// The reminder windows in days: birthday, expiry, return visit, nursing cycle.
struct ReminderWindows
{
    int birthday = 0;
    int expiry = 0;
    int returnVisit = 0;
    int nursing = 0;
};
// The member's reminders on that day: the computed ones (id 0), then his own of the day, in the
// order birthday solar/lunar, expiry, return visit, nursing, one-time, daily, monthly, yearly.
// Return visits and nursing cycles count the lines of the operator's branch.
QString memberRemindersSql(const QString& memberId, const QDate& today, const ReminderWindows& windows,
                           const QString& chainId);
