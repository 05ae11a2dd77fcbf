#pragma once

#include <QDate>
#include <QString>

// The due lists of reminders, every branch's members unless said otherwise. Each part has the
// columns Member_id, Member_Name, Member_Tel, lx (kind), Remind_bz (when), Remind_Content (what);
// `n` is the window in days ahead, both ends included. Windows of birthdays compare "mm-dd" text
// and do not wrap at the year end.

// Solar then lunar birthdays.
QString birthdaysDueSql(const QDate& today, int n);
// Cards whose end date falls in the window.
QString expiriesDueSql(const QDate& today, int n);
// Service lines of `chainId` whose return visit (S_HF) or care cycle (S_Hlzq) falls in the
// window. `withItem` adds Date_Time, S_ID and S_Name and leaves the item's name out of the text
// (the reminder window shows it in a column).
QString visitsDueSql(const QDate& today, int n, const QString& chainId, bool withItem);
QString nursingDueSql(const QDate& today, int n, const QString& chainId, bool withItem);
// The members' own reminders due today: `only` -1 every kind, 0 one-time, 1 daily, 2 monthly,
// 3 yearly.
QString ownRemindersDueSql(const QDate& today, int only = -1);

// Everything due, in the order birthdays, expiries, return visits, care cycles, own reminders.
struct ReminderDays
{
    int birthday = 0;
    int expiry = 0;
    int returnVisit = 0;
    int nursing = 0;
};
QString everydaySql(const QDate& today, const ReminderDays& days, const QString& chainId);
// The system parameters' windows.
ReminderDays parameterDays();
