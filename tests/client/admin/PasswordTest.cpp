/*
 * Drives the password-change window against a running test server and compares what the window
 * reports with what the server then accepts. The window takes its operator from the global U_Name,
 * so each test sets that name, directly or through logInAs, before it calls openWindow. The old
 * password goes into Edit2, the new one into Edit3 and its confirmation into Edit4; saving leaves
 * message records that the tests read back. Direct czydl calls with the old and the new password
 * then prove what the server has stored.
 */
#include "tests/client/ClientTestSupport.h"

#include "client/admin/TF_ChangePassword.h"
#include "client/admin/TF_Login.h"
#include "client/core/WindowTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zd::test;

namespace {

const QString kMismatch = QStringLiteral("新密码与确认密码不相同，请重新输入！");
const QString kOldWrong = QStringLiteral("初始密码错误！");
const QString kDone = QStringLiteral("密码修改完成！");

} // namespace

class client_Password : public ConnectedClientTest
{
protected:
    // The operator logged in on this connection, as the login leaves him.
    void logInAs(const QString& name, const QString& password)
    {
        // Both 0 and 5 count as a login: 5 is the answer while the password is still empty, as it
        // is for admin in the tests below. A wrong password gives 4 and ends the helper before
        // U_Name changes.
        const int result = _Server->czydl(Result_Str, name, sGUID, 0, password);
        ASSERT_TRUE(result == 0 || result == 5) << result << " " << Result_Str.toStdString();
        // Set only after the server has accepted the login, because the window shows and changes
        // the operator named here.
        U_Name = name;
    }

