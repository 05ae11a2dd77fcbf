/*
 * Builds the SQL text of the due lists and runs none of it. Each builder yields the same six
 * leading columns, so that the parts can be joined with union all; the item columns of the visit
 * lists break that shape and serve only when the list is used alone. Today's date is passed in, so
 * all parts of one statement share the same day.
 */
#include "client/members/ReminderLists.h"

#include "client/core/SysParameters.h"
#include "client/core/U_Public.h"
#include "common/Calendar.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The result is compared as text with dates cut to ten characters, so the format must have that
// same shape.
QString day(const QDate& d)
{
    return QuotedStr(d.toString(QString::fromLatin1(kDateFormat)));
}

// With "生日" and 3 this gives the quoted literal '会员生日提前3天提醒'.
QString note(const char* what, int n)
{
    return QuotedStr(u"会员"_s + QString::fromUtf8(what) + u"提前"_s + QString::number(n) + u"天提醒"_s);
}

// The days whose lines fall due between today and today + n, as a range of Date_Time per item,
// which the lines' index by item, branch and time serves once the services lead the join (the
// cross join keeps that order; without statistics SQLite would read every line of the branch
// instead). The exact rule follows it.
QString dayRange(const QString& column, const QDate& today, int n)
{
    // Moves the window back by the service's interval, so that Date_Time is compared without being
    // wrapped in a function. With an interval of 30, today 2024-05-10 and n = 3, it reads from
    // 2024-04-10 up to but not including 2024-04-14. The open upper end keeps lines of 04-13
    // whatever their time of day.
    return u"a.Date_Time>=convert(varchar(10),dateadd(day,-"_s + column + u","_s + day(today) +
           u"),120) and a.Date_Time<convert(varchar(10),dateadd(day,1-"_s + column + u","_s +
           day(today.addDays(n)) + u"),120)"_s;
}

// Shared by return visits and care cycles, which differ only in the interval column and the
// wording. `interval` goes into the SQL as a column name, unquoted, so it must be a literal from
// the code.
QString visitPart(const char* interval, const char* kind, const char* text, const char* what,
                  const QDate& today, int n, const QString& chainId, bool withItem)
{
    const QString column = u"b."_s + QString::fromLatin1(interval);
    // An SQL expression, not finished text, as the interval differs by service: 30 days with n = 3
    // reads "消费后30天回访;会员回访提前3天提醒".
    const QString after = u"'消费后'+convert(varchar(10),"_s + column + u")+'"_s + QString::fromUtf8(text) +
                          u"'+"_s + note(what, n);
    // An interval of 0 means no follow-up; without the <>0 test such a service would list the
    // lines of today itself. The closing between repeats the window of dayRange on the computed
    // due date.
    return u"select m.Member_ID as Member_id,m.Member_Name,m.Member_Tel,'"_s + QString::fromUtf8(kind) +
           u"' as lx,a.Date_Time as Remind_bz,"_s + (withItem ? after : u"b.S_Name+"_s + after) +
           u" as Remind_Content"_s + (withItem ? u",a.Date_Time,b.S_ID,b.S_Name"_s : QString()) +
           u" from Services b cross join Member_Consumption a,Member m where a.Member_ID=m.Member_ID and "
           u"a.T_ID=b.S_ID "
           u"and a.zt in (1,3) and a.Chain_ID="_s +
           QuotedStr(chainId) + u" and "_s + column + u"<>0 and "_s + dayRange(column, today, n) +
           u" and convert(varchar(10),cast(left(a.Date_Time,10) as datetime)+"_s + column +
           u",120) between "_s + day(today) + u" and "_s + day(today.addDays(n));
}

// An empty `match` takes every reminder of the type, which is what the daily kind needs.
QString ownPart(int type, const char* kind, const QString& match)
{
    QString sql = u"select m.Member_ID as Member_id,m.Member_Name,m.Member_Tel,'"_s +
                  QString::fromUtf8(kind) +
                  u"' as lx,r.Remind_bz,r.Remind_Content from Member_Remind r,Member m where "
                  u"r.Member_id=m.Member_ID and r.Remind_Type="_s +
                  QString::number(type);
    if (!match.isEmpty())
        sql += u" and "_s + match;
    return sql;
}

} // namespace

