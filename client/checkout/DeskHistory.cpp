/*
 * Builds the SQL behind the desk's pages and loads the results into the data sets shown there.
 * loadPage picks the opener for a page; the opener takes its text from one of the SQL functions
 * and runs it through loadList, which refuses when no member is selected. Bills and their lines
 * form a pair: memberBillsSql gives the suspended bill the id 0, and loadLines reads that id to
 * decide which table the lines come from. Values are quoted with QuotedStr, and dates are mostly
 * compared as text, so their formats have to match the stored ones.
 */
#include "client/checkout/DeskHistory.h"

#include "client/checkout/TF_Consumption.h"
#include "client/core/DM.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Public.h"
#include "common/Calendar.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"

#include <QDateEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QString day(const QDate& d)
{
    // Gives a quoted literal that is compared with the first ten characters of stored dates, so
    // kDateFormat has to keep that layout.
    return QuotedStr(d.toString(QString::fromLatin1(kDateFormat)));
}

QString monthDay(const QDate& d)
{
    // Capital MM is the month in Qt's formats; lower-case mm would give minutes.
    return QuotedStr(d.toString(u"MM-dd"_s));
}

QString reminderNote(const char* what, int days)
{
    // For "生日" and 3 days this gives '会员生日提前3天提醒', already quoted and ready to be spliced in as a
    // column.
    return QuotedStr(u"会员"_s + QString::fromUtf8(what) + u"提前"_s + QString::number(days) + u"天提醒"_s);
}

// A line's day plus the item's interval, as "yyyy-mm-dd".
QString visitDay(const char* interval)
{
    // Style 120 writes the year first and varchar(10) cuts off the time, so the result can be
    // compared with day(). A line from the 3rd with an interval of 7 falls on the 10th.
    return u"convert(varchar(10),dateadd(day,b."_s + QString::fromLatin1(interval) +
           u",left(a.Date_Time,10)),120)"_s;
}

QString visitPart(const char* interval, const char* kind, const char* text, const QString& note,
                  const QString& memberId, const QDate& today, int days, const QString& chainId)
{
    // `interval` is the name of a Services column and is spliced in unquoted, so it has to be a
    // literal from this code. Items with 0 there give no reminder. The window includes both ends:
    // with days 3, a visit due today or on one of the next three days is listed.
    return u"select 0 as txzt,0 as id,'"_s + QString::fromUtf8(kind) +
           u"' as lx,'消费日期'+a.Date_Time as rq,'消费后'+convert(varchar(10),b."_s +
           QString::fromLatin1(interval) + u")+'"_s + QString::fromUtf8(text) + u"'+"_s + note +
           u" as bz from Member_Consumption a,Services b where a.T_ID=b.S_ID and b."_s +
           QString::fromLatin1(interval) + u"<>0 and a.zt in (1,3) and a.Chain_ID="_s + QuotedStr(chainId) +
           u" and a.Member_ID="_s + QuotedStr(memberId) + u" and "_s + visitDay(interval) + u" between "_s +
           day(today) + u" and "_s + day(today.addDays(days));
}

QString ownPart(int type, const char* kind, const QString& match, const QString& memberId)
{
    QString sql = u"select Remind_Type as txzt,id,'"_s + QString::fromUtf8(kind) +
                  u"' as lx,Remind_bz as rq,Remind_Content as bz from Member_Remind where Member_id="_s +
                  QuotedStr(memberId) + u" and Remind_Type="_s + QString::number(type);
    // An empty match means no date condition: the reminders of that type show whenever the page
    // loads.
    if (!match.isEmpty())
        sql += u" and "_s + match;
    return sql;
}

} // namespace

QString memberBillsSql(const QString& memberId)
{
    const QString m = QuotedStr(memberId);
    // Both halves must list the same columns in the same order, since a union pairs them by
    // position. The group by matters: without it the aggregates would return a row even for a
    // member with nothing suspended. With it there is one row for a suspended bill or none, and
    // its id 0 sorts below the booked bills.
    return u"select "
           u"id,Date_Time,YS,SS,YH,DJ_ID,BZ,U_Name,Chain_ID,Chain_Name,NR,xj,czk,xyk,djq,Consumption_ZT,"
           "Consumption_Integral,ys-ss-yh as qk,ys-yh as xfje,wx,zfb from Member_Account where Member_ID="_s +
           m +
           u" and Consumption_ZT=2 union all select 0 as id,max(Date_Time) as Date_Time,0,0,0,'','',"
           "max(U_Name) as U_Name,'','','临时保存',0,0,0,0,0,0,0,0,0,0 from TempSave_Consumption where "
           "Member_ID="_s +
           m + u" group by Member_ID order by id desc"_s;
}