    std::unique_ptr<TF_ChangePassword> openWindow()
    {
        // Created without a parent, so the unique_ptr is the sole owner and the window goes away
        // at the end of the test or loop pass.
        std::unique_ptr<TF_ChangePassword> window(TF_ChangePassword::forCurrentOperator(nullptr));
        window->show();
        window->activateWindow();
        // EXPECT and not ASSERT, because the fatal macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
};

TEST_F(client_Password, WindowShowsTheOperatorAndEnterWalksToSave)
{
    // No login is needed for this test: the window shows whatever name U_Name holds.
    U_Name = "anna";
    auto window = openWindow();
    EXPECT_EQ(window->windowTitle(), "修改当前操作员密码");
    EXPECT_EQ(window->Edit1->text(), "anna");
    EXPECT_FALSE(window->Edit1->isEnabled());
    for (QLineEdit* e : {window->Edit2, window->Edit3, window->Edit4})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();
    EXPECT_EQ(window->Button1->text(), "保存");
    EXPECT_EQ(window->Button2->text(), "退出(Esc)");

    window->Edit2->setFocus();
    const struct
    {
        QWidget* from;
        QWidget* to;
    } steps[] = {
        {window->Edit2, window->Edit3}, {window->Edit3, window->Edit4}, {window->Edit4, window->Button1}};
    for (const auto& s : steps) {
        // Only Edit3 receives text, so the form ends up with "new" as password and an empty
        // confirmation. That makes the save at the end of the walk stop at the mismatch message.
        QTest::keyClicks(s.from, s.from == window->Edit3 ? "new" : "");
        QTest::keyClick(s.from, Qt::Key_Return);
        EXPECT_EQ(window->focusWidget(), s.to) << s.from->objectName().toStdString();
    }
    // Enter in Edit4 has only moved the focus to the button. A save at that point would already
    // have reported the mismatch.
    EXPECT_TRUE(messageTexts().isEmpty());
    QTest::keyClick(window->Button1, Qt::Key_Return);
    EXPECT_EQ(messageTexts(), QStringList{kMismatch}) << "Enter on 保存 saves";
    EXPECT_TRUE(window->isVisible());

    QList<int> exits;
    // Collects exit codes, so that the empty list below shows that Esc rejected this window
    // without asking the process to end.
    zd::setExitHandler([&](int code) { exits << code; });
    QTest::keyClick(window->Edit2, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(exits.isEmpty()) << "only the login ends the process";
}

TEST_F(client_Password, SaveChecksTheConfirmationThenTheServerChecksTheOldPassword)
{
    ASSERT_EQ(addOperator({"mei", "m-1"}), 0);
    logInAs("mei", "m-1");

    struct Case
    {
        const char* what;
        QString oldPassword;
        QString newPassword;
        QString confirmation;
        QStringList messages;
        bool closes;
        // A pointer to member, because each pass opens a new window and the field can only be
        // looked up in that one. It is null for the row whose window closes.
        QLineEdit* TF_ChangePassword::*focus;
    };
    // The successful row comes last because it changes the password on the server from "m-1" to
    // "n-2". In the second row the old password "x" is wrong as well, yet only the mismatch is
    // reported, so the confirmation is compared first. In the last row " n-2" and "n-2 " both trim
    // to "n-2" and " m-1 " trims to the valid old password.
    const Case cases[] = {
        {"confirmation differs", "m-1", "a1", "a2", {kMismatch}, false, &TF_ChangePassword::Edit3},
        {"confirmation differs, old wrong too",
         "x",
         "a1",
         "a1 b",
         {kMismatch},
         false,
         &TF_ChangePassword::Edit3},
        {"old password wrong", "wrong", "n-2", "n-2", {kOldWrong}, false, &TF_ChangePassword::Edit2},
        {"all trimmed", " m-1 ", " n-2", "n-2 ", {kDone}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Records pile up across passes; without this the message comparison would also see those
        // of earlier rows.
        zd::MessageBox::clearRecords();
        auto window = openWindow();
        window->Edit2->setText(c.oldPassword);
        window->Edit3->setText(c.newPassword);
        window->Edit4->setText(c.confirmation);
        window->Button1->click();
        EXPECT_EQ(messageTexts(), c.messages);
        for (const zd::MessageBox::Record& r : zd::MessageBox::records()) {
            EXPECT_EQ(r.caption, "系统信息");
            EXPECT_EQ(r.icon, zd::MessageBox::Icon::Information);
        }
        EXPECT_EQ(window->isVisible(), !c.closes);
        // 0 is the result of a dialog that has not finished, but also the value of
        // QDialog::Rejected, so the visibility check above is needed to tell the two apart.
        EXPECT_EQ(window->result(), c.closes ? QDialog::Accepted : 0);
        if (c.focus) {
            QLineEdit* expected = (*window).*(c.focus);
            EXPECT_EQ(window->focusWidget(), expected);
            if (expected == window->Edit2) {
                // The rejected old password is selected in full, so that the next typing replaces
                // it.
                EXPECT_EQ(window->Edit2->selectedText(), c.oldPassword);
            }
        }
        // No wait cursor may stay behind, whether the save went through or was refused.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    // The new password counts from now on, the old one no longer.
    QString text;
    EXPECT_EQ(_Server->czydl(text, "mei", sGUID, 0, "n-2"), 0) << text.toStdString();
    EXPECT_EQ(_Server->czydl(text, "mei", sGUID, 0, "m-1"), 4) << text.toStdString();
}

TEST_F(client_Password, ServerRefusalIsShownAsTheServersTextAndTheWindowStays)
{
    ASSERT_EQ(addOperator({"tao", "t-1"}), 0);
    logInAs("tao", "t-1");
    // The window speaks for the logged-in operator; another name is not his to change.
    U_Name = "admin";
    auto window = openWindow();
    // The empty old password is the right one for admin, so the refusal comes from changing
    // another operator's password and not from the check of the old one.
    window->Edit2->setText("");
    window->Edit3->setText("p");
    window->Edit4->setText("p");
    window->save();
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts()[0].startsWith("服务器返回提示！")) << messageTexts()[0].toStdString();
    // Longer than the fixed heading means that the server's own text follows it; the wording of
    // that text is left open.
    EXPECT_GT(messageTexts()[0].size(), QString("服务器返回提示！").size());
    EXPECT_TRUE(window->isVisible());
    QString text;
    EXPECT_EQ(_Server->czydl(text, "admin", sGUID, 0, ""), 5) << "admin's password is still empty";
}

TEST_F(client_Password, MenuEntryOpensTheWindowForTheCurrentOperatorWithoutARightCheck)
{
    U_Name = "anna";
    // The entry has to open the window even when each string in Qx is nothing but zeros, which
    // shows that it does not depend on them.
    for (QString& q : Qx)
        q = QString(20, u'0');
    QString shownName;
    // Answers the window when it is run modally: it notes the operator shown and rejects the
    // dialog so that runWindowEntry can return. The cast to a reference throws if the dialog is of
    // another class.
    zd::ModalRun::setHandlerFor("TF_ChangePassword", [&](QDialog& d) {
        shownName = dynamic_cast<TF_ChangePassword&>(d).Edit1->text();
        d.reject();
    });
    EXPECT_TRUE(runWindowEntry("N36", nullptr));
    const QList<zd::ModalRun::Record> runs = zd::ModalRun::records();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].className, "TF_ChangePassword");
    EXPECT_EQ(shownName, "anna");
}

TEST_F(client_Password, AdminsNewPasswordEndsTheLoginHintAndTheEmptyLogin)
{
    // Admin's password is changed here, so the test uses a server of its own and leaves the one
    // the fixture connected to as it was.
    TestServer own;
    ASSERT_TRUE(own.waitReady());
    connectTo(own);
    logInAs("admin", "");
    // Opens a new login window for each call, enters admin as the name and moves the focus to the
    // password field before reading its tooltip. The tooltip is returned by value, so it outlives
    // the window.
    auto hintFor = [] {
        TF_Login login;
        login.show();
        login.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&login));
        login.AdvComboBox1->setEditText("admin");
        login.AdvEdit1->setFocus();
        return login.AdvEdit1->toolTip();
    };
    EXPECT_EQ(hintFor(), "admin初始密码为空");

    auto window = openWindow();
    // Edit2 stays empty because that is admin's current password; only the new one and its
    // confirmation are typed.
    window->Edit3->setText("adm-9");
    window->Edit4->setText("adm-9");
    window->save();
    EXPECT_EQ(messageTexts(), QStringList{kDone});
    EXPECT_EQ(hintFor(), "");

    QString text;
    // The same empty login gave 5 while no password was set; now it is simply a wrong password.
    EXPECT_EQ(_Server->czydl(text, "admin", sGUID, 0, ""), 4);
    EXPECT_EQ(_Server->czydl(text, "admin", sGUID, 0, "adm-9"), 0) << text.toStdString();
}
