/*
 * Sends key presses to the operator editor, the password-change window and the login window, and
 * judges each by a visible effect of saving or confirming. For the first two that effect is a
 * validation message, so the forms are left incomplete or inconsistent on purpose; for the login
 * it is the accepted result and the name in U_Name. Every window passes through shown() first,
 * because QApplication::focusWidget() reports only widgets of the active window.
 */
#include "tests/client/ClientTestSupport.h"

#include "client/admin/TF_ChangePassword.h"
#include "client/admin/TF_Login.h"
#include "client/admin/TF_U_User.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace zd::test;

// F5 saves or confirms from any field of the administration windows, and Enter in the last
// field does the same.
class client_WindowKeys : public FreshServerTest
{
protected:
    // Takes the window over and hands the same one back, so a newly made window can be wrapped in
    // a single expression and the caller ends up owning it.
    template <typename Window> std::unique_ptr<Window> shown(std::unique_ptr<Window> window)
    {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }
};

TEST_F(client_WindowKeys, OperatorEditorSavesOnF5AndAfterTheConfirmation)
{
    struct Case
    {
        const char* what;
        Qt::Key key;
        int field; // 0 name, 1 password, 2 confirmation
    };
    const Case cases[] = {
        {"F5 in the name", Qt::Key_F5, 0},
        {"F5 in the password", Qt::Key_F5, 1},
        {"Enter in the confirmation", Qt::Key_Return, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zd::MessageBox::clearRecords();
        auto e = shown(std::make_unique<TF_U_User>());
        QLineEdit* fields[] = {e->Edit1, e->Edit2, e->Edit3};
        fields[c.field]->setFocus();
        QTest::keyClick(fields[c.field], c.key);
        // The save ran: its first check of an empty form speaks.
        EXPECT_EQ(messageTexts(), QStringList{"请输入操作员名称！"});
    }
    auto e = shown(std::make_unique<TF_U_User>());
    e->Edit1->setFocus();
    // In the first two fields Enter only moves on; of the three, it saves in the confirmation
    // alone.
    QTest::keyClick(e->Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), e->Edit2);
    QTest::keyClick(e->Edit2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), e->Edit3);
}

TEST_F(client_WindowKeys, PasswordChangeSavesOnF5)
{
    auto w = shown(std::unique_ptr<TF_ChangePassword>(TF_ChangePassword::forCurrentOperator(nullptr)));
    w->Edit3->setText("new");
    w->Edit4->setText("other");
    w->Edit2->setFocus();
    // "new" and "other" differ, so the save stops with the mismatch message and moves the focus
    // from Edit2 to Edit3.
    QTest::keyClick(w->Edit2, Qt::Key_F5);
    EXPECT_EQ(messageTexts(), QStringList{"新密码与确认密码不相同，请重新输入！"});
    EXPECT_EQ(QApplication::focusWidget(), w->Edit3);
}

TEST_F(client_WindowKeys, LoginLogsInOnF5FromTheList)
{
    resetLoginState();
    auto w = shown(std::make_unique<TF_Login>());
    w->AdvComboBox1->setEditText("admin");
    w->AdvComboBox1->setFocus();
    // In an editable combo box the keys go to its inner line edit, so F5 is sent there. The
    // password field is left untouched.
    QTest::keyClick(w->AdvComboBox1->lineEdit(), Qt::Key_F5);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(U_Name, "admin");
}