QString billLinesSql(const QString& billId)
{
    return u"select T_ID,T_Name,dj,sl,dj*sl as zje,tcyg,zt from Member_Consumption where Consumption_id="_s +
           QuotedStr(billId) + u" order by id"_s;
}

QString suspendedLinesSql(const QString& memberId)
{
    // tcbz is renamed to tcyg so that suspended lines fill the same column as those of
    // billLinesSql.
    return u"select T_ID,T_Name,dj,sl,dj*sl as zje,tcbz as tcyg from TempSave_Consumption where Member_ID="_s +
           QuotedStr(memberId) + u" order by id"_s;
}

QString walkInBillsSql(const QDate& from, const QDate& to)
{
    // '无' is the member id that walk-in bills carry. The time is cut off with left(...,10), or
    // bills from the last day would compare as later than `to` and drop out.
    return u"select id,Date_Time,YS,SS,YH,DJ_ID,BZ,U_Name,Chain_ID,Chain_Name,NR,Temp_M_Name,Temp_M_Tel,"
           "Temp_M_Add,xj,czk,xyk,djq,wx,zfb,Consumption_ZT,Consumption_Integral,ys-ss-yh as qk,ys-yh as "
           "xfje "
           "from Member_Account where Member_ID='无' and Consumption_ZT=2 and left(Date_Time,10)>="_s +
           day(from) + u" and left(Date_Time,10)<="_s + day(to) + u" order by id desc"_s;
}

QString memberPackagesSql(const QString& memberId, bool withEndDate)
{
    const QString m = QuotedStr(memberId);
    // Product items show the product's name and list price under the service's column names.
    const auto columns = [withEndDate](const QString& name, const QString& price, const QString& category) {
        // Both halves of the union call this with the same flag, which keeps their columns in
        // step. The end-date shape serves the desk's page, the other one the bill form's package
        // rows.
        QString c = u"a.id,a.S_id,"_s + name + u" as s_name,"_s + price + u" as s_price,"_s;
        // A Member_Package_Yxts of 0 means no limit and shows '无'; otherwise that many days are
        // added to Member_Package_Jrrq.
        if (withEndDate)
            return c +
                   u"a.Package_dj,a.Package_SYCS,a.Package_lx,case when a.Member_Package_Yxts=0 then '无' "
                   "else convert(varchar(19),dateadd(day,a.Member_Package_Yxts,a.Member_Package_Jrrq),120) "
                   "end as jzrq"_s;
        return c +
               u"a.Package_cs,a.Package_dj,a.Package_SYCS*a.Package_dj as zje,a.Package_SYCS,"
               "a.Package_XFCS,a.xzzt,a.Package_zq,a.bz,"_s +
               category + u" as lb,a.ygtc,a.Package_lx"_s;
    };
    // Package_lx decides which table an item code is looked up in, so a code found in both
    // Services and Product is matched once. Items with no uses left are skipped.
    return u"select "_s + columns(u"b.S_Name"_s, u"b.S_Price"_s, u"b.Services_Lb"_s) +
           u" from Member_Package a,Services b where a.S_id=b.S_ID and a.Package_lx=0 and a.Package_SYCS<>0 "
           "and a.Member_ID="_s +
           m + u" union all select "_s + columns(u"b.P_Name"_s, u"b.P_S_Price"_s, u"b.Product_Lb"_s) +
           u" from Member_Package a,Product b where a.S_id=b.P_ID and a.Package_lx=1 and a.Package_SYCS<>0 "
           "and a.Member_ID="_s +
           m;
}

QString memberPaymentsSql(const QString& memberId)
{
    // Consumption_ZT 1 selects the payment records; the bills in the same table carry 2.
    return u"select id,Date_Time,ys,ss,yh,ys-ss-yh as qk,bz,nr,xj,czk,xyk,djq,Member_Money,U_Name from "
           "Member_Account where Member_ID="_s +
           QuotedStr(memberId) + u" and Consumption_ZT=1 order by id desc"_s;
}

