/*
 * Checks what the desk shows of a member's past (bills, points, debts, packages, reminders), the
 * walk-in bills, and how stored reminder times are read. The fixture adds rows with fixed dates;
 * the tests then switch pages, open members or press buttons and compare dataset columns with what
 * those rows must give. The page in front decides what loads, so a test picks it before opening a
 * member. The reminder windows are tested by running the SQL with a given day, which keeps those
 * results independent of the clock.
 */
#include "tests/client/checkout/DeskFixture.h"

#include "client/checkout/DeskHistory.h"
#include "client/checkout/DeskLaunchers.h"
#include "client/core/DM.h"
#include "platform/ui/DataGrid.h"

#include <QDateEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

using namespace zd::test;

namespace {

// Names of the open lists, in the order of historyDataSets() with the package list, which lives in
// DM and not on the desk, put last. The order is that of the datasets and not of loading, so a
// list opened later can stand before one opened earlier.
QStringList activeLists(const TF_Consumption& desk)
{
    QStringList out;
    QList<zd::ClientDataSet*> lists = desk.historyDataSets();
    lists << DM->CDS_Tcxx_Xf;
    for (const zd::ClientDataSet* list : lists)
        if (list->active())
            out << list->objectName();
    return out;
}

// A money column as two-decimal texts.
QStringList moneyOf(const zd::ClientDataSet& list, const char16_t* field)
{
    QStringList out;
    for (int r = 0; r < list.recordCount(); ++r)
        out << list.record(r).asCurrency(field).format2();
    return out;
}

} // namespace

class client_DeskHistory : public DeskTest
{
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        // The debts expected below follow from YS - SS - YH: B1 gives 100 - 60 - 10 = 30, B2 gives
        // 50 - 50 - 0 = 0 and the card payment F1 gives 800 - 700 - 0 = 100. W1 and W2 carry 无 in
        // place of a member number, which keeps them out of H03's history; W1 names branch 02 and
        // W2 names none. Changing an amount or a date here shifts the expected values in several
        // tests.
        exec({u8("insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,DJ_ID,BZ,NR,U_Name,Consumption_ZT,"
                 "Consumption_Integral,xj,czk) values ('H03','2026-03-01 "
                 "10:00:00',100,60,10,'B1','会员消费;','',"
                 "'admin',2,9,60,0)"),
              u8("insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,DJ_ID,BZ,NR,U_Name,Consumption_ZT,"
                 "Consumption_Integral,czk) values ('H03','2026-03-02 10:00:00',50,50,0,'B2','会员消费;','',"
                 "'admin',2,5,50)"),
              u8("insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,DJ_ID,BZ,NR,U_Name,Consumption_ZT,"
                 "Member_Money,xj) values ('H03','2026-02-01 09:00:00',800,700,0,'F1','储值卡交费;',"
                 "'卡内存入：1000','admin',1,1000,700)"),
              u8("insert into Member_Consumption "
                 "(Consumption_id,Member_ID,T_ID,T_Name,dj,sl,tcyg,zt,Date_Time,"
                 "Chain_ID) values ('B1','H03','S1','面部护理',100,1,'张丽;',1,'2026-03-01 10:00:00','01')"),
              u8("insert into Member_Consumption "
                 "(Consumption_id,Member_ID,T_ID,T_Name,dj,sl,tcyg,zt,Date_Time,"
                 "Chain_ID) values ('B2','H03','P1','洁面乳',50,1,'',2,'2026-03-02 10:00:00','01')"),
              u8("insert into Member_Integral "
                 "(Member_ID,Date_Time,Integral_Add,Integral_Dec,Integral,U_Name,bz) "
                 "values ('H03','2026-03-01 10:00:00',9,0,209,'admin','消费')"),
              u8("insert into Member_Integral "
                 "(Member_ID,Date_Time,Integral_Add,Integral_Dec,Integral,U_Name,bz) "
                 "values ('H03','2026-03-02 10:00:00',5,0,214,'admin','消费')"),
              u8("insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,DJ_ID,NR,U_Name,Consumption_ZT,"
                 "Temp_M_Name,Chain_ID) values ('无','2026-03-02 "
                 "11:00:00',80,80,0,'W1','','admin',2,'路人','02')"),
              u8("insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,DJ_ID,NR,U_Name,Consumption_ZT,"
                 "Temp_M_Name) values ('无','2026-03-05 11:00:00',30,30,0,'W2','','admin',2,'过客')")});
    }
};

