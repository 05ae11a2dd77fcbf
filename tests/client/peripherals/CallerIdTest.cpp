/*
 * Rings a simulated caller-ID box on a pseudo-terminal and checks what one call leaves behind: a
 * popup notice, a row in Tel_Record and, when the desk is free, the member on the desk. The
 * fixture writes the device path and sets Telephone before Set_Telephone runs, and from then on
 * the CallerIdPoll under the main window, driven by Timer4, picks up the rings. Since the polling
 * is asynchronous, the tests wait for a recorded notice before they look at the log and the desk.
 * Further cases take the box away, bring another one back and switch caller ID off.
 */
#include "tests/client/peripherals/DeviceFixture.h"

#include "client/peripherals/CallerId.h"
#include "platform/ui/Clock.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

using namespace zd::test;
using zd::PopupNotice;

// Adds a two-line box to the device fixture. The settings file points at the slave end of the
// pseudo-terminal while the simulator answers on the master end.
class client_CallerId : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        home->write("Sys_Setup.ini", "Telephone", "Device", pty.slave());
        sim = std::make_unique<CallerIdSimulator>(pty.master(), 2);
        Telephone = true;
    }
    void TearDown() override
    {
        sim.reset();
        DeviceTest::TearDown();
    }

    // The poll started as the main window's start does it.
    CallerIdPoll* startPoll()
    {
        // Needs Telephone and the Device entry from SetUp. With Telephone false the call creates
        // no poll, and findChild below would return null.
        Set_Telephone();
        auto* poll = form->findChild<CallerIdPoll*>();
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns without a value
        // and does not compile in a function that returns a pointer.
        EXPECT_NE(poll, nullptr);
        EXPECT_TRUE(form->Timer4->isActive());
        return poll;
    }

    // The call log, one "id|name|number" per row, in the order of the rows.
    QStringList calls()
    {
        // Date_Time changes with each run, so it stays out of the returned text and only its
        // length is checked: 10 characters of date, a space and 8 of time make 19. A caller
        // without a member gives empty first parts, as in "||1380".
        zd::ClientDataSet cds;
        EXPECT_TRUE(Select_SQL(
            QStringLiteral("select M_id,M_Name,Tel_HM,Date_Time from Tel_Record order by id"), cds));
        QStringList out;
        for (cds.first(); !cds.eof(); cds.next()) {
            out << cds.field(0).asString() + u'|' + cds.field(1).asString() + u'|' + cds.field(2).asString();
            EXPECT_EQ(cds.field(3).asString().size(), 19) << "yyyy-mm-dd hh:mm:ss";
        }
        return out;
    }

    std::unique_ptr<CallerIdSimulator> sim;
};

TEST_F(client_CallerId, AMembersCallIsLoggedAnnouncedAndBroughtUpOnTheDesk)
{
    startPoll();
    // Ringing has to wait until the poll has initialised the box. The exact list also shows that
    // this happened once, with type 1.
    ASSERT_TRUE(waitUntil([&] { return sim->initTypes() == QList<int>{1}; }));
    ASSERT_TRUE(sim->ring(0, "13800000001"));
    ASSERT_TRUE(waitUntil([] { return !PopupNotice::records().isEmpty(); }));
    EXPECT_EQ(noticeTexts(), QStringList{"会员：王芳\r电话：13800000001"});
    EXPECT_EQ(calls(), QStringList{"M01|王芳|13800000001"});
    EXPECT_EQ(desk->Label2->text(), "M01");
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
    EXPECT_TRUE(form->Timer4->isActive());

    // The second line of the box is polled too.
    ASSERT_TRUE(sim->ring(1, "13900000003"));
    // The records of the first call were not cleared, so the second notice brings the count to
    // two.
    ASSERT_TRUE(waitUntil([] { return PopupNotice::records().size() == 2; }));
    EXPECT_EQ(noticeTexts().last(), "会员：赵敏\r电话：13900000003");
    EXPECT_EQ(desk->Label2->text(), "M03");
}

