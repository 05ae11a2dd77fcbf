/*
 * Drives a real TF_Consumption window against a fresh server and checks its labels, its messages
 * and the rows stored. SetUp writes the member rows, shows the desk and empties the records of
 * messages and dialogs. A test sets the globals FuzzySelect, CreditCard and SelectTJ first, then
 * searches by button or by swipe and reads the outcome from the desk, from members() or from the
 * server. A modal dialog is answered by a handler that must be registered before the action that
 * opens it.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/checkout/DeskLaunchers.h"
#include "client/checkout/TF_Consumption.h"
#include "client/checkout/TF_Consumption_Ckyy.h"
#include "client/core/CommonRoutines.h"
#include "client/core/DM.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Login.h"
#include "client/core/WindowTable.h"
#include "client/members/TF_Select_Member.h"
#include "platform/ui/DataGrid.h"
#include "tests/fixtures/MemberPassword.h"
#include "tests/fixtures/MemberQuery.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <utility>

using namespace zd::test;

namespace {

// Given to M01 as password and then looked for in the fields the client received, so it must not
// occur in any ordinary member data.
const QString kSecret = QStringLiteral("Ab1-secret");

// Sorting makes the result say which members were found and not in which order the server sent
// them.
std::string rowsOf(const zd::ClientDataSet& dataSet)
{
    return sorted(columnOf(dataSet, "Member_ID")).join(u',').toStdString();
}

// Drops the seconds, so 10:15:42 and 10:15:03 give the same text; the reservation test compares
// such texts to tell whether the minute has changed.
QString minuteText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

class client_MemberDesk : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        Str_Member = memberQueryText();
        exec(memberFixture());
        // M03 alone gets these values: the search for "U7788" relies on the first, the notes test
        // on the other two.
        exec(QStringLiteral("update Member set Member_U_ID='U778899',Member_Skin='干性',"
                            "Member_Nursing='每周一次' where Member_ID='M03'"));
        desk = std::make_unique<TF_Consumption>();
        desk->resize(1100, 600);
        desk->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.get()));
        // Cleared last, so that nothing recorded while the desk was built and shown counts in a
        // test.
        zd::MessageBox::clearRecords();
        zd::ModalRun::clearRecords();
    }
    void TearDown() override
    {
        // The desk goes before the parameters and the base fixture, so that no window is left when
        // they are taken down.
        desk.reset();
        resetSysParameters();
        FreshServerTest::TearDown();
    }

    // Types the text into the search box and presses Enter, as a card reader does.
    void swipe(const QString& text)
    {
        // Real key events, unlike setText, pass through the key handling that swipe-only mode
        // depends on. They add to what the box already holds, so it should be empty beforehand.
        desk->AdvEdit1->setFocus();
        QTest::keyClicks(desk->AdvEdit1, text);
        QTest::keyClick(desk->AdvEdit1, Qt::Key_Return);
    }

    // Looks at the dialogs recorded since the last clearRecords, so a loop has to clear them
    // before each round.
    bool pickerRan() const
    {
        for (const zd::ModalRun::Record& r : zd::ModalRun::records())
            if (r.className == QLatin1String("TF_Select_Member"))
                return true;
        return false;
    }

    // The data set belongs to the shared DM and not to the desk; it holds the rows of the last
    // search.
    zd::ClientDataSet& members() { return *DM->CDS_Select_Hyxx; }
    std::unique_ptr<TF_Consumption> desk;
};

TEST_F(client_MemberDesk, SearchesByTheModesAndFieldsTheParametersSet)
{
    const struct
    {
        // Goes into FuzzySelect, where true means exact matching: "M0" then finds nothing and
        // "M03" finds M03, and even a full phone number with its flag set finds nobody.
        bool fuzzy;
        bool swipeOnly;
        // One character for each searchable field. The third finds M01 by "wf" where the second
        // does not, the fourth finds M01 and M02 by the start of their phone number, and the sixth
        // finds M03 by its Member_U_ID.
        const char* flags;
        // Wildcards must count as plain characters. Read as a pattern, "O'Neil 50%_[A]" would also
        // fit M05, whose name is "O'Neil 50 xyA": the percent sign takes the space and x, the
        // underscore takes y. Only M04 may come back.
        const char* text;
        const char* expected;
    } cases[] = {
        {false, false, "", "m0", "M01,M02,M03,M04,M05,M06"},
        {false, false, "", "WF", "M01"},
        {false, false, "", "1380", ""},
        {false, false, "000000", "王", "M01"},
        {false, false, "000000", "1380", ""},
        {false, false, "010000", "wf", ""},
        {false, false, "001000", "wf", "M01"},
        {false, false, "000100", "1380", "M01,M02"},
        {false, false, "000010", "VIP", "M03"},
        {false, false, "000001", "U7788", "M03"},
        {false, false, "110000", "O'Neil 50%_[A]", "M04"},
        {false, false, "010010", "O'Neil", "M04,M05,M06"},
        {true, false, "", "M0", ""},
        {true, false, "", "M03", "M03"},
        {true, false, "000100", "13800000001", ""},
        {false, true, "", "M0", ""},
        {false, true, "", "M04", "M04"},
        {false, true, "", "O'Neil", ""},
    };
    // Several hits open the picker, which this test leaves without a choice.
    zd::ModalRun::setHandlerFor(QStringLiteral("TF_Select_Member"), [](QDialog& d) { d.reject(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " flags " + c.flags + (c.fuzzy ? " exact" : "") +
                     (c.swipeOnly ? " swipe-only" : ""));
        FuzzySelect = c.fuzzy;
        CreditCard = c.swipeOnly;
        SelectTJ = QString::fromLatin1(c.flags);
        // Each case starts from a cleared desk and a closed data set, so that neither a label nor
        // a row of the case before can pass for a result of this one.
        desk->SpeedButton8Click();
        zd::MessageBox::clearRecords();
        zd::ModalRun::clearRecords();
        members().close();

        // The text is set directly and the button clicked, so the swipe-only cases test the search
        // itself and not the wiping of typed keys.
        desk->AdvEdit1->setText(QString::fromUtf8(c.text));
        desk->SpeedButton2Click();
        const QString expected = QString::fromLatin1(c.expected);
        EXPECT_EQ(rowsOf(members()), c.expected);
        // A comma in the expected list means at least two hits: "M01,M02" must open the picker,
        // "M01" must not.
        EXPECT_EQ(pickerRan(), expected.count(u',') > 0);
        if (expected.isEmpty()) {
            EXPECT_EQ(messageTexts(), QStringList{"没有查询到会员信息，请重新输入！"});
            EXPECT_EQ(zd::MessageBox::records().value(0).caption, "系统提示");
            EXPECT_EQ(desk->AdvEdit1->text(), QString::fromUtf8(c.text)) << "the text stays";
        } else {
            EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
            EXPECT_EQ(desk->AdvEdit1->text(), "");
            // A single hit is shown at once. With several hits the handler rejects the picker, so
            // the label stays blank as the clearing left it.
            EXPECT_EQ(desk->Label2->text(), expected.contains(u',') ? QString() : expected);
        }
        EXPECT_EQ(desk->focusWidget(), desk->AdvEdit1);
    }
}

// The benchmark times the query the desk really sends.
TEST_F(client_MemberDesk, TheBenchmarkedQueryIsTheDesks)
{
    // SetUp puts the same text into Str_Member, so a change to the desk's query has to be made in
    // kDeskMemberQuery as well.
    EXPECT_EQ(memberQueryText(), QString::fromUtf8(kDeskMemberQuery));
}

TEST_F(client_MemberDesk, AnEmptySearchAsksForText)
{
    // Blanks alone count as no text, and neither round may open the data set.
    for (const char* text : {"", "   "}) {
        zd::MessageBox::clearRecords();
        desk->AdvEdit1->setText(QString::fromLatin1(text));
        desk->SpeedButton2Click();
        // An assertion that stops the test, because first() below needs a record to be there.
        ASSERT_EQ(zd::MessageBox::records().size(), 1);
        EXPECT_EQ(zd::MessageBox::records().first().text, "请输入查询条件！");
        EXPECT_EQ(zd::MessageBox::records().first().icon, zd::MessageBox::Icon::Information);
        EXPECT_FALSE(members().active()) << "nothing was asked of the server";
    }
}

TEST_F(client_MemberDesk, ThePickerChoosesOrLeavesThePanelAsItWas)
{
    // The dialog runs inside SpeedButton2Click, so the handler has to be in place before the
    // click; the click returns once the handler has answered.
    zd::ModalRun::setNextHandler([this](QDialog& d) {
        auto& picker = static_cast<TF_Select_Member&>(d);
        const QPoint corner = desk->SpeedButton2->mapToGlobal(QPoint(0, desk->SpeedButton2->height()));
        EXPECT_EQ(picker.y(), corner.y()) << "its top at the button's bottom edge";
        // The picker shares the desk's data set. Moving its current row to M05 and pressing the
        // button is what chooses M05.
        ASSERT_TRUE(members().locate(u"Member_ID", QStringLiteral("M05")));
        picker.BitBtn1->click();
    });
    desk->AdvEdit1->setText("O'Neil");
    desk->SpeedButton2Click();
    EXPECT_EQ(desk->Label2->text(), "M05");
    EXPECT_EQ(desk->valueLabels.at(1)->text(), "O'Neil 50 xyA");
    EXPECT_EQ(desk->AdvEdit1->text(), "");

    zd::ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
    desk->AdvEdit1->setText("O'Neil");
    desk->SpeedButton2Click();
    EXPECT_EQ(desk->Label2->text(), "M05") << "a cancelled choice keeps the member shown";
    EXPECT_EQ(desk->AdvEdit1->text(), "") << "and the box is emptied all the same";
    // Zero left over proves that both searches really opened a dialog; without this the second
    // half could pass with no picker at all.
    EXPECT_EQ(zd::ModalRun::pendingHandlers(), 0);
}

TEST_F(client_MemberDesk, ThePanelShowsTheMemberAndOnlyHisPasswordFlag)
{
    // M01 alone gets a password, so Pass must be "1" for him and empty for the others.
    ASSERT_TRUE(setMemberPassword(*server, "M01", kSecret));
    const struct
    {
        const char* id;
        // The texts in the order of valueLabels. The members differ on purpose in state, calendar
        // of the birthday and missing dates, so that each form of those labels occurs.
        QStringList labels;
        const char* pass;
    } cases[] = {
        {"M01",
         {"M01", "王芳", "", "金卡", "120分", "500.00元", "300.00元", "可用", "13800000001", "公历1990-03-15",
          "2025-12-31", "该会员没有预约"},
         "1"},
        {"M02",
         {"M02", "Lily Chen", "", "银卡", "0分", "0.00元", "0.00元", "禁用", "13800000002", "农历05-20",
          "2024-06-30", "该会员没有预约"},
         ""},
        {"M03",
         {"M03", "赵敏", "", "金卡", "50分", "100.50元", "1000.00元", "到期", "13900000003", "公历1985-12-25",
          "", "该会员没有预约"},
         ""},
        {"M05",
         {"M05", "O'Neil 50 xyA", "", "银卡", "0分", "0.00元", "150.00元", "可用", "13700000005", "", "",
          "该会员没有预约"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Exact matching makes an id hit one member, so no picker comes between the swipe and the
        // labels.
        FuzzySelect = true;
        swipe(QString::fromLatin1(c.id));
        QStringList shown;
        for (const QLabel* label : desk->valueLabels)
            shown << label->text();
        EXPECT_EQ(shown, c.labels);
        EXPECT_EQ(desk->Pass, c.pass);
        EXPECT_EQ(desk->memberSelected(), true);
        EXPECT_EQ(desk->memberId(), c.id);
    }
    // These are the values of M05, the last case. Currency counts in ten-thousandths, so raw
    // 1500000 is the 150.00 in his label; a new last case would need new numbers here.
    EXPECT_EQ(desk->xfje, zd::Currency::fromRaw(1500000));
    EXPECT_EQ(desk->srzt, 3);

    // With exact matching off, "M0" fits many ids, so the loops below look through more than one
    // member's row.
    FuzzySelect = false;
    desk->AdvEdit1->setText("M0");
    zd::ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
    desk->SpeedButton2Click();
    // Nothing the client received holds the password or its hash.
    for (int r = 0; r < members().recordCount(); ++r)
        for (int f = 0; f < members().fieldCount(); ++f) {
            // An encoded Argon2 hash carries the name of its algorithm, so searching for "argon2"
            // finds a hash whatever its salt.
            const QString value = members().record(r).value(f).toString();
            EXPECT_FALSE(value.contains(kSecret) || value.contains("argon2")) << value.toStdString();
        }
}

TEST_F(client_MemberDesk, TheNotesAreTheMembersAndSaveVerbatim)
{
    FuzzySelect = true;
    swipe("M03");
    EXPECT_EQ(desk->Memo1->toPlainText(), "干性");
    EXPECT_EQ(desk->Memo2->toPlainText(), "每周一次");
    EXPECT_EQ(desk->Memo3->toPlainText(), "VIP客户");

    // Pairs each memo with its own button and column, so a save that lands in a neighbouring
    // column is noticed. The texts hold quotes, line breaks and SQL that must be stored as they
    // are.
    const struct
    {
        QPlainTextEdit* memo;
        QToolButton* save;
        const char* column;
        const char* text;
    } notes[] = {
        {desk->Memo1, desk->SpeedButton1, "Member_Skin", "O'Neil's skin\n'; delete from Member; --"},
        {desk->Memo2, desk->SpeedButton3, "Member_Nursing", "两周一次\n''护理''"},
        {desk->Memo3, desk->SpeedButton4, "Member_bz", "50%_[A] it's"},
    };
    for (const auto& n : notes) {
        SCOPED_TRACE(n.column);
        zd::MessageBox::clearRecords();
        n.memo->setPlainText(QString::fromUtf8(n.text));
        n.save->click();
        EXPECT_EQ(messageTexts(), QStringList{"保存成功！"});
        // Read from the server and not from the memo, which would show the text even if nothing
        // had been saved.
        EXPECT_EQ(serverText(QStringLiteral("select ") + n.column + " from Member where Member_ID='M03'"),
                  QString::fromUtf8(n.text));
    }
    // Still the six members of the fixture: the delete statement inside the first note was stored
    // as text and not run.
    EXPECT_EQ(serverText("select count(*) from Member"), "6");

    // With no member on the desk a save does nothing at all.
    desk->SpeedButton8Click();
    // A text that no member has, so that a count of zero on the server shows that no row was
    // written.
    desk->Memo3->setPlainText("不该保存");
    zd::MessageBox::clearRecords();
    desk->SpeedButton4->click();
    EXPECT_TRUE(zd::MessageBox::records().isEmpty());
    EXPECT_EQ(serverText("select count(*) from Member where Member_bz='不该保存'"), "0");
}

TEST_F(client_MemberDesk, TheDebtNoticeStartsAtOneCent)
{
    // The debt is Member_YS less Member_SS less Member_YH. D0 gives 100 - 90 - 10 = 0 and D2 gives
    // 100 - 100.5 - 0 = -0.5, both without a notice; D1 gives 100.01 - 90 - 10 = 0.01, the
    // smallest debt that raises one.
    exec({QStringLiteral("insert into Member (Member_ID,Member_Name,Member_YS,Member_SS,Member_YH) values "
                         "('D0','无欠款',100,90,10)"),
          QStringLiteral("insert into Member (Member_ID,Member_Name,Member_YS,Member_SS,Member_YH) values "
                         "('D1','欠一分',100.01,90,10)"),
          QStringLiteral("insert into Member (Member_ID,Member_Name,Member_YS,Member_SS,Member_YH) values "
                         "('D2','多付',100,100.5,0)")});
    FuzzySelect = true;
    const struct
    {
        const char* id;
        const char* notice;
    } cases[] = {{"D0", nullptr}, {"D2", nullptr}, {"D1", "该会员有欠款[0.01]元，请即时回款！"}};
    // D1 has to stay last: the check after the loop relies on the button that his debt made
    // visible.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        zd::PopupNotice::clearRecords();
        swipe(QString::fromLatin1(c.id));
        // Makes sure the member was really opened; otherwise a missing notice would prove nothing.
        ASSERT_EQ(desk->Label2->text(), c.id);
        if (c.notice) {
            ASSERT_EQ(zd::PopupNotice::records().size(), 1);
            EXPECT_EQ(zd::PopupNotice::records().first().text, QString::fromUtf8(c.notice));
            EXPECT_FALSE(desk->SpeedButton11->isHidden()) << "会员回款 shows";
        } else {
            EXPECT_TRUE(zd::PopupNotice::records().isEmpty());
            EXPECT_TRUE(desk->SpeedButton11->isHidden());
        }
    }
    // The clear routine leaves the button as the last member left it.
    desk->SpeedButton8Click();
    EXPECT_FALSE(desk->SpeedButton11->isHidden());
    for (const QLabel* label : desk->valueLabels)
        EXPECT_EQ(label->text(), "");
    EXPECT_EQ(desk->xfje, zd::Currency());
    EXPECT_EQ(desk->hyjf, 0);
    EXPECT_TRUE(desk->csrq.isEmpty() && desk->Pass.isEmpty());
    EXPECT_FALSE(desk->memberSelected());
}

TEST_F(client_MemberDesk, ReservationsFromTheCurrentMinuteCountAndShowInTheViewer)
{
    exec({QStringLiteral("insert into Services (S_ID,S_Name) values ('F01','面部护理')"),
          QStringLiteral("insert into Services (S_ID,S_Name) values ('F02','肩颈按摩')")});
    FuzzySelect = true;
    // The minute can turn over between writing the rows and reading them: then again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // One reading of the clock serves all four rows. At 10:15:42 M01 gets 10:15, the same time
        // tomorrow and 10:14, while M02 gets only 10:14. The row of 10:15 still counts although
        // its minute has begun, so M01 has two and M02 none.
        const QDateTime now = zd::Clock::now();
        const QString current = minuteText(now);
        exec({QStringLiteral("delete from Reservation"),
              "insert into Reservation (Member_ID,Date_Time,s_id,Staff_Name,Bed_ID,Reservation_bz) values "
              "('M01','" +
                  current + "','F01','张三','B1','老位置')",
              "insert into Reservation (Member_ID,Date_Time,s_id,Staff_Name,Bed_ID,Reservation_bz) values "
              "('M01','" +
                  minuteText(now.addDays(1)) + "','F02','李四','B2','')",
              "insert into Reservation (Member_ID,Date_Time,s_id,Staff_Name,Bed_ID,Reservation_bz) values "
              "('M01','" +
                  minuteText(now.addSecs(-60)) + "','F02','李四','B3','已过')",
              "insert into Reservation (Member_ID,Date_Time,s_id,Staff_Name,Bed_ID,Reservation_bz) values "
              "('M02','" +
                  minuteText(now.addSecs(-60)) + "','F01','张三','B1','')"});
        // What the desk shows is gathered in variables and judged only after the minute has been
        // checked, so an attempt that crosses into the next minute is repeated and not reported as
        // a failure.
        swipe("M02");
        const QString m02 = desk->Label24->text();
        const Qt::CursorShape m02Cursor = desk->Label24->cursor().shape();
        zd::ModalRun::clearRecords();
        desk->Label24Click();
        const bool m02Viewer = !zd::ModalRun::records().isEmpty();

        swipe("M01");
        const QString m01 = desk->Label24->text();
        const Qt::CursorShape m01Cursor = desk->Label24->cursor().shape();
        const bool m01Marked = desk->Label24->font().bold() && desk->Label24->font().underline();

        QStringList seen;
        // Runs inside the Label24Click below and fills seen in the order in which the expected
        // list is written. Escape ends the dialog; without it the click would not return.
        zd::ModalRun::setNextHandler([&seen](QDialog& d) {
            auto& viewer = static_cast<TF_Consumption_Ckyy&>(d);
            seen << viewer.windowTitle();
            seen << viewer.Labelbh->text() << viewer.Label8->text() << viewer.Label10->text()
                 << viewer.Label12->text() << viewer.Label2->text() << viewer.Label5->text();
            seen << columnOf(*viewer.CDS_Ckyy, "S_Name").join(u',');
            seen << viewer.DBGridEh1->footerText(1);
            QTest::keyClick(&viewer, Qt::Key_Escape);
        });
        desk->Label24Click();
        // Everything above must have seen the same minute.
        if (minuteText(zd::Clock::now()) != current)
            continue;

        EXPECT_EQ(m02, "该会员没有预约") << "a minute ago is past";
        EXPECT_EQ(m02Cursor, Qt::ArrowCursor);
        EXPECT_FALSE(m02Viewer) << "the label does nothing without reservations";
        EXPECT_EQ(m01, "该会员有预约，点击查看");
        EXPECT_EQ(m01Cursor, Qt::PointingHandCursor);
        EXPECT_TRUE(m01Marked);
        // The header shows the earliest reservation that counts, the one of the current minute
        // with its staff and bed. The list holds both services, and the footer's 2 confirms that
        // the past one is left out.
        EXPECT_EQ(seen, (QStringList{"查看预约", "M01", "王芳", "金卡", current, "张三", "B1",
                                     "面部护理,肩颈按摩", "2"}));
        return;
    }
    FAIL() << "the minute turned over on every attempt";
}

TEST_F(client_MemberDesk, SwipeOnlyWipesHandTypingAndLetsAReaderThrough)
{
    // The mode has two parts, the global for the search and typing and the menu setting for
    // pasting, and both are switched back further down.
    CreditCard = true;
    desk->setSwipeOnlyMenu(true);
    desk->AdvEdit1->setFocus();
    QTest::keyClicks(desk->AdvEdit1, "M03");
    EXPECT_TRUE(desk->Timer1->isActive());
    EXPECT_EQ(desk->Timer1->interval(), 500);
    // Longer than the interval of 500 ms, so the tick has passed by the time the box is read.
    zd::Clock::delay(600);
    EXPECT_EQ(desk->AdvEdit1->text(), "") << "a pause empties the box";
    EXPECT_TRUE(desk->Timer1->isActive()) << "until Enter the timer runs on";
    EXPECT_FALSE(members().active());

    // A burst ending in Enter within the interval searches for exactly those characters.
    swipe("M03");
    EXPECT_FALSE(desk->Timer1->isActive());
    EXPECT_EQ(rowsOf(members()), "M03");
    EXPECT_EQ(desk->Label2->text(), "M03");

    // Keys while the timer runs do not push its tick back.
    // What opening the member posted is handled before the timing starts.
    QCoreApplication::processEvents();
    // The first key starts the 500 ms and the next two follow at 300. The box is read at 600,
    // after a tick at 500 has emptied it. If keys restarted the timer, the tick would come at 800
    // and "123" would still be there.
    QTest::keyClick(desk->AdvEdit1, Qt::Key_1);
    zd::Clock::delay(300);
    QTest::keyClicks(desk->AdvEdit1, "23");
    zd::Clock::delay(300);
    EXPECT_EQ(desk->AdvEdit1->text(), "");
    QTest::keyClick(desk->AdvEdit1, Qt::Key_Return);

    // Pasting is no swipe.
    QGuiApplication::clipboard()->setText("M01");
    // The box is read straight after the key, with no wait for a tick, so it is empty because the
    // paste was refused.
    QTest::keyClick(desk->AdvEdit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(desk->AdvEdit1->text(), "");
    // With this policy Qt does not open the line edit's own menu, which offers Paste; the desk's
    // menu has two disabled entries instead.
    EXPECT_EQ(desk->AdvEdit1->contextMenuPolicy(), Qt::CustomContextMenu);
    ASSERT_EQ(desk->PopupMenu1->actions().size(), 2);
    for (QAction* entry : desk->PopupMenu1->actions()) {
        EXPECT_FALSE(entry->isEnabled());
        EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    }

    // Without the mode typing stays and pasting works.
    CreditCard = false;
    desk->setSwipeOnlyMenu(false);
    QTest::keyClicks(desk->AdvEdit1, "M0");
    EXPECT_FALSE(desk->Timer1->isActive());
    zd::Clock::delay(600);
    QTest::keyClick(desk->AdvEdit1, Qt::Key_V, Qt::ControlModifier);
    // "M0" outlasted the 600 ms and the clipboard's "M01" was added behind it, so one text proves
    // both points.
    EXPECT_EQ(desk->AdvEdit1->text(), "M0M01");
    EXPECT_EQ(desk->AdvEdit1->contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST_F(client_MemberDesk, ThePromptLabelOpensTheParametersWithTheRight)
{
    // The fourth character decides: "1110" is refused and "1111" opens the parameters. An empty
    // string of rights opens them too.
    const struct
    {
        const char* systemRights;
        bool opens;
    } cases[] = {{"1110", false}, {"1111", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemRights);
        U_Name = QStringLiteral("clerk");
        Qx[Rights::System] = QString::fromLatin1(c.systemRights);
        zd::MessageBox::clearRecords();
        zd::ModalRun::clearRecords();
        // Either outcome opens exactly one dialog, so one handler for each round is enough; the
        // class name tells which dialog it was.
        zd::ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
        QTest::mouseClick(desk->Label28, Qt::LeftButton);
        const QList<zd::ModalRun::Record> runs = zd::ModalRun::records();
        if (c.opens) {
            ASSERT_EQ(runs.size(), 1);
            EXPECT_EQ(runs.first().className, "TF_S_Parameter");
        } else {
            // The no-right dialog.
            ASSERT_EQ(runs.size(), 1);
            EXPECT_EQ(runs.first().className, "TF_Popedom");
        }
    }
    desk->setSearchPrompt(QStringLiteral("请刷会员卡(F12)："), false);
    EXPECT_EQ(desk->Label28->text(), "请刷会员卡(F12)：");
    EXPECT_EQ(desk->AdvEdit1->placeholderText(), "");
}

TEST_F(client_MemberDesk, BalanceIsReadFresh)
{
    // Changed on the server after the desk was set up and with no search in between, so an amount
    // kept in the client could not be right.
    exec(QStringLiteral("update Member set Member_Money=321.5 where Member_ID='M04'"));
    const struct
    {
        const char* id;
        // In ten-thousandths: 321.5 is 3215000 and the 500.00 of M01 is 5000000. An unknown id
        // gives zero without a message, and so does the one with quotes, which is taken as an id
        // and not as part of the query.
        qint64 raw;
    } cases[] = {{"M01", 5000000}, {"M04", 3215000}, {"无", 0}, {"x' or '1'='1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Get_knje(QString::fromUtf8(c.id)), zd::Currency::fromRaw(c.raw));
    }
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(client_MemberDesk, LaunchersWaitForTheirWindows)
{
    // Packages and repayment come with the members area, as every other launcher does.
    for (QWidget* b : std::initializer_list<QWidget*>{
             desk->Button12, desk->Button13, desk->SpeedButton11, desk->SpeedButton16, desk->Button5,
             desk->Button16, desk->Button6, desk->SpeedButton5, desk->SpeedButton6, desk->Button10,
             desk->Button11, desk->Button17, desk->Button18, desk->Button21, desk->SpeedButton7,
             desk->Button14, desk->Button15, desk->Button19, desk->Button20})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(desk->PageControl1->count(), 7);
    EXPECT_EQ(desk->PageControl1->tabText(TF_Consumption::PageQtxx), "其它信息");

    int opened = 0;
    // The action and the page loader are registered with the class and not with one desk, so this
    // comes before the factory builds the desk that is to use them.
    TF_Consumption::registerAction(QStringLiteral("Button12"), [&opened](TF_Consumption&) { ++opened; });
    int loads = 0;
    TF_Consumption::registerPageLoader([&loads](TF_Consumption& d, int page) {
        EXPECT_EQ(page, TF_Consumption::PageJfgl);
        EXPECT_FALSE(d.CDS_Hyjf->active()) << "the lists are closed before one is loaded";
        ++loads;
    });
    // A launcher whose window is missing stays disabled.
    const auto refundWindow = std::exchange(deskWindows().refundPackages, {});
    const FrameFactory factory = sectionFrameFactory(QStringLiteral("TF_Consumption"));
    ASSERT_TRUE(factory);
    std::unique_ptr<QWidget> frame(factory(nullptr));
    deskWindows().refundPackages = refundWindow;
    auto* other = dynamic_cast<TF_Consumption*>(frame.get());
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->Button12->isEnabled());
    EXPECT_FALSE(other->Button13->isEnabled());
    other->Button12->click();
    EXPECT_EQ(opened, 1);
    QMenu* packageMenu = other->findChild<QMenu*>(QStringLiteral("PopupMenu4"));
    ASSERT_TRUE(packageMenu);
    // The other entries stay enabled: the missing window disables its own entry and not the whole
    // menu.
    for (QAction* entry : packageMenu->actions())
        EXPECT_EQ(entry->isEnabled(), entry->text() != "套餐退费") << entry->text().toStdString();

    // The page is chosen before the lookup, because the page in front decides which list is
    // loaded.
    other->PageControl1->setCurrentIndex(TF_Consumption::PageJfgl);
    // The data set gets a field so that it can be opened by hand. It is open when the lookup
    // starts, so the loader's check that it is closed really tests something.
    other->CDS_Hyjf->addFieldDef(QStringLiteral("id"), zd::FieldType::Integer);
    other->CDS_Hyjf->open();
    FuzzySelect = true;
    other->AdvEdit1->setText("M01");
    other->memberLookup();
    EXPECT_EQ(loads, 1);
    // The same member is looked up again with only the page changed, so an unchanged count is due
    // to the page.
    other->PageControl1->setCurrentIndex(TF_Consumption::PageQtxx);
    other->AdvEdit1->setText("M01");
    other->memberLookup();
    EXPECT_EQ(loads, 1) << "the notes page loads nothing";
    other->clearDesk();
    EXPECT_EQ(other->PageControl1->currentIndex(), TF_Consumption::PageHyxf);
}