TEST_F(client_DeskHistory, OnlyThePageInFrontLoadsAndAnotherLoadsWhenShown)
{
    // The points page is in front before the member is opened, so the bill lists must still be
    // closed afterwards. The footer sums the two additions, 9 + 5 = 14.
    desk->PageControl1->setCurrentIndex(TF_Consumption::PageJfgl);
    show("H03");
    EXPECT_EQ(activeLists(*desk), QStringList{"CDS_Hyjf"});
    EXPECT_EQ(columnOf(*desk->CDS_Hyjf, "Integral"), (QStringList{"214", "209"}));
    EXPECT_EQ(desk->DBGridEh5->footerText(desk->DBGridEh5->findColumn(u8("Integral_Add"))), "14");

    desk->PageControl1->setCurrentIndex(TF_Consumption::PageHyxf);
    // Showing the bill page opens the bills together with the lines of the current one, while the
    // points list stays open.
    EXPECT_EQ(activeLists(*desk), (QStringList{"CDS_Hyxf", "CDS_Hyxf_Mx", "CDS_Hyjf"}));
    EXPECT_EQ(columnOf(*desk->CDS_Hyxf, "DJ_ID"), (QStringList{"B2", "B1"}));
    EXPECT_EQ(moneyOf(*desk->CDS_Hyxf, u"qk"), (QStringList{"0.00", "30.00"}));
    EXPECT_EQ(columnOf(*desk->CDS_Hyxf_Mx, "T_ID"), QStringList{"P1"}) << "the current bill's lines";
    // Bills run newest first, so record 2 is B1; moving there must reload the lines, and the name
    // in tcyg occurs only on B1's line.
    desk->CDS_Hyxf->setRecNo(2);
    EXPECT_EQ(columnOf(*desk->CDS_Hyxf_Mx, "tcyg"), QStringList{"张丽;"});
    EXPECT_FALSE(desk->SpeedButton11->isHidden()) << "a bill left a debt";
    EXPECT_EQ(desk->DBGridEh1->footerText(0), u8("记录数：2"));

    desk->PageControl1->setCurrentIndex(TF_Consumption::PageHyjk);
    // The debt page holds the card payment alone: B1's debt of 30.00 belongs to the bill page and
    // must not appear here.
    EXPECT_EQ(columnOf(*desk->CDS_Hyqk, "bz"), QStringList{"储值卡交费;"});
    EXPECT_EQ(moneyOf(*desk->CDS_Hyqk, u"qk"), QStringList{"100.00"});
    desk->PageControl1->setCurrentIndex(TF_Consumption::PageTcxf);
    EXPECT_EQ(columnOf(*DM->CDS_Tcxx_Xf, "S_Name"), (QStringList{"肩颈按摩", "洁面乳"}));
    // Uses times price from the desk fixture's packages: 3 x 60 = 180 and 2 x 40 = 80.
    EXPECT_EQ(moneyOf(*DM->CDS_Tcxx_Xf, u"zje"), (QStringList{"180.00", "80.00"}));

    // A member without debts hides "会员回款" when his history loads.
    desk->PageControl1->setCurrentIndex(TF_Consumption::PageHyxf);
    show("H01");
    EXPECT_TRUE(desk->CDS_Hyxf->isEmpty());
    EXPECT_TRUE(desk->SpeedButton11->isHidden());
    // Opening another member closes what was loaded for H03, even the lists of pages no longer in
    // front; only the page in front is loaded again.
    EXPECT_EQ(activeLists(*desk), QStringList{"CDS_Hyxf"}) << "no bill, no lines";
}

