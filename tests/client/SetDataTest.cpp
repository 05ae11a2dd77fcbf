#include "ClientTestSupport.h"

#include "client/core/TF_Set_Data.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zd::test;

namespace {

struct Exit
{
    QList<int> codes;
    void install()
    {
        zd::setExitHandler([this](int code) { codes << code; });
    }
};

} // namespace

class client_SetData : public SharedServerTest
{
};

TEST_F(client_SetData, FailedStartShowsTheTriedEndpointAndSavesOnlyATestedOne)
{
    const QString deadPort = QString::number(closedPort());
    const QString livePort = QString::number(server->port());
    home->write("SysSetup.ini", "user", "server_name", "127.0.0.1");
    home->write("SysSetup.ini", "user", "server_port", deadPort);
    Exit exit;
    exit.install();

    int shown = 0;
    zd::ModalRun::setHandlerFor("TF_Set_Data", [&](QDialog& d) {
        ++shown;
        auto* edit1 = d.findChild<QLineEdit*>("Edit1");
        auto* edit2 = d.findChild<QLineEdit*>("Edit2");
        auto* test = d.findChild<QPushButton*>("Button1");
        auto* save = d.findChild<QPushButton*>("Button2");
        ASSERT_TRUE(edit1 && edit2 && test && save);
        EXPECT_EQ(d.windowTitle(), "数据库设置");
        EXPECT_EQ(edit1->text(), "127.0.0.1");
        EXPECT_EQ(edit2->text(), deadPort);
        EXPECT_FALSE(save->isEnabled());

        // A failed test keeps "保存" off; Enter in the port field runs the test too.
        edit2->setFocus();
        QTest::keyClick(edit2, Qt::Key_Return);
        EXPECT_FALSE(save->isEnabled());

        edit2->setText("  " + livePort + " ");
        QTest::mouseClick(test, Qt::LeftButton);
        EXPECT_TRUE(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
    });

    ASSERT_TRUE(LinkData());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(exit.codes.isEmpty());
    EXPECT_EQ(messageTexts(), QStringList({"连接服务器失败！", "连接服务器成功！"}));
    for (const zd::MessageBox::Record& r : zd::MessageBox::records()) {
        EXPECT_EQ(r.caption, "系统信息");
        EXPECT_EQ(r.icon, zd::MessageBox::Icon::Information);
    }
    EXPECT_EQ(home->read("SysSetup.ini", "user", "server_name"), "127.0.0.1");
    EXPECT_EQ(home->read("SysSetup.ini", "user", "server_port"), livePort);
    EXPECT_TRUE(DM->Con1->connected());
    EXPECT_EQ(DM->Con1->port(), livePort);
    EXPECT_TRUE(_Server);
    EXPECT_GE(server->openingsBy(sGUID), 1);
}

TEST_F(client_SetData, MissingOrEmptyAddressOpensTheDialogUntilAConnectionStands)
{
    home->write("SysSetup.ini", "user", "server_name", "");
    home->write("SysSetup.ini", "user", "server_port", QString::number(closedPort()));
    QStringList tried;
    zd::ModalRun::setHandlerFor("TF_Set_Data", [&](QDialog& d) {
        auto* dialog = static_cast<TF_Set_Data*>(&d);
        tried << dialog->Edit1->text() + ":" + dialog->Edit2->text();
        if (tried.size() == 1) {
            // OK without a test is not possible; an empty address gets its own message.
            dialog->Edit1->clear();
            dialog->save();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(messageTexts().last(), "服务器地址不能为空！");
            dialog->Edit1->setText("127.0.0.1");
            dialog->Edit2->clear();
            dialog->save();
            EXPECT_EQ(messageTexts().last(), "端口号不能为空！");
            dialog->Edit2->setText(QString::number(closedPort()));
            dialog->save();
            EXPECT_TRUE(dialog->isVisible()) << "保存 stays disabled until a test succeeds";
            dialog->Edit2->setText(QString::number(server->port()));
            dialog->test();
            dialog->save();
            return;
        }
        FAIL() << "the dialog came back after a successful test";
    });
    ASSERT_TRUE(LinkData());
    ASSERT_EQ(tried.size(), 1);
    EXPECT_TRUE(tried.first().startsWith("127.0.0.1:")) << "an empty address falls back to the default";
    EXPECT_TRUE(DM->Con1->connected());
}

TEST_F(client_SetData, LeavingTheDialogWithoutSaveEndsTheProcessWithCodeZero)
{
    pointAt(closedPort());
    struct Case
    {
        const char* how;
        std::function<void(TF_Set_Data&)> leave;
    };
    const Case cases[] = {
        {"Esc", [](TF_Set_Data& d) { QTest::keyClick(d.Edit1, Qt::Key_Escape); }},
        {"退出", [](TF_Set_Data& d) { QTest::mouseClick(d.Button3, Qt::LeftButton); }},
        {"close box", [](TF_Set_Data& d) { d.close(); }},
        {"after a good test",
         [](TF_Set_Data& d) {
             d.Edit2->setText(QString::number(server->port()));
             d.test();
             QTest::keyClick(d.Edit2, Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Exit exit;
        exit.install();
        zd::ModalRun::setNextHandler([&](QDialog& d) { c.leave(static_cast<TF_Set_Data&>(d)); });
        EXPECT_FALSE(LinkData());
        EXPECT_EQ(exit.codes, QList<int>{0});
        EXPECT_EQ(zd::ModalRun::pendingHandlers(), 0);
    }
}

TEST_F(client_SetData, F5RunsTheTestOfTheEnteredEndpoint)
{
    GetGUID();
    struct Case
    {
        QString port;
        QString said;
        bool saveAllowed;
    };
    const Case cases[] = {
        {QString::number(closedPort()), "连接服务器失败！", false},
        {QString::number(server->port()), "连接服务器成功！", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        zd::MessageBox::clearRecords();
        TF_Set_Data dialog;
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.Edit1->setText("127.0.0.1");
        dialog.Edit2->setText(c.port);
        dialog.Edit1->setFocus();
        QTest::keyClick(dialog.Edit1, Qt::Key_F5);
        EXPECT_EQ(messageTexts(), QStringList{c.said});
        EXPECT_EQ(dialog.Button2->isEnabled(), c.saveAllowed);
    }
}
