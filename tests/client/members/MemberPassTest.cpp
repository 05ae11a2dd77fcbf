/*
 * Tests the member password prompt and confirmMemberPassword, the function that decides whether to
 * show it. The fixture gives M01 a password on the server and leaves the other members without
 * one. A typed text goes to the server, whose reply closes the prompt or leaves it open with a
 * message. Because repeated wrong tries hold a member for a while, the order and number of tries
 * within a test matter.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/core/SysParameters.h"
#include "client/members/TF_M_Pass.h"
#include "tests/fixtures/MemberPassword.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zd::test;

namespace {

const QString kWrong = QStringLiteral("密码不正确，请重新输入！");
// Mixed case and without outer spaces, so the cases can tell a change of case, which must fail,
// from added blanks, which are trimmed.
const QString kSecret = QStringLiteral("Ab1-secret");

} // namespace

class client_MemberPass : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        exec(memberFixture());
        // Runs after the seed, since M01 has to exist before it can be given a password.
        ASSERT_TRUE(setMemberPassword(*server, "M01", kSecret));
    }

    // Shows and activates the window and waits until it is exposed, because the tests send it key
    // presses and check which field has the focus.
    std::unique_ptr<TF_M_Pass> prompt(const QString& memberId = QStringLiteral("M01"))
    {
        auto window = std::make_unique<TF_M_Pass>(memberId);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
};

// Each case opens its own prompt and submits with Enter. The quoted SQL fragments must be treated
// as plain wrong passwords.
TEST_F(client_MemberPass, TheServerDecidesOnTheTrimmedText)
{
    const struct
    {
        const char* typed;
        bool matches;
    } cases[] = {
        {"Ab1-secret", true}, {"ab1-secret", false}, {"  Ab1-secret\t ", true},
        {"' or ''='", false}, {"Ab1-secret", true},  {"", false},
        {"Ab1-secre", false}, {"Ab1-secret", true},  {"Ab1-secret' --", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        zd::MessageBox::clearRecords();
        auto window = prompt();
        EXPECT_EQ(window->windowTitle(), "请输入会员密码");
        EXPECT_EQ(window->Edit1->echoMode(), QLineEdit::Password);
        QTest::keyClicks(window->Edit1, QString::fromUtf8(c.typed));
        QTest::keyClick(window->Edit1, Qt::Key_Return);
        if (c.matches) {
            EXPECT_EQ(window->result(), QDialog::Accepted);
            EXPECT_FALSE(window->isVisible());
            EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
            EXPECT_EQ(window->Edit1->text(), "") << "the typed text is not kept";
        } else {
            EXPECT_TRUE(window->isVisible());
            ASSERT_EQ(zd::MessageBox::records().size(), 1);
            EXPECT_EQ(zd::MessageBox::records().first().caption, "系统信息");
            EXPECT_EQ(zd::MessageBox::records().first().text, kWrong);
            EXPECT_EQ(window->focusWidget(), window->Edit1);
            // The whole text is selected after a wrong try, so the next key typed replaces it. It
            // is there as typed, not trimmed.
            EXPECT_EQ(window->Edit1->selectedText(), QString::fromUtf8(c.typed));
            window->BitBtn2->click();
            EXPECT_EQ(window->result(), QDialog::Rejected);
            EXPECT_EQ(window->Edit1->text(), "");
        }
        // Never three wrong tries in a row, so the limiter stays out of this table.
    }
    EXPECT_FALSE(server->log().contains(kSecret)) << "typed passwords are never logged";
}

TEST_F(client_MemberPass, ThePromptIsShownOnlyForAMemberWithAPassword)
{
    ASSERT_TRUE(
        Select_SQL(memberQueryText() + QStringLiteral(" where Member_ID in ('M01','M02') order by Member_ID"),
                   *DM->CDS_Select_Hyxx));
    // The query returns a flag in place of the password: 1 for M01, which has one, and empty for
    // M02.
    EXPECT_EQ(columnOf(*DM->CDS_Select_Hyxx, "Member_Pass"), QStringList({"1", ""}));

    // An empty flag confirms at once, with no dialog and no question to the server's limiter.
    EXPECT_TRUE(confirmMemberPassword("M02", "", nullptr));
    EXPECT_TRUE(zd::ModalRun::records().isEmpty()) << "no prompt for a member without a password";

    const struct
    {
        const char* how;
        std::function<void(TF_M_Pass&)> answer;
        bool confirmed;
    } answers[] = {
        {"right password",
         [](TF_M_Pass& p) {
             EXPECT_EQ(p.memberId(), "M01");
             p.Edit1->setText(kSecret);
             p.BitBtn1->click();
         },
         true},
        {"cancelled", [](TF_M_Pass& p) { p.BitBtn2->click(); }, false},
        {"Esc", [](TF_M_Pass& p) { QTest::keyClick(p.Edit1, Qt::Key_Escape); }, false},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.how);
        zd::ModalRun::clearRecords();
        // The prompt runs modally inside confirmMemberPassword, so the answer has to be in place
        // before the call.
        zd::ModalRun::setNextHandler([&](QDialog& d) {
            auto* p = qobject_cast<TF_M_Pass*>(&d);
            ASSERT_NE(p, nullptr);
            a.answer(*p);
        });
        EXPECT_EQ(confirmMemberPassword("M01", "1", nullptr), a.confirmed);
        EXPECT_EQ(zd::ModalRun::records().size(), 1);
    }
}

TEST_F(client_MemberPass, AServerThatCannotBeReachedIsNoMatch)
{
    auto window = prompt();
    window->Edit1->setText(kSecret);
    // Stopped only after the prompt is open, so that the password check is the call that fails.
    server->kill();
    window->BitBtn1->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->result(), QDialog::Accepted);
    const QStringList texts = messageTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_FALSE(texts.contains(kWrong)) << "the call layer's message, not a wrong password";
    EXPECT_EQ(window->focusWidget(), window->Edit1);
}

TEST_F(client_MemberPass, TooManyWrongTriesHoldTheMemberWithTheServersWords)
{
    auto window = prompt();
    // Three wrong tries bring the member to the limit, so the fourth is turned down even though
    // its password is right.
    for (int i = 0; i < 3; ++i) {
        window->Edit1->setText("0000");
        window->BitBtn1->click();
    }
    // Drops the three wrong password messages, so that the single message counted below is the
    // reply to the correct password.
    zd::MessageBox::clearRecords();
    window->Edit1->setText(kSecret);
    window->BitBtn1->click();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts().first().contains("秒后再试")) << messageTexts().first().toStdString();
}