TEST_F(client_DeskHistory, TheWalkInListTakesItsRangeFromTheDateMenu)
{
    // The range of 2 to 4 March holds W1 (2 March, 11:00) and leaves out W2 (5 March). W1 belongs
    // to branch 02 and is still listed.
    desk->DateTimePicker1->setDate(QDate(2026, 3, 2));
    desk->DateTimePicker2->setDate(QDate(2026, 3, 4));
    desk->SpeedButton26Click();
    EXPECT_EQ(columnOf(*desk->CDS_TempXf, "DJ_ID"), QStringList{"W1"}) << "every branch";
    QMenu* menu = desk->findChild<QMenu*>(u8("PopupMenu8"));
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"今天", "昨天", "本周", "本月", "本年", "所有"}));
    const QDate today = zd::Clock::now().date();
    // Expected dates come from the same day as the program's clock gives. The week starts on
    // Monday, as dayOfWeek() is 1 there: on a Wednesday (3) the start is today + (1 - 3), two days
    // back. The entry is the position in the menu, so the order of the texts checked above
    // matters.
    const struct
    {
        int entry;
        QDate from, to;
    } cases[] = {{5, QDate(2000, 1, 1), today},
                 {1, today.addDays(-1), today.addDays(-1)},
                 {4, QDate(today.year(), 1, 1), today},
                 {3, QDate(today.year(), today.month(), 1), today},
                 {2, today.addDays(1 - today.dayOfWeek()), today}};
    for (const auto& c : cases) {
        SCOPED_TRACE(texts.at(c.entry).toStdString());
        menu->actions().at(c.entry)->trigger();
        EXPECT_EQ(desk->DateTimePicker1->date(), c.from);
        EXPECT_EQ(desk->DateTimePicker2->date(), c.to);
    }
    // The loop ended on the week's range, so the widest entry is triggered again; the list is read
    // without another button click, which shows that the menu entry itself reloads it.
    menu->actions().at(5)->trigger();
    EXPECT_EQ(columnOf(*desk->CDS_TempXf, "DJ_ID"), (QStringList{"W2", "W1"}));
    EXPECT_EQ(columnOf(*desk->CDS_TempXf, "Temp_M_Name"), (QStringList{"过客", "路人"}));
}

