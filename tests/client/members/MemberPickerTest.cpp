/*
 * Tests two picker dialogs, one for members and one for followers of the WeChat account. The
 * member picker works on the shared data set DM->CDS_Select_Hyxx, so the choice is whatever row is
 * current there once the dialog is accepted; the WeChat picker carries its own, Cds_WeChat. Typing
 * alone runs the member search, while the WeChat tests start a query with the button or Enter.
 * Both are driven by key presses and clicks, which is why they are shown and activated first.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/core/DM.h"
#include "client/core/SysParameters.h"
#include "client/members/TF_SelectWeChatUser.h"
#include "client/members/TF_Select_Member.h"
#include "platform/ui/DataGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zd::test;

namespace {

// Joins one field's values in sorted order with commas, so a case does not depend on row order; an
// empty result gives an empty text.
std::string numbers(const zd::ClientDataSet& dataSet, const char* field)
{
    return sorted(columnOf(dataSet, field)).join(u',').toStdString();
}

// Waits until the window is exposed, as key presses and focus checks need it active on screen.
template <typename Window> std::unique_ptr<Window> shown()
{
    auto window = std::make_unique<Window>();
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

} // namespace

// Puts the query text in the global Str_Member, from which the picker builds its searches.
class client_MemberPicker : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        Str_Member = memberQueryText();
        exec(memberFixture());
    }
    void TearDown() override
    {
        // Str_Member and its like are globals that would carry over into the next test. They are
        // reset before the base class takes the server down.
        resetSysParameters();
        FreshServerTest::TearDown();
    }
    // The same data set the picker fills, so tests can read results and the chosen row here even
    // after the window has closed.
    zd::ClientDataSet& members() { return *DM->CDS_Select_Hyxx; }
};

// Matches parts of the name, the name code and the card number, without regard to case. 王 finds
// M01 alone, although the staff of M05 and M06 also have it in their name. 50%_A finds M06 but not
// M04, where a bracket comes before the A.
TEST_F(client_MemberPicker, SearchesAsTheOperatorTypes)
{
    auto window = shown<TF_Select_Member>();
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"王", "M01"},    {"LC", "M02"}, {"m0", "M01,M02,M03,M04,M05,M06"}, {"O'Neil 50%_[A]", "M04"},
        {"50%_A", "M06"}, {"zzz", ""},   {"", "M01,M02,M03,M04,M05,M06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Changing the text is enough to run the search; no button is pressed.
        window->Edit1->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(numbers(members(), "Member_ID"), c.expected);
    }
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
    // Typed key by key, each change asks again: the last answer is the whole text's.
    window->Edit1->clear();
    QTest::keyClicks(window->Edit1, "O'Neil 50%_[");
    EXPECT_EQ(numbers(members(), "Member_ID"), "M04");
    // The list shows the flag, never a password.
    EXPECT_EQ(members().fieldByName(u"Member_Pass").asString(), "");
}

TEST_F(client_MemberPicker, KeysMoveChooseAndLeave)
{
    auto window = shown<TF_Select_Member>();
    window->Edit1->setText("O'Neil");
    // M04, M05 and M06. The moves below need at least three rows: from row 1, Down gives 2, Down
    // gives 3 and Up returns to 2.
    ASSERT_EQ(members().recordCount(), 3);
    window->Edit1->setFocus();
    members().first();
    QTest::keyClick(window->Edit1, Qt::Key_Down);
    EXPECT_EQ(members().recNo(), 2);
    QTest::keyClick(window->Edit1, Qt::Key_Down);
    QTest::keyClick(window->Edit1, Qt::Key_Up);
    EXPECT_EQ(members().recNo(), 2);
    EXPECT_EQ(window->focusWidget(), window->Edit1) << "Up and Down stay in the field";

    // Enter takes two steps: in the field it moves to the list, and in the list it chooses the
    // row. F2 leads back to the field.
    QTest::keyClick(window->Edit1, Qt::Key_Return);
    EXPECT_EQ(window->focusWidget(), window->DBGridEh1->view());
    QTest::keyClick(window->DBGridEh1->view(), Qt::Key_F2);
    EXPECT_EQ(window->focusWidget(), window->Edit1);

    // Remembered before the choice, to show that closing the dialog does not move the current row.
    const QString chosen = members().fieldByName(u"Member_ID").asString();
    QTest::keyClick(window->Edit1, Qt::Key_Return);
    QTest::keyClick(window->DBGridEh1->view(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(members().fieldByName(u"Member_ID").asString(), chosen);
}

TEST_F(client_MemberPicker, NoRowsNoChoice)
{
    auto window = shown<TF_Select_Member>();
    window->Edit1->setText("zzz");
    ASSERT_TRUE(members().isEmpty());
    window->Edit1->setFocus();
    // With no rows, Enter must neither move the focus nor close the window, and the choose button
    // clicked next does nothing either.
    QTest::keyClick(window->Edit1, Qt::Key_Return);
    EXPECT_EQ(window->focusWidget(), window->Edit1) << "Enter goes to the list only when it has rows";
    window->BitBtn1->click();
    EXPECT_TRUE(window->isVisible()) << "选中 with an empty list";

    const struct
    {
        const char* how;
        std::function<void(TF_Select_Member&)> leave;
    } exits[] = {
        {"Esc", [](TF_Select_Member& w) { QTest::keyClick(w.Edit1, Qt::Key_Escape); }},
        {"取消", [](TF_Select_Member& w) { w.BitBtn2->click(); }},
    };
    for (const auto& e : exits) {
        SCOPED_TRACE(e.how);
        // Each way out needs its own window, as leaving closes it. There is a row to choose, so
        // the rejection comes from the exit and not from an empty list.
        auto w = shown<TF_Select_Member>();
        w->Edit1->setText("王");
        e.leave(*w);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Rejected);
    }
}

TEST_F(client_MemberPicker, DoubleClickChoosesTheRow)
{
    auto window = shown<TF_Select_Member>();
    window->Edit1->setText("O'Neil");
    QTableView* view = window->DBGridEh1->view();
    // The model counts rows from 0, so row 2 is record 3 in the final check. Mouse events go to
    // the viewport, in whose coordinates visualRect answers.
    const QRect cell = view->visualRect(view->model()->index(2, 1));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(members().recNo(), 3);
}

TEST_F(client_MemberPicker, OpensWithTheDesksRowsAndIsPlacedAsAsked)
{
    // Fills the shared data set beforehand, as a desk would. If opening ran a search, this single
    // row would be replaced by all six.
    ASSERT_TRUE(Select_SQL(Str_Member + QStringLiteral(" where Member_ID='M03'"), members()));
    TF_Select_Member window;
    EXPECT_EQ(window.pos(), QPoint(157, 207));
    EXPECT_EQ(numbers(members(), "Member_ID"), "M03") << "opening runs no search";
    EXPECT_EQ(window.DBGridEh1->footerText(0), "记录数：");
    EXPECT_EQ(window.DBGridEh1->footerText(1), "1");
    window.placeAt(QPoint(400, 100));
    // The given point is the middle of the top edge: x moves left by half the width and y is taken
    // as it is.
    EXPECT_EQ(window.x(), 400 - window.width() / 2);
    EXPECT_EQ(window.y(), 100);
}

TEST_F(client_MemberPicker, AFailedSearchKeepsTheRows)
{
    auto window = shown<TF_Select_Member>();
    window->Edit1->setText("王");
    // The server goes down between two searches, so the second one fails with the first one's row
    // still loaded.
    server->kill();
    window->Edit1->setText("王芳");
    EXPECT_EQ(numbers(members(), "Member_ID"), "M01");
    EXPECT_FALSE(messageTexts().isEmpty()) << "the call layer's message";
}

// Seeds three followers: o1 with most columns filled, o2 with wildcard characters in its nickname,
// and o3 as a near miss for it.
class client_WeChatPicker : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        exec({QStringLiteral(
                  "insert into WeChatUser (OpenID,nickname,nicknamejm,sex,address,subscribe_time,remark,"
                  "subscribe_scene,usehyxx,Hyxx_mc) values ('o1','小花','xh','女','上海',"
                  "'2024-01-01 10:00:00','常客','ADD_SCENE_SEARCH',1,'王芳')"),
              QStringLiteral("insert into WeChatUser (OpenID,nickname,nicknamejm,remark) values "
                             "('o2','Tom_50%','tom','')"),
              QStringLiteral("insert into WeChatUser (OpenID,nickname,nicknamejm,remark) values "
                             "('o3','Tom 50x','tomx','O''Brien')")});
    }
};

TEST_F(client_WeChatPicker, ShowsEveryFollowerAndSearchesTrimmedText)
{
    auto window = shown<TF_SelectWeChatUser>();
    EXPECT_EQ(window->windowTitle(), "选择关注公众号用户");
    // Unlike the member picker, this one loads its rows when it opens.
    EXPECT_EQ(numbers(*window->Cds_WeChat, "OpenID"), "o1,o2,o3");
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"  XH  ", "o1"}, {"常客", "o1"},    {"Tom_50%", "o2"},
        {"tom", "o2,o3"}, {"O'Brien", "o3"}, {"   ", "o1,o2,o3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        window->Edit1->setText(QString::fromUtf8(c.text));
        window->BitBtn1->click();
        EXPECT_EQ(numbers(*window->Cds_WeChat, "OpenID"), c.expected);
    }
    window->Edit1->setText("小花");
    QTest::keyClick(window->Edit1, Qt::Key_Return);
    EXPECT_EQ(numbers(*window->Cds_WeChat, "OpenID"), "o1") << "Enter runs the query";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
}

// The choose button needs a row: with an empty list it leaves the window open. Afterwards Enter in
// the grid accepts the row that is current, which here is the single match.
TEST_F(client_WeChatPicker, ChoosesOnlyARow)
{
    auto window = shown<TF_SelectWeChatUser>();
    window->Edit1->setText("nobody");
    window->BitBtn1->click();
    window->BitBtn2->click();
    EXPECT_TRUE(window->isVisible()) << "选中 with an empty list";

    window->Edit1->setText("Tom_");
    window->BitBtn1->click();
    window->DBGridEh1->view()->setFocus();
    QTest::keyClick(window->DBGridEh1->view(), Qt::Key_Return);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(window->Cds_WeChat->fieldByName(u"OpenID").asString(), "o2");
    EXPECT_EQ(window->Cds_WeChat->fieldByName(u"nickname").asString(), "Tom_50%");
}

TEST_F(client_WeChatPicker, UpdateAsksFirstAndAnUnconfiguredServiceKeepsTheRows)
{
    auto window = shown<TF_SelectWeChatUser>();
    window->Edit1->setText("tom");
    window->BitBtn1->click();
    ASSERT_EQ(numbers(*window->Cds_WeChat, "OpenID"), "o2,o3");

    // The first click answers No, and the question is the one message recorded, so nothing was
    // sent for the update.
    zd::MessageBox::setNextAnswer(zd::MessageBox::No);
    window->BitBtn3->click();
    ASSERT_EQ(zd::MessageBox::records().size(), 1);
    const zd::MessageBox::Record question = zd::MessageBox::records().first();
    EXPECT_EQ(question.caption, "系统提示");
    EXPECT_EQ(question.text, "更新所有关注者数据可能需要较长时间，确认是否要更新数据吗？");
    EXPECT_EQ(question.buttons, zd::MessageBox::Buttons(zd::MessageBox::Yes | zd::MessageBox::No));
    EXPECT_EQ(question.defaultButton, zd::MessageBox::No);

    zd::MessageBox::clearRecords();
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    window->BitBtn3->click();
    const QStringList texts = messageTexts();
    // The question comes first and the server's refusal second. The message that reports success
    // must not appear.
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.at(1).startsWith("服务器返回提示！")) << texts.at(1).toStdString();
    EXPECT_TRUE(texts.at(1).contains("未配置微信公众号服务")) << texts.at(1).toStdString();
    EXPECT_FALSE(texts.contains("更新完成！"));
    EXPECT_TRUE(window->isVisible());
    // Still the filtered rows from before the update, so a failed update neither empties nor
    // reloads the list.
    EXPECT_EQ(numbers(*window->Cds_WeChat, "OpenID"), "o2,o3");
    EXPECT_EQ(iRet, 1);
}

TEST_F(client_WeChatPicker, KeepsItsGridLayoutInGridIni)
{
    {
        auto window = shown<TF_SelectWeChatUser>();
        window->DBGridEh1->setColumnWidth(0, 211);
        window->DBGridEh1->setColumnVisible(2, false);
        // Leaves by Esc, which shows that the layout is kept even when the choice is cancelled.
        QTest::keyClick(window->Edit1, Qt::Key_Escape);
        EXPECT_EQ(window->result(), QDialog::Rejected);
    }
    EXPECT_TRUE(
        home->read("Grid.ini", "F_SelectWeChatUser", "DBGridEh1.Columns").startsWith("nickname:211:"));
    TF_SelectWeChatUser again;
    EXPECT_EQ(again.DBGridEh1->columnWidth(0), 211);
    EXPECT_FALSE(again.DBGridEh1->isColumnVisible(2));
}
