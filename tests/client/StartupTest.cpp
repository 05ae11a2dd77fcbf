/*
 * Runs the client's start-up against a test server, from the splash through the login window to
 * the main window. Each test points the client at the server, installs hooks, a section frame or a
 * login window, and starts the splash or the form. It then reads the results back from shared
 * state: U_Name, Qx, the recorded message boxes and the exit codes. That state is global, so what
 * a test installs has to be in place before the call that uses it.
 */
#include "ClientTestSupport.h"

#include "client/core/ClientHooks.h"
#include "client/core/TF_Welcome.h"
#include "client/core/TForm1.h"
#include "client/core/WindowTable.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace zd::test;

namespace {

// Puts a plain frame where the form expects its consumption section and notes the calls in the
// order they arrive. The edit is a child of the frame, so Qt deletes it along with the frame.
class CountingDesk : public QFrame, public MemberDesk
{
public:
    explicit CountingDesk(QWidget* parent) : QFrame(parent), box(new QLineEdit(this)) {}
    QLineEdit* searchBox() override { return box; }
    void memberLookup() override {}
    void setGridLook() override { calls << "look"; }
    void clearDesk() override { calls << "clear"; }
    QLineEdit* box;
    QStringList calls;
};

} // namespace

class client_Startup : public SharedServerTest
{
protected:
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone once teardown
        // runs. Assigning a fresh set drops them before the base class cleans up.
        clientHooks() = ClientHooks();
        ClientTest::TearDown();
    }
};

TEST_F(client_Startup, SplashRunsItsThreeStepsWithTheirWaitsAndCloses)
{
    pointAt(server->port());
    QStringList smsSawStatus;
    TF_Welcome splash;
    // Reads the label at the moment the hook fires, which ties the hook to the third step.
    clientHooks().smsStartup = [&] { smsSawStatus << splash.Label1->text(); };
    EXPECT_EQ(splash.Label1->text(), "正在启动.....");
    EXPECT_EQ(splash.size(), QSize(714, 511));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);

    EXPECT_EQ(splash.Timer1->interval(), 1000);
    EXPECT_FALSE(splash.Timer1->isActive());

    // The clock moves on by the waits of the steps; the first tick comes from the event loop.
    const QDateTime start = zd::Clock::now();
    EXPECT_EQ(splash.run(), QDialog::Accepted);
    // A lower bound of 3500 ms, measured on zd::Clock and not on the wall clock.
    EXPECT_GE(start.msecsTo(zd::Clock::now()), 1500 + 1000 + 1000);
    EXPECT_FALSE(splash.Timer1->isActive());
    EXPECT_EQ(splash.statusHistory(),
              QStringList({"正在连接服务器....", "正在加载系统参数....", "正在验证用户信息...."}));
    EXPECT_EQ(smsSawStatus, QStringList{"正在验证用户信息...."});
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(DM->Con1->connected());
    // A count of one shows that the later steps did not open another connection under the same
    // sGUID.
    EXPECT_EQ(server->openingsBy(sGUID), 1);
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(client_Startup, MainWindowComesUpAsAdminOnTheConsumptionSection)
{
    pointAt(server->port());
    // The cast of F_Consumption1 further down is valid only because this factory builds the frame.
    registerSectionFrame("TF_Consumption", [](QWidget* parent) { return new CountingDesk(parent); });
    int callerId = 0;
    clientHooks().callerIdStart = [&] { ++callerId; };
    answerLoginWith("admin");
    TForm1 form;
    // Starts on another section, so that ending on Consumption proves startUp() switched to it.
    form.selectSection(TForm1::Reports);

    ASSERT_TRUE(form.startUp());
    EXPECT_EQ(U_Name, "admin");
    EXPECT_EQ(Chain_ID, "01");
    for (int g = 1; g <= 6; ++g)
        EXPECT_EQ(Qx[size_t(g)], allRights());
    EXPECT_EQ(form.statusPanel(0), "当前操作员：admin");
    EXPECT_EQ(form.statusPanel(1), "当前分店：总店");
    EXPECT_EQ(form.windowTitle(), "Quilora美容院管理系统v6.5");
    EXPECT_EQ(zd::MessageBox::applicationTitle(), "Sunavel美容院管理");
    EXPECT_EQ(callerId, 1);
    EXPECT_EQ(static_cast<CountingDesk*>(form.F_Consumption1)->calls, QStringList({"look", "clear"}));
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.currentSection(), TForm1::Consumption);
    form.showMaximized();
    EXPECT_TRUE(form.isMaximized());
    // The fresh database's admin has no password yet, and the server says so at each login.
    EXPECT_EQ(messageTexts(), QStringList{"服务器返回信息！当前操作员尚未设置密码，请尽快修改密码！"});
}

TEST_F(client_Startup, LoginWindowDecidesWhetherTheRunGoesOn)
{
    pointAt(server->port());
    struct Case
    {
        const char* what;
        bool accept;
    };
    const Case cases[] = {{"logged in", true}, {"closed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<int> codes;
        // Records the exit code so the test can go on. The list belongs to one round of the loop,
        // so each round installs its own handler.
        zd::setExitHandler([&](int code) { codes << code; });
        QVariant tag;
        setLoginWindowFactory([](QWidget* parent) {
            auto* d = new QDialog(parent);
            // The modal handler below is found by this object name, so the two strings must match.
            d->setObjectName("TF_Login");
            return d;
        });
        zd::ModalRun::setHandlerFor("TF_Login", [&](QDialog& d) {
            tag = d.property("Tag");
            c.accept ? d.accept() : d.reject();
        });
        TForm1 form;
        EXPECT_EQ(form.startUp(), c.accept);
        EXPECT_EQ(tag, QVariant(0));
        EXPECT_EQ(codes, c.accept ? QList<int>{} : QList<int>{0});
        EXPECT_TRUE(U_Name.isEmpty()) << "the login window sets the operator, not the shell";
    }
}

TEST_F(client_Startup, WithoutALoginWindowNobodyIsLetIn)
{
    pointAt(server->port());
    setLoginWindowFactory({});
    QList<int> codes;
    zd::setExitHandler([&](int code) { codes << code; });

    TForm1 form;
    EXPECT_FALSE(form.startUp());
    // Code 1 sets this failure apart from a user closing the login window, which ends with 0.
    EXPECT_EQ(codes, QList<int>{1});
    ASSERT_EQ(zd::MessageBox::records().size(), 1);
    EXPECT_EQ(zd::MessageBox::records()[0].icon, zd::MessageBox::Icon::Error);
    // Ended before the splash: no connection, no operator.
    EXPECT_TRUE(zd::ModalRun::records().isEmpty());
    EXPECT_FALSE(DM->Con1->connected());
    EXPECT_TRUE(U_Name.isEmpty());

    // A shift handover without a login window admits nobody either.
    U_Name = "lina";
    // Starts as true, so that finding false afterwards proves U_Login wrote its answer through the
    // reference.
    bool jbzt = true;
    U_Login(1, jbzt);
    EXPECT_FALSE(jbzt);
    EXPECT_EQ(U_Name, "lina");
    EXPECT_TRUE(Qx[Rights::System].isEmpty());
}