TEST_F(client_DeskHistory, RemindersKeepTheirWindowsAndDoNotWrapTheYear)
{
    // R1 has one row for each kind of reminder. B8 equals B9 except for its branch 02, so with
    // branch 01 asked for it must not double the revisit and nursing rows. The 30 days set on S1
    // make both fall due on 2026-11-20 + 30 = 2026-12-20.
    exec({u8("insert into Member (Member_ID,Member_Name,Member_zt,Member_Birthday,Member_Birthday_zt,"
             "Member_EndDate) values ('R1','提醒','0','1990-12-30',0,'2026-12-31')"),
          u8("insert into Member (Member_ID,Member_Name,Member_zt,Member_Birthday,Member_Birthday_zt) values "
             "('R2','农历','0','11-20',1)"),
          u8("insert into Member_Consumption "
             "(Consumption_id,Member_ID,T_ID,T_Name,dj,sl,zt,Date_Time,Chain_ID) "
             "values ('B9','R1','S1','面部护理',100,1,1,'2026-11-20 10:00:00','01')"),
          u8("insert into Member_Consumption "
             "(Consumption_id,Member_ID,T_ID,T_Name,dj,sl,zt,Date_Time,Chain_ID) "
             "values ('B8','R1','S1','面部护理',100,1,1,'2026-11-20 10:00:00','02')"),
          u8("update Services set S_HF=30 where S_ID='S1'"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values "
             "('R1',2,'05 10:00','05 10:00','月度回访')"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values "
             "('R1',1,'09:00','09:00','每天')"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values "
             "('R1',3,'12-20 08:00','12-20 08:00','周年')"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values "
             "('R1',0,'2026-12-20 08:30:00','2026-12-20 08:30:00','一次')")});
    // Days of notice for birthday, card expiry, revisit and nursing, in that order. The birthday
    // 12-30 thus first shows on 12-23, and the expiry on 12-31 first shows on 12-28.
    const ReminderWindows windows{7, 3, 2, 0};
    const struct
    {
        const char* member;
        QDate today;
        const char* kinds;
    } cases[] = {
        // From 12-28 the birthday range ends at 01-04: as text it holds nothing.
        {"R1", QDate(2026, 12, 28), "会员到期提醒,每日提醒"},
        // S1's nursing cycle (30 days, window 0) ends today too.
        {"R1", QDate(2026, 12, 20), "会员回访提醒,会员护理提醒,一次性提醒,每日提醒,每年提醒"},
        {"R1", QDate(2026, 12, 23), "会员生日提醒,每日提醒"},
        {"R1", QDate(2027, 1, 5), "每日提醒,每月提醒"},
        {"R1", QDate(2027, 1, 6), "每日提醒"},
        // Lunar 11-20 of 2026 is 2026-12-29 (solar).
        {"R2", QDate(2026, 12, 27), "会员生日提醒"},
        {"R2", QDate(2026, 12, 30), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member + (" " + c.today.toString(Qt::ISODate).toStdString()));
        zd::ClientDataSet found;
        ASSERT_TRUE(Select_SQL(memberRemindersSql(u8(c.member), c.today, windows, u8("01")), found))
            << messageTexts().join('\n').toStdString();
        // The kinds are joined in row order, so this checks the sorting as well as the selection;
        // no rows give an empty text.
        EXPECT_EQ(columnOf(found, "lx").join(u','), u8(c.kinds));
    }
    zd::ClientDataSet found;
    ASSERT_TRUE(Select_SQL(memberRemindersSql(u8("R1"), QDate(2026, 12, 20), windows, u8("01")), found));
    // The same day as the second case, now for the row contents. Rows worked out from member and
    // bill data carry id 0, while a row stored in Member_Remind has its own id and its Remind_Type
    // in txzt, 3 for the yearly one.
    ASSERT_EQ(found.recordCount(), 5);
    EXPECT_EQ(found.record(0).asString(u"rq"), u8("消费日期2026-11-20 10:00:00"));
    EXPECT_EQ(found.record(0).asString(u"bz"), u8("消费后30天回访;会员回访提前2天提醒"));
    EXPECT_EQ(found.record(0).asInteger(u"id"), 0);
    EXPECT_EQ(found.record(1).asString(u"bz"), u8("消费后30天护理;会员护理提前0天提醒"));
    EXPECT_EQ(found.record(4).asInteger(u"txzt"), 3);
    EXPECT_NE(found.record(4).asInteger(u"id"), 0);
    EXPECT_EQ(found.record(4).asString(u"bz"), u8("周年"));
    ASSERT_TRUE(Select_SQL(memberRemindersSql(u8("R1"), QDate(2026, 12, 23), windows, u8("01")), found));
    EXPECT_EQ(found.record(0).asString(u"rq"), u8("公历1990-12-30"));
    EXPECT_EQ(found.record(0).asString(u"bz"), u8("会员生日提前7天提醒"));
}

