#pragma once

#include "client/members/MemberPackages.h"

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

class TF_Consumption;

// The lists of the desk's history pages for the member shown, and the line details of the
// current bill of the history and of the walk-in list. Each list needs a member on the desk.
class DeskHistory
{
public:
    explicit DeskHistory(TF_Consumption& desk);

    // "会员消费": the bills, then the current bill's lines and the debt button.
    void openBills();
    // "套餐消费": the data module's package list with end dates and amounts left.
    void openPackages();
    // "会员交费", "积分管理", "会员提醒".
    void openPayments();
    void openPoints();
    void openReminders();
    // The list of that page (its index in the desk's PageControl1).
    void loadPage(int page);
    // The lines of the current bill of the history or of the walk-in list.
    void showBillLines();
    void showWalkInLines();
    // "查询" of the walk-in list over its date range.
    void queryWalkIns();
    // The history list is being loaded: its row changes are not the cashier's.
    bool loading() const { return m_loading; }

private:
    void loadLines(zd::ClientDataSet& list, zd::ClientDataSet& lines);

    TF_Consumption& m_desk;
    bool m_loading = false;
};