TEST_F(client_CallerId, StrangersOtherSectionsAndOpenWindowsLeaveTheDeskAlone)
{
    // A second member with M01's phone, after M01.
    exec(QStringLiteral("insert into Member (Member_ID,Member_Name,Member_Tel,Member_zt,Chain_ID,Chain_Name) "
                        "values ('M07','王芳妹','13800000001',0,'01','总店')"));
    struct Case
    {
        const char* name;
        // The section brought to the front before the ring. Only with Consumption in front, and no
        // modal window open, is the member looked up on the desk.
        int section;
        bool modal;
        QString number;
        QString logged;
        QString notice;
        // Empty means that the cleared desk must stay empty, even if the notice and the log name a
        // member.
        QString onDesk;
    };
    const QString stranger = QStringLiteral("陌生人来电：");
    // The number is searched for as part of a stored phone: "00000" lies inside 13800000001 and
    // gives M01. A minimum length applies, since five digits match while "1380", also part of that
    // phone, counts as a stranger. In "1380%0" the percent sign must match itself; as a wildcard
    // it would find M01 too.
    const Case cases[] = {
        {"unknown number", TForm1::Consumption, false, "02088886666", "||02088886666",
         stranger + "02088886666", ""},
        {"shared phone takes the first", TForm1::Consumption, false, "13800000001", "M01|王芳|13800000001",
         "会员：王芳\r电话：13800000001", "M01"},
        {"part of a phone", TForm1::Consumption, false, "00000", "M01|王芳|00000", "会员：王芳\r电话：00000",
         "M01"},
        {"another section in front", TForm1::Members, false, "13900000003", "M03|赵敏|13900000003",
         "会员：赵敏\r电话：13900000003", ""},
        {"a modal window open", TForm1::Consumption, true, "13900000003", "M03|赵敏|13900000003",
         "会员：赵敏\r电话：13900000003", ""},
        {"wildcards are plain text", TForm1::Consumption, false, "1380%0", "||1380%0", stranger + "1380%0",
         ""},
        {"too short a number", TForm1::Consumption, false, "1380", "||1380", stranger + "1380", ""},
    };
    CallerIdPoll* poll = startPoll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case compares the whole log, the whole notice list and the desk label, so leftovers
        // of the case before would make it fail.
        exec(QStringLiteral("delete from Tel_Record"));
        PopupNotice::clearRecords();
        desk->clearDesk();
        form->selectSection(c.section);
        QDialog dialog;
        if (c.modal) {
            // Shown with show() and not exec(), so the test keeps control and can ring while the
            // window is open. The dialog goes out of scope at the end of the round, which leaves
            // the next case without a modal window.
            dialog.setModal(true);
            dialog.show();
        }
        ASSERT_TRUE(sim->ring(0, c.number.toLatin1()));
        ASSERT_TRUE(waitUntil([] { return !PopupNotice::records().isEmpty(); }));
        EXPECT_EQ(noticeTexts(), QStringList{c.notice});
        EXPECT_EQ(calls(), QStringList{c.logged});
        EXPECT_EQ(desk->Label2->text(), c.onDesk);
        EXPECT_TRUE(form->Timer4->isActive());
    }
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();

    // An empty number, which a box may report, is nobody's either.
    PopupNotice::clearRecords();
    exec(QStringLiteral("delete from Tel_Record"));
    form->selectSection(TForm1::Consumption);
    // Handed straight to the poll instead of being rung, so the results can be checked as soon as
    // the call returns. The notice is the stranger text with nothing after it, and the row has
    // three empty parts.
    poll->takeCall(QString());
    EXPECT_EQ(noticeTexts(), QStringList{stranger});
    EXPECT_EQ(calls(), QStringList{"||"});
}

TEST_F(client_CallerId, TheTimerRunsOnWhenTheBoxIsMissingOrHangsUp)
{
    CallerIdPoll* poll = startPoll();
    // A line count of 2 shows that the box is open. Hanging up earlier would test a box that was
    // never found, not one that was lost.
    ASSERT_TRUE(waitUntil([&] { return poll->lines() == 2; }));
    sim.reset();
    pty.hangUp();
    // Polls go on with no box: every one of them starts the timer again.
    zd::Clock::delay(5000);
    EXPECT_TRUE(form->Timer4->isActive());
    // The line count falls back to 0 once the box is gone, while the timer keeps running.
    EXPECT_EQ(poll->lines(), 0);
    EXPECT_TRUE(PopupNotice::records().isEmpty());

    // A box that comes back is found again.
    PseudoTerminal other;
    ASSERT_TRUE(other.ok());
    CallerIdSimulator again(other.master(), 1);
    // Set_Telephone is not called again, so the poll already running has to pick up the changed
    // device path by itself.
    home->write("Sys_Setup.ini", "Telephone", "Device", other.slave());
    ASSERT_TRUE(waitUntil([&] { return again.initTypes() == QList<int>{1}; }));
    ASSERT_TRUE(again.ring(0, "13800000002"));
    ASSERT_TRUE(waitUntil([] { return !PopupNotice::records().isEmpty(); }));
    EXPECT_EQ(noticeTexts(), QStringList{"会员：Lily Chen\r电话：13800000002"});
}

TEST_F(client_CallerId, CallerIdOffStartsNothing)
{
    // SetUp has switched caller ID on and configured a working device, so this flag alone must
    // keep the poll from being created and the box from being initialised.
    Telephone = false;
    Set_Telephone();
    EXPECT_FALSE(form->Timer4->isActive());
    EXPECT_EQ(form->findChild<CallerIdPoll*>(), nullptr);
    EXPECT_TRUE(sim->initTypes().isEmpty());
}
