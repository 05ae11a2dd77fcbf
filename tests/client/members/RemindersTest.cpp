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

using namespace zd::test;

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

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
    EXPECT_EQ(due(birthdaysDueSql(QDate(2026, 12, 30), 5)), QStringList{});
}

TEST_F(client_Reminders, ExpiriesVisitsAndOwnRemindersOfTheDay)
{
    const QDate today(2026, 3, 10);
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
    EXPECT_EQ(due(visitsDueSql(today, 1, "01", false)), QStringList{});
    EXPECT_EQ(due(nursingDueSql(QDate(2026, 4, 4), 0, "01", false), "Remind_Content"),
              QStringList{u8("补水消费后30天护理;会员护理提前0天提醒")});

    EXPECT_EQ(due(ownRemindersDueSql(today), "Remind_Content"),
              (QStringList{u8("今天"), u8("每天"), u8("每月十号"), u8("周年")}));
    EXPECT_EQ(due(ownRemindersDueSql(today.addDays(1), 0), "Remind_Content"), QStringList{u8("明天")});
    EXPECT_EQ(due(ownRemindersDueSql(QDate(2026, 3, 31), 2), "Remind_Content"), QStringList{u8("月底")});
    EXPECT_EQ(due(ownRemindersDueSql(QDate(2026, 4, 30), 2), "Remind_Content"), QStringList{})
        << "a reminder for the 31st waits for a month that has one";

    const QStringList kinds = due(everydaySql(today, {0, 3, 2, 0}, "01"), "lx");
    EXPECT_EQ(kinds, (QStringList{u8("会员到期提醒"), u8("会员到期提醒"), u8("会员回访提醒"),
                                  u8("一次性提醒"), u8("每日提醒"), u8("每月提醒"), u8("每年提醒")}));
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
    ASSERT_TRUE(window.searchMembers());
    ASSERT_EQ(columnOf(*window.CDS_Remind, "lx"), QStringList{u8("一次性提醒")});
    zd::ModalRun::setNextHandler([&](QDialog& d) {
        auto* e = qobject_cast<TF_M_RemindSet*>(&d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), u8("修改提醒"));
        EXPECT_EQ(e->DateTimePicker1->date(), tomorrow) << "the stored time reads back";
        EXPECT_EQ(e->TimeEdit1->time(), QTime(9, 5));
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
    exec(memberRow("D1", "1990-" + today.toString("MM-dd"), 0));
    QStringList shown;
    zd::ModalRun::setHandlerFor("TF_Everyday", [&](QDialog& d) {
        auto* list = qobject_cast<TF_Everyday*>(&d);
        ASSERT_NE(list, nullptr);
        shown << columnOf(*list->CDS, "Member_id");
        EXPECT_TRUE(list->CheckBox1->isChecked()) << "ticked when the key is missing";
        list->CheckBox1->click();
        d.reject();
    });
    TForm1 window;
    window.show();
    zd::Clock::delay(10000);
    EXPECT_EQ(shown, QStringList{"D1"}) << "once, with today's birthday";
    EXPECT_EQ(home->read("Sys_Setup.ini", "F_Everyday", "Everyday"), "0");
}