QString memberPointsSql(const QString& memberId)
{
    return u"select id,Date_Time,Integral_Add,Integral_Dec,Integral,U_Name,bz from Member_Integral where "
           "Member_ID="_s +
           QuotedStr(memberId) + u" order by id desc"_s;
}

QString memberRemindersSql(const QString& memberId, const QDate& today, const ReminderWindows& w,
                           const QString& chainId)
{
    const QString m = QuotedStr(memberId);
    QStringList parts;
    // Both ends of the window are turned into each calendar's own month and day, because lunar
    // days do not line up with solar ones.
    const QDate birthdayEnd = today.addDays(w.birthday);
    const struct
    {
        const char* calendar;
        int zt;
        QString from, to;
    } birthdays[] = {{"公历", 0, monthDay(today), monthDay(birthdayEnd)},
                     {"农历", 1, QuotedStr(FormatDate(today, 1)), QuotedStr(FormatDate(birthdayEnd, 1))}};
    // Each calendar gets its own select, matched by Member_Birthday_zt, so a member with the value
    // 3 gets no birthday reminder. right(...,5) takes the month and day whether or not a year
    // stands before them.
    for (const auto& b : birthdays)
        parts << u"select 0 as txzt,0 as id,'会员生日提醒' as lx,'"_s + QString::fromUtf8(b.calendar) +
                     u"'+Member_Birthday as rq,"_s + reminderNote("生日", w.birthday) +
                     u" as bz from Member where Member_ID="_s + m + u" and Member_Birthday_zt="_s +
                     QString::number(b.zt) +
                     u" and Member_Birthday<>'' and right(Member_Birthday,5) between "_s + b.from +
                     u" and "_s + b.to;
    // The window starts today, so a card that ran out earlier is not listed.
    parts << u"select 0 as txzt,0 as id,'会员到期提醒' as lx,'到期日期'+Member_EndDate as rq,"_s +
                 reminderNote("到期", w.expiry) + u" as bz from Member where Member_ID="_s + m +
                 u" and left(Member_EndDate,10) between "_s + day(today) + u" and "_s +
                 day(today.addDays(w.expiry));
    parts << visitPart("S_HF", "会员回访提醒", "天回访;", reminderNote("回访", w.returnVisit), memberId,
                       today, w.returnVisit, chainId);
    parts << visitPart("S_Hlzq", "会员护理提醒", "天护理;", reminderNote("护理", w.nursing), memberId, today,
                       w.nursing, chainId);
    // How Remind_DateTime is read depends on the type: a whole date for a single reminder, the day
    // of the month in the first two characters for a monthly one, and MM-dd in the first five for
    // a yearly one.
    parts << ownPart(0, "一次性提醒", u"left(Remind_DateTime,10)="_s + day(today), memberId);
    parts << ownPart(1, "每日提醒", QString(), memberId);
    parts << ownPart(2, "每月提醒", u"left(Remind_DateTime,2)="_s + QuotedStr(today.toString(u"dd"_s)),
                     memberId);
    parts << ownPart(3, "每年提醒", u"left(Remind_DateTime,5)="_s + monthDay(today), memberId);
    // The parts are joined by position, so a new one has to give txzt, id, lx, rq and bz in that
    // order.
    return parts.join(u" union all "_s);
}

namespace {

// A list loads only for a member on the desk, with the hourglass.
bool loadList(TF_Consumption& desk, const QString& sql, zd::ClientDataSet& list)
{
    // False covers both a missing member and a failed query; callers stop in either case and load
    // nothing further.
    if (!desk.memberSelected())
        return false;
    zd::HourglassGuard hourglass;
    return Select_SQL(sql, list);
}

} // namespace

DeskHistory::DeskHistory(TF_Consumption& desk) : m_desk(desk) {}

void DeskHistory::openBills()
{
    m_loading = true;
    const bool loaded = loadList(m_desk, memberBillsSql(m_desk.memberId()), *m_desk.CDS_Hyxf);
    // Reset before the result is tested, so that a failed load does not leave the flag set.
    m_loading = false;
    if (!loaded)
        return;
    // The lines are loaded once here, for the row that is current after the load.
    showBillLines();
    const int qk = m_desk.DBGridEh1->findColumn(u"QK"_s);
    // The button shows only while the footer of the QK column is not zero; the suspended row
    // brings 0 to it.
    m_desk.SpeedButton11->setVisible(m_desk.DBGridEh1->footerValue(qk).value<zd::Currency>() !=
                                     zd::Currency());
}

