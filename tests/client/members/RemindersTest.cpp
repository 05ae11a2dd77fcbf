/*
 * Checks which members are due for a reminder on a given day, first in the SQL builders for
 * birthdays, expiries, visits, care and own reminders, then in the windows that show, add and
 * change them. The builders take the day as an argument, so their tests use fixed dates and run
 * the returned statement on the test server. The window tests work from the client's clock and
 * therefore build their dates relative to today. Members come from memberRow or memberFixture, and
 * dialogs are driven by handlers registered before the call that opens them.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/core/SysParameters.h"
#include "client/core/TForm1.h"
#include "client/members/MembersWindows.h"
#include "client/members/ReminderLists.h"
#include "client/members/TF_Everyday.h"
#include "client/members/TF_M_RemindSet.h"
#include "client/members/TF_Member_Remind.h"
#include "common/Calendar.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <algorithm>

using namespace zd::test;

namespace {

// Builds one insert for a member, with id + 名 as the name. calendar goes to Member_Birthday_zt,
// where 0 marks a solar and 1 a lunar birthday; an empty endDate leaves the member without an
// expiry. Note that chain comes before status in the parameters but after it in the column list.
QString memberRow(const QString& id, const QString& birthday, int calendar, const QString& endDate = {},
                  const QString& chain = QStringLiteral("01"), int status = 0)
{
    return u8("insert into Member (Member_ID,Member_Name,Member_Tel,Member_Birthday,Member_Birthday_zt,"
              "Member_EndDate,Member_zt,Chain_ID,Member_Integral) values ('") +
           id + "','" + id + u8("名','139','") + birthday + "'," + QString::number(calendar) + ",'" +
           endDate + "'," + QString::number(status) + ",'" + chain + "',0)";
}

} // namespace

class client_Reminders : public FreshServerTest
{
protected:
    // Runs a statement and returns one column in the server's order, so a caller that does not
    // sort also checks the order. A failed statement shows the client's messages.
    QStringList due(const QString& sql, const char* field = "Member_id")
    {
        zd::ClientDataSet cds;
        EXPECT_TRUE(Select_SQL(sql, cds)) << messageTexts().join('|').toStdString();
        return columnOf(cds, field);
    }
};

TEST_F(client_Reminders, BirthdaysAcrossAMonthEndAndLunarBirthdays)
{
    const QDate jan29(2026, 1, 29);
    // The lunar birthday two days ahead, as the calendar gives it.
    const QString lunar = FormatDate(jan29.addDays(2), 1);
    // Five days from 01-29 reach to 02-03, both ends included: B2 on 02-03 is in, B3 on 02-04 and
    // B4 on 01-28 are just out, and B7 has no birthday. B8 shows that neither its status 2 nor its
    // branch 02 keeps a member off the list.
    exec({memberRow("B1", "1990-01-31", 0), memberRow("B2", "1985-02-03", 0),
          memberRow("B3", "1990-02-04", 0), memberRow("B4", "1990-01-28", 0), memberRow("B5", lunar, 1),
          // A lunar date with a solar reading of the same text is not a solar birthday.
          memberRow("B6", "2000-" + lunar, 1), memberRow("B7", "", 0),
          // Disabled members are still listed.
          memberRow("B8", "1970-02-01", 0, {}, "02", 2)});
    EXPECT_EQ(sorted(due(birthdaysDueSql(jan29, 5))), (QStringList{"B1", "B2", "B5", "B6", "B8"}));
    EXPECT_EQ(due(birthdaysDueSql(jan29, 0)), QStringList{}) << "nobody on the 29th";
    const QStringList shown = due(birthdaysDueSql(jan29, 5), "Remind_bz");
    EXPECT_TRUE(shown.contains(u8("公历1990-01-31")));
    EXPECT_TRUE(shown.contains(u8("农历") + lunar));
    EXPECT_EQ(due(birthdaysDueSql(jan29, 5), "Remind_Content").first(), u8("会员生日提前5天提醒"));

    // The window is compared as text and does not wrap at the year end.
    exec({memberRow("Y1", "1990-12-31", 0), memberRow("Y2", "1990-01-02", 0)});
    // Five days on is 01-04, so the month and day would have to lie between 12-30 and 01-04 as
    // text, which no value does; neither 12-31 nor 01-02 is listed.
    EXPECT_EQ(due(birthdaysDueSql(QDate(2026, 12, 30), 5)), QStringList{});
}

TEST_F(client_Reminders, ExpiriesVisitsAndOwnRemindersOfTheDay)
{
    const QDate today(2026, 3, 10);
    // The rows sit on either side of a limit. Against 03-10 with three days, E1 and E2 (03-13)
    // expire in time, E3 is a day late and E4 already a day past. Of the three consumption lines
    // just B1 can count: B2 belongs to branch 02 and B3 is of kind 2.
    exec({memberRow("E1", "", 0, "2026-03-10"), memberRow("E2", "", 0, "2026-03-13"),
          memberRow("E3", "", 0, "2026-03-14"), memberRow("E4", "", 0, "2026-03-09"),
          u8("insert into Services (S_ID,S_Name,S_ZT,S_Price,S_HF,S_Hlzq) values ('S01','补水',0,50,7,30)"),
          u8("insert into Member_Consumption (Consumption_id,Member_ID,T_ID,T_Name,zt,Date_Time,Chain_ID) "
             "values "
             "('B1','E1','S01','补水',1,'2026-03-05 10:00:00','01')"),
          u8("insert into Member_Consumption (Consumption_id,Member_ID,T_ID,T_Name,zt,Date_Time,Chain_ID) "
             "values "
             "('B2','E2','S01','补水',1,'2026-03-05 11:00:00','02')"),
          u8("insert into Member_Consumption (Consumption_id,Member_ID,T_ID,T_Name,zt,Date_Time,Chain_ID) "
             "values "
             "('B3','E3','S01','补水',2,'2026-03-05 11:00:00','01')"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values ('E1',0,'2026-03-10 09:00','2026-03-10 09:00','今天')"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values ('E1',0,'2026-03-11 09:00','2026-03-11 09:00','明天')"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values ('E2',1,'08:30','08:30','每天')"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values ('E3',2,'10 14:00','10号14:00','每月十号')"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values ('E3',2,'31 14:00','31号14:00','月底')"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values ('E4',3,'03-10 09:00','03月10号09:00','周年')")});
    EXPECT_EQ(due(expiriesDueSql(today, 3)), (QStringList{"E1", "E2"}));
    EXPECT_EQ(due(expiriesDueSql(today, 0)), QStringList{"E1"});
    // 03-05 plus 7 days is 03-12; only the operator's branch and service lines count.
    EXPECT_EQ(due(visitsDueSql(today, 2, "01", true)), QStringList{"E1"});
    EXPECT_EQ(due(visitsDueSql(today, 2, "01", true), "Remind_Content"),
              QStringList{u8("消费后7天回访;会员回访提前2天提醒")});
    // One day ahead ends at 03-11, a day before the visit on 03-12. For care, 03-05 plus 30 days
    // is 04-04, the day asked for next.
    EXPECT_EQ(due(visitsDueSql(today, 1, "01", false)), QStringList{});
    EXPECT_EQ(due(nursingDueSql(QDate(2026, 4, 4), 0, "01", false), "Remind_Content"),
              QStringList{u8("补水消费后30天护理;会员护理提前0天提醒")});

    // The types store their time in different forms: a full date for type 0, just the time for 1,
    // day and time for 2, month, day and time for 3. On 03-10 the 10th of the month and the yearly
    // 03-10 both match; tomorrow's and the 31st do not.
    EXPECT_EQ(due(ownRemindersDueSql(today), "Remind_Content"),
              (QStringList{u8("今天"), u8("每天"), u8("每月十号"), u8("周年")}));
    EXPECT_EQ(due(ownRemindersDueSql(today.addDays(1), 0), "Remind_Content"), QStringList{u8("明天")});
    EXPECT_EQ(due(ownRemindersDueSql(QDate(2026, 3, 31), 2), "Remind_Content"), QStringList{u8("月底")});
    EXPECT_EQ(due(ownRemindersDueSql(QDate(2026, 4, 30), 2), "Remind_Content"), QStringList{})
        << "a reminder for the 31st waits for a month that has one";

    // The 3 and 2 are the days ahead for expiries and visits, giving E1 and E2 and then the visit
    // of E1. The four own reminders follow in type order.
    const QStringList kinds = due(everydaySql(today, {0, 3, 2, 0}, "01"), "lx");
    EXPECT_EQ(kinds, (QStringList{u8("会员到期提醒"), u8("会员到期提醒"), u8("会员回访提醒"),
                                  u8("一次性提醒"), u8("每日提醒"), u8("每月提醒"), u8("每年提醒")}));
}

// The due visits and care dates are found through a Date_Time range per service; they must be
// exactly the lines of the day rule "day of the line + interval between today and today + N",
// written here as the plain rule, on every day around a year end, for range ends to the second,
// a line without a time, several visits of one member and lines that never count.
TEST_F(client_Reminders, DueVisitsAndCareDatesAreTheLinesOfTheDayRule)
{
    // Lines at 00:00:00 and 23:59:59 of one day must fall due on the same date, and the line
    // entered twice must be listed twice. Kinds 1 and 3 count as service lines, 2 does not.
    const char* lines[][5] = {
        // member, service, kind, when, branch
        {"V1", "S1", "1", "2025-12-24 00:00:00", "01"},
        {"V1", "S1", "1", "2025-12-24 23:59:59", "01"},
        {"V1", "S1", "1", "2025-12-25 10:00:00", "01"},
        {"V1", "S1", "1", "2025-12-31 23:59:59", "01"},
        {"V1", "S1", "1", "2026-01-01 00:00:00", "01"},
        {"V1", "S1", "1", "2026-01-01 00:00:00", "01"},
        {"V2", "S2", "1", "2025-12-31 12:00:00", "01"},
        {"V2", "S2", "1", "2026-01-02", "01"},
        {"V2", "S2", "3", "2025-12-30 08:00:00", "01"},
        {"V3", "S3", "1", "2025-12-29 09:00:00", "01"},
        {"V4", "S4", "1", "2025-12-02 18:00:00", "01"},
        {"V4", "S4", "3", "2024-12-31 10:00:00", "01"},
        {"V4", "S5", "1", "2025-12-24 10:00:00", "01"},
        // A product line and another branch's line never count.
        {"V5", "S1", "2", "2025-12-26 10:00:00", "01"},
        {"V5", "S1", "1", "2025-12-26 10:00:00", "02"},
    };
    // S_HF and S_Hlzq are the two intervals in days, and 0 means none. S5 has -2, so its line of
    // 12-24 falls due on 12-22, before the visit itself; S4's 365 days take 2024-12-31 to
    // 2025-12-31.
    QStringList rows{memberRow("V1", "", 0),
                     memberRow("V2", "", 0),
                     memberRow("V3", "", 0),
                     memberRow("V4", "", 0),
                     memberRow("V5", "", 0),
                     u8("insert into Services (S_ID,S_Name,S_ZT,S_Price,S_HF,S_Hlzq) values "
                        "('S1','补水',0,50,7,30)"),
                     u8("insert into Services (S_ID,S_Name,S_ZT,S_Price,S_HF,S_Hlzq) values "
                        "('S2','洗发',0,30,1,0)"),
                     u8("insert into Services (S_ID,S_Name,S_ZT,S_Price,S_HF,S_Hlzq) values "
                        "('S3','按摩',0,80,0,3)"),
                     u8("insert into Services (S_ID,S_Name,S_ZT,S_Price,S_HF,S_Hlzq) values "
                        "('S4','美白',0,90,30,365)"),
                     u8("insert into Services (S_ID,S_Name,S_ZT,S_Price,S_HF,S_Hlzq) values "
                        "('S5','足疗',0,60,-2,0)")};
    for (const auto& l : lines)
        rows << QStringLiteral("insert into Member_Consumption (Consumption_id,Member_ID,T_ID,T_Name,zt,"
                               "Date_Time,Chain_ID) values ('B','%1','%2','x',%3,'%4','%5')")
                    .arg(QLatin1String(l[0]), QLatin1String(l[1]), QLatin1String(l[2]), QLatin1String(l[3]),
                         QLatin1String(l[4]));
    exec(rows);

    // Turns a result into sorted text of member, time and item. Sorting makes the row order
    // irrelevant but keeps duplicates, so a line missing or listed once too often shows up.
    auto listed = [this](const QString& sql, const char* id) {
        zd::ClientDataSet cds;
        EXPECT_TRUE(Select_SQL(sql, cds)) << messageTexts().join('|').toStdString() << sql.toStdString();
        const QStringList members = columnOf(cds, "Member_id");
        const QStringList times = columnOf(cds, "Date_Time");
        const QStringList items = columnOf(cds, id);
        QStringList out;
        for (int i = 0; i < members.size(); ++i)
            out << members[i] + u'|' + times[i] + u'|' + items[i];
        return sorted(out).join(QStringLiteral(", ")).toStdString();
    };
    int found = 0;
    for (const char* column : {"S_HF", "S_Hlzq"}) {
        for (QDate today(2025, 12, 22); today <= QDate(2026, 1, 8); today = today.addDays(1)) {
            for (int n : {0, 1, 3, 7}) {
                // The plain rule cuts the time off, adds the interval and compares yyyy-MM-dd as
                // text, which keeps date order across the year end because the year stands first.
                const QString rule =
                    QStringLiteral("select m.Member_ID,a.Date_Time,b.S_ID from Member_Consumption a,Member m,"
                                   "Services b where a.Member_ID=m.Member_ID and a.T_ID=b.S_ID and a.zt in "
                                   "(1,3) and a.Chain_ID='01' and b.%1<>0 and convert(varchar(10),cast("
                                   "left(a.Date_Time,10) as datetime)+b.%1,120) between '%2' and '%3'")
                        .arg(QLatin1String(column), today.toString(u"yyyy-MM-dd"),
                             today.addDays(n).toString(u"yyyy-MM-dd"));
                const QString sql = QLatin1String(column) == u"S_HF"
                                        ? visitsDueSql(today, n, QStringLiteral("01"), true)
                                        : nursingDueSql(today, n, QStringLiteral("01"), true);
                const std::string want = listed(rule, "S_ID");
                SCOPED_TRACE(std::string(column) + " " + today.toString(u"yyyy-MM-dd").toStdString() + " +" +
                             std::to_string(n));
                EXPECT_EQ(listed(sql, "S_ID"), want);
                // n entries are joined by n - 1 commas, and none of the values holds a comma.
                found += want.empty() ? 0 : int(std::count(want.begin(), want.end(), ',')) + 1;
            }
        }
    }
    // If both statements returned nothing, the comparisons would still pass; the total rules that
    // out.
    EXPECT_GT(found, 100) << "the fixture's lines fall due in the days tried";
    // 12-25 plus 7, 12-31 plus 1 and 12-02 plus 30 days all give 2026-01-01; for care it is 12-29
    // plus 3.
    EXPECT_EQ(listed(visitsDueSql(QDate(2026, 1, 1), 0, QStringLiteral("01"), true), "S_ID"),
              "V1|2025-12-25 10:00:00|S1, V2|2025-12-31 12:00:00|S2, V4|2025-12-02 18:00:00|S4");
    EXPECT_EQ(listed(nursingDueSql(QDate(2026, 1, 1), 0, QStringLiteral("01"), true), "S_ID"),
              "V3|2025-12-29 09:00:00|S3");
}

TEST_F(client_Reminders, TheEditorAddsAndChangesAReminderForTomorrow)
{
    exec(memberFixture());
    const QDate tomorrow = zd::Clock::now().date().addDays(1);
    ReminderFacts facts;
    facts.memberId = "M01";
    facts.name = u8("王芳");
    facts.pointsText = u8("120分");
    facts.balanceText = u8("500.00元");
    zd::ModalRun::setNextHandler([&](QDialog& d) {
        auto* e = qobject_cast<TF_M_RemindSet*>(&d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), u8("提醒设置"));
        EXPECT_EQ(e->Label_Jf->text(), u8("120分"));
        e->DateTimePicker1->setDate(tomorrow);
        e->TimeEdit1->setTime(QTime(9, 5));
        e->Memo1->setPlainText(u8("回访O'Neil"));
        EXPECT_TRUE(e->save());
    });
    ASSERT_TRUE(editMemberReminder(nullptr, facts)) << messageTexts().join('|').toStdString();
    const QString at = tomorrow.toString(Qt::ISODate) + " 09:05";
    EXPECT_EQ(serverText("select Remind_DateTime+'|'+Remind_bz+'|'+Remind_Content from Member_Remind"),
              at + "|" + at + u8("|回访O'Neil"));
    EXPECT_EQ(due(ownRemindersDueSql(tomorrow), "Remind_Content"), QStringList{u8("回访O'Neil")});

    // The reminder window lists it and changes it to a yearly one; a single digit gets its "0".
    TF_Member_Remind window;
    window.Edit1->setText("M01");
    // searchMembers finds M01 and also loads that member's reminders into CDS_Remind;
    // modifyReminder below then works on the current one.
    ASSERT_TRUE(window.searchMembers());
    ASSERT_EQ(columnOf(*window.CDS_Remind, "lx"), QStringList{u8("一次性提醒")});
    zd::ModalRun::setNextHandler([&](QDialog& d) {
        auto* e = qobject_cast<TF_M_RemindSet*>(&d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), u8("修改提醒"));
        EXPECT_EQ(e->DateTimePicker1->date(), tomorrow) << "the stored time reads back";
        EXPECT_EQ(e->TimeEdit1->time(), QTime(9, 5));
        // Index 3 is stored as Remind_Type 3. Month and day are padded in both stored texts: 3 and
        // 8 become 03-08 in Remind_DateTime and 03月08号 in Remind_bz.
        e->ComboBox1->setCurrentIndex(3);
        e->ComboBox3->setCurrentText("3");
        e->ComboBox4->setCurrentText("8");
        e->TimeEdit4->setTime(QTime(9, 0));
        EXPECT_TRUE(e->save());
    });
    window.modifyReminder();
    EXPECT_EQ(serverText(
                  "select Remind_DateTime+'|'+Remind_bz+'|'+cast(Remind_Type as varchar) from Member_Remind"),
              u8("03-08 09:00|03月08号09:00|3"));
    EXPECT_EQ(columnOf(*window.CDS_Remind, "lx"), QStringList{u8("每年提醒")});

    // A day that no month has is refused and the editor stays open.
    zd::ModalRun::setNextHandler([&](QDialog& d) {
        auto* e = qobject_cast<TF_M_RemindSet*>(&d);
        e->ComboBox1->setCurrentIndex(2);
        // The day box accepts the text 32, so the check happens in save. reject then ends the
        // dialog, as the failed save leaves it open.
        e->ComboBox2->setCurrentText("32");
        EXPECT_FALSE(e->save());
        e->reject();
    });
    zd::MessageBox::clearRecords();
    window.addReminder();
    EXPECT_EQ(messageTexts().size(), 1);
    EXPECT_EQ(serverText("select count(*) from Member_Remind"), "1");
}

TEST_F(client_Reminders, TheReminderWindowListsBirthdaysWithItsOwnDays)
{
    const QDate today = zd::Clock::now().date();
    exec({memberRow("T1", "1990-" + today.addDays(1).toString("MM-dd"), 0),
          memberRow("T2", "1990-" + today.addDays(4).toString("MM-dd"), 0)});
    // The window takes its first number of days from this global, so it is set before the window
    // is built.
    MemberBirthday_Remind = 1;
    TF_Member_Remind window;
    EXPECT_EQ(window.dayEdits[0]->intValue(), 1) << "the system parameter's window";
    ASSERT_TRUE(window.query());
    const bool yearEnd = today.addDays(4).year() != today.year();
    EXPECT_EQ(columnOf(*window.CDS_Query, "Member_id"), QStringList{"T1"});
    window.dayEdits[0]->setText("4");
    ASSERT_TRUE(window.query());
    if (!yearEnd) {
        EXPECT_EQ(columnOf(*window.CDS_Query, "Member_id"), (QStringList{"T1", "T2"}));
    }
    EXPECT_EQ(window.CDS_Query->fieldByName(u"Remind_Content").asString(), u8("会员生日提前4天提醒"));
    window.chooseKind(TF_Member_Remind::Expiry);
    EXPECT_FALSE(window.CDS_Query->active()) << "a new kind empties the result";
}

TEST_F(client_Reminders, TheDailyListOpensOnceAtStartAndItsBoxWritesTheSetting)
{
    const QDate today = zd::Clock::now().date();
    // Born on today's month and day, so D1 is due even with a window of 0 days.
    exec(memberRow("D1", "1990-" + today.toString("MM-dd"), 0));
    QStringList shown;
    zd::ModalRun::setHandlerFor("TF_Everyday", [&](QDialog& d) {
        auto* list = qobject_cast<TF_Everyday*>(&d);
        ASSERT_NE(list, nullptr);
        // Appends rather than assigns: a second opening would leave D1 twice and fail the check
        // below.
        shown << columnOf(*list->CDS, "Member_id");
        EXPECT_TRUE(list->CheckBox1->isChecked()) << "ticked when the key is missing";
        list->CheckBox1->click();
        d.reject();
    });
    TForm1 window;
    window.show();
    // Nothing here opens the list; it has to come up by itself after show, within this wait.
    zd::Clock::delay(10000);
    EXPECT_EQ(shown, QStringList{"D1"}) << "once, with today's birthday";
    // The click in the handler unticked the box, and that alone writes the 0; the dialog itself
    // was rejected.
    EXPECT_EQ(home->read("Sys_Setup.ini", "F_Everyday", "Everyday"), "0");
}