QString birthdaysDueSql(const QDate& today, int n)
{
    const QDate end = today.addDays(n);
    // Each calendar compares its own members with a window written in that calendar, and
    // Member_Birthday_zt keeps a member out of the other branch. The last five characters are
    // zero-padded text, so between works on them: 10 May with n = 3 gives '05-10' to '05-13'.
    const struct
    {
        const char* calendar;
        int zt;
        QString from, to;
    } parts[] = {{"公历", 0, today.toString(u"MM-dd"_s), end.toString(u"MM-dd"_s)},
                 {"农历", 1, FormatDate(today, 1), FormatDate(end, 1)}};
    QStringList sql;
    for (const auto& p : parts)
        sql << u"select Member_ID as Member_id,Member_Name,Member_Tel,'会员生日提醒' as lx,'"_s +
                   QString::fromUtf8(p.calendar) + u"'+Member_Birthday as Remind_bz,"_s + note("生日", n) +
                   u" as Remind_Content from Member where Member_Birthday_zt="_s + QString::number(p.zt) +
                   u" and Member_Birthday<>'' and right(Member_Birthday,5) between "_s + QuotedStr(p.from) +
                   u" and "_s + QuotedStr(p.to);
    return sql.join(u" union all "_s);
}

QString expiriesDueSql(const QDate& today, int n)
{
    // Cards without an end date are skipped, and so are those that ran out before today. Cutting
    // to ten characters keeps a time of day from pushing the last day out of the range.
    return u"select Member_ID as Member_id,Member_Name,Member_Tel,'会员到期提醒' as lx,Member_EndDate as "
           u"Remind_bz,"_s +
           note("到期", n) +
           u" as Remind_Content from Member where Member_EndDate<>'' and left(Member_EndDate,10) between "_s +
           day(today) + u" and "_s + day(today.addDays(n));
}

QString visitsDueSql(const QDate& today, int n, const QString& chainId, bool withItem)
{
    return visitPart("S_HF", "会员回访提醒", "天回访;", "回访", today, n, chainId, withItem);
}

QString nursingDueSql(const QDate& today, int n, const QString& chainId, bool withItem)
{
    return visitPart("S_Hlzq", "会员护理提醒", "天护理;", "护理", today, n, chainId, withItem);
}

QString ownRemindersDueSql(const QDate& today, int only)
{
    // A negative `only` joins all four kinds; a number above 3 matches none and returns empty
    // text, which is no statement to run.
    QStringList parts;
    if (only < 0 || only == 0)
        parts << ownPart(0, "一次性提醒", u"left(r.Remind_DateTime,10)="_s + day(today));
    if (only < 0 || only == 1)
        parts << ownPart(1, "每日提醒", QString());
    // What Remind_DateTime starts with depends on the type: the full date for one-time, the day
    // for monthly, month and day for yearly. On 2024-05-10 these are compared with the date, '10'
    // and '05-10'.
    if (only < 0 || only == 2)
        parts << ownPart(2, "每月提醒", u"left(r.Remind_DateTime,2)="_s + QuotedStr(today.toString(u"dd"_s)));
    if (only < 0 || only == 3)
        parts << ownPart(3, "每年提醒",
                         u"left(r.Remind_DateTime,5)="_s + QuotedStr(today.toString(u"MM-dd"_s)));
    return parts.join(u" union all "_s);
}

QString everydaySql(const QDate& today, const ReminderDays& d, const QString& chainId)
{
    // The visit lists must be asked for without the item columns here, or the union would have
    // parts of unequal width.
    return QStringList{birthdaysDueSql(today, d.birthday), expiriesDueSql(today, d.expiry),
                       visitsDueSql(today, d.returnVisit, chainId, false),
                       nursingDueSql(today, d.nursing, chainId, false), ownRemindersDueSql(today)}
        .join(u" union all "_s);
}

ReminderDays parameterDays()
{
    // Filled by position, so the order must follow the fields of ReminderDays.
    return {MemberBirthday_Remind, MemberMaturity_Remind, MemberReturn_Remind, MemberNursing_Remind};
}