void DeskHistory::loadLines(zd::ClientDataSet& list, zd::ClientDataSet& lines)
{
    // With no bill to show, the lines are closed, or those of the bill shown before would stay on
    // view.
    if (!list.active() || list.isEmpty()) {
        lines.close();
        return;
    }
    const qint64 id = list.fieldByName(u"id").asInteger();
    // A suspended bill has no bill number, so its lines are found by member. Walk-in rows come
    // from Member_Account with their own ids and take the bill number.
    const QString sql =
        id != 0 ? billLinesSql(list.fieldByName(u"DJ_ID").asString()) : suspendedLinesSql(m_desk.memberId());
    Select_SQL(sql, lines);
}

void DeskHistory::showBillLines()
{
    loadLines(*m_desk.CDS_Hyxf, *m_desk.CDS_Hyxf_Mx);
}

void DeskHistory::showWalkInLines()
{
    loadLines(*m_desk.CDS_TempXf, *m_desk.CDS_TempXf_Mx);
}

void DeskHistory::queryWalkIns()
{
    zd::HourglassGuard hourglass;
    // Does not go through loadList, because walk-in bills can be queried with no member on the
    // desk.
    Select_SQL(walkInBillsSql(m_desk.DateTimePicker1->date(), m_desk.DateTimePicker2->date()),
               *m_desk.CDS_TempXf);
    showWalkInLines();
}

void DeskHistory::openPackages()
{
    // Loaded into a set of its own first, so a failed query leaves the items on view untouched.
    zd::ClientDataSet found;
    if (!loadList(m_desk, memberPackagesSql(m_desk.memberId(), true), found))
        return;
    zd::ClientDataSet& items = *DM->CDS_Tcxx_Xf;
    // An open set is only emptied; createDataSet is for the first use, when it is not active yet.
    if (items.active())
        items.emptyDataSet();
    else
        items.createDataSet();
    for (int r = 0; r < found.recordCount(); ++r) {
        const zd::RecordRef row = found.record(r);
        items.append();
        setPackageItem(items, row);
        // A count entered but not saved does not survive a reload of the page.
        items.fieldByName(u"Package_XFCS").setAsInteger(0);
        items.fieldByName(u"ygtc").setAsString(QString());
        items.fieldByName(u"jzrq").setAsString(row.asString(u"jzrq"));
        // The value of the uses left: a price of 20 with 7 uses gives 140.
        // DeskBills::savePackageUse works it out the same way after a use.
        items.fieldByName(u"zje").setAsCurrency(row.asCurrency(u"Package_dj") *
                                                double(row.asInteger(u"Package_SYCS")));
        items.post();
    }
    items.first();
}

void DeskHistory::openPayments()
{
    loadList(m_desk, memberPaymentsSql(m_desk.memberId()), *m_desk.CDS_Hyqk);
}

void DeskHistory::openPoints()
{
    loadList(m_desk, memberPointsSql(m_desk.memberId()), *m_desk.CDS_Hyjf);
}

void DeskHistory::openReminders()
{
    // Filled by position, so the settings have to stand in the order of the struct's fields; a
    // swap would compile and use the wrong window.
    const ReminderWindows windows{MemberBirthday_Remind, MemberMaturity_Remind, MemberReturn_Remind,
                                  MemberNursing_Remind};
    loadList(m_desk, memberRemindersSql(m_desk.memberId(), zd::Clock::now().date(), windows, Chain_ID),
             *m_desk.CDS_Hytx);
}

void DeskHistory::loadPage(int page)
{
    switch (page) {
    case TF_Consumption::PageHyxf:
        openBills();
        break;
    case TF_Consumption::PageTcxf:
        openPackages();
        break;
    case TF_Consumption::PageHyjk:
        openPayments();
        break;
    case TF_Consumption::PageJfgl:
        openPoints();
        break;
    case TF_Consumption::PageHytx:
        openReminders();
        break;
    // A page without a list of its own loads nothing.
    default:
        break;
    }
}