TEST_F(client_DeskHistory, ComputedRemindersCannotBeChangedOrDeleted)
{
    // An end date of today makes the expiry reminder due whenever the test runs, next to one
    // stored daily reminder. That gives one computed row and one stored row to try both buttons
    // on.
    exec({u8("update Member set Member_EndDate='") + zd::Clock::now().date().toString(Qt::ISODate) +
              u8("' where Member_ID='H03'"),
          u8("insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) "
             "values "
             "('H03',1,'09:30','09:30','喝水')")});
    desk->PageControl1->setCurrentIndex(TF_Consumption::PageHytx);
    show("H03");
    ASSERT_EQ(columnOf(*desk->CDS_Hytx, "lx"), (QStringList{"会员到期提醒", "每日提醒"}));
    QList<ReminderFacts> edited;
    // Replaces the edit window with a recorder that accepts at once, so the test sees which facts
    // the desk would hand over. It holds a reference to the local list and must not outlive this
    // test.
    deskWindows().editReminder = [&edited](QWidget*, const ReminderFacts& facts) {
        edited << facts;
        return true;
    };
    desk->CDS_Hytx->setRecNo(1);
    Button20Click(*desk);
    Button21Click(*desk);
    EXPECT_EQ(messageTexts(), (QStringList{"该提醒为系统提醒，不能修改！", "该提醒为系统提醒，不能删除！"}));
    EXPECT_TRUE(edited.isEmpty());

    // The facts come from two places: type, time and content from the reminder row, and the points
    // text from H03's 200 points in the member row.
    desk->CDS_Hytx->setRecNo(2);
    Button20Click(*desk);
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited.first().content, u8("喝水"));
    EXPECT_EQ(edited.first().type, 1);
    EXPECT_EQ(edited.first().time, QTime(9, 30));
    EXPECT_EQ(edited.first().pointsText, u8("200分"));
    EXPECT_EQ(desk->CDS_Hytx->fieldByName(u"lx").asString(), u8("每日提醒")) << "the edited row is current";
    zd::MessageBox::clearRecords();
    // The answer is set before the click, because the question is asked inside the handler. No
    // must leave the row on the server, Yes must remove it and reload the list; both questions are
    // recorded, hence two texts.
    zd::MessageBox::setNextAnswer(zd::MessageBox::No);
    Button21Click(*desk);
    EXPECT_EQ(serverText(u8("select count(*) from Member_Remind")), "1");
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    Button21Click(*desk);
    EXPECT_EQ(messageTexts(), (QStringList{"是否要删除当前记录?", "是否要删除当前记录?"}));
    EXPECT_EQ(serverText(u8("select count(*) from Member_Remind")), "0");
    EXPECT_EQ(columnOf(*desk->CDS_Hytx, "lx"), QStringList{"会员到期提醒"});
    // The hooks are shared by all desks, so they are put back to their defaults for the next test.
    deskWindows() = {};
}

// Needs no desk or database, since reminderTime works on the text alone. The type decides the
// layout: 0 a full date and time, 1 a time, 2 day and time, 3 month-day and time. Parts that a
// type does not use stay empty.
TEST(client_ReminderTime, EachTypeReadsItsOwnParts)
{
    const struct
    {
        int type;
        const char* rq;
        std::optional<QDate> date;
        std::optional<int> month, day;
        std::optional<QTime> time;
    } cases[] = {
        {0, "2026-12-20 08:30:00", QDate(2026, 12, 20), {}, {}, QTime(8, 30)},
        {1, "09:30", {}, {}, {}, QTime(9, 30)},
        {2, "05 10:00", {}, {}, 5, QTime(10, 0)},
        {3, "12-20 08:00", {}, 12, 20, QTime(8, 0)},
        {2, "5x 10:00", {}, {}, {}, {}},
        {0, "2026-02-30 08:00", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rq);
        ReminderFacts facts;
        facts.type = c.type;
        const ReminderFacts read = reminderTime(facts, QString::fromUtf8(c.rq));
        EXPECT_EQ(read.date, c.date);
        EXPECT_EQ(read.month, c.month);
        EXPECT_EQ(read.day, c.day);
        EXPECT_EQ(read.time, c.time);
    }
}
