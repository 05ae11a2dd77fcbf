/*
 * Drives the login window and U_Login against a test server and checks what a login leaves in the
 * client's globals: U_Name, Chain_ID, Chain_Name, Dl_Date and the rights strings in Qx. The
 * fixture puts one more branch and four operators on the server once per suite, then gives each
 * test a new connection and a new main form. Tests open the window themselves through openLogin,
 * or queue a handler in ModalRun before U_Login or startUp runs it modally. Message boxes are
 * recorded, so messageTexts shows what the user was told; loops clear the records between rounds.
 */
#include "tests/client/ClientTestSupport.h"

#include "client/admin/TF_Login.h"
#include "client/core/TForm1.h"
#include "platform/data/ClientDataSet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zd::test;

namespace {

// Expected when admin gets in with an empty password. Its opening words are the prefix by which
// the login cases below tell server texts from the client's own.
const QString kAdminNotice = QStringLiteral("服务器返回信息！当前操作员尚未设置密码，请尽快修改密码！");
const QString kWrongPassword = QStringLiteral("密码错误，请重新输入！");
// No operator, branch or login time in these tests has this value, so a write to a marked global
// shows up.
const QString kBefore = QStringLiteral("before");

// The login state a refused login must leave alone.
void markLoginState()
{
    U_Name = kBefore;
    Chain_ID = kBefore;
    Chain_Name = kBefore;
    Dl_Date = kBefore;
    // Slot 0 is left out because the rights groups count from 1.
    for (size_t g = 1; g < Qx.size(); ++g)
        Qx[g] = kBefore;
}

// Must cover the same globals and slots as markLoginState; one that is marked but not compared
// here could change unnoticed.
bool loginStateUntouched()
{
    bool same = U_Name == kBefore && Chain_ID == kBefore && Chain_Name == kBefore && Dl_Date == kBefore;
    for (size_t g = 1; g < Qx.size(); ++g)
        same = same && Qx[g] == kBefore;
    return same;
}

void enter(QWidget* target)
{
    QTest::keyClick(target, Qt::Key_Return);
}

// Changes the edit text without choosing a list entry, so the window itself has to find the
// operator that belongs to the text.
void typeName(TF_Login& window, const QString& name)
{
    window.AdvComboBox1->setEditText(name);
}

} // namespace

class client_Login : public ConnectedClientTest
{
protected:
    static void TearDownTestSuite()
    {
        ConnectedClientTest::TearDownTestSuite();
        // A second run of the suite in the same process, as with --gtest_repeat, then adds its
        // operators again.
        operatorsAdded = false;
    }
    void SetUp() override
    {
        ConnectedClientTest::SetUp();
        pointAt(server->port());
        if (!operatorsAdded) {
            ASSERT_TRUE(loginAdmin());
            // The branch goes in ahead of the operators, because two of them belong to 02.
            ASSERT_TRUE(Exec_SQL("insert into Chain (Chain_ID, Chain_Name) values ('02', '东区店')"));
            for (const OperatorSpec& op : operators()) {
                ASSERT_EQ(addOperator(op), 0) << op.name.toStdString();
            }
            // Set last: a failed assertion above leaves SetUp early with the flag still false, and
            // the next test tries again.
            operatorsAdded = true;
        }
        // Each test starts on a connection where nobody has logged in yet.
        connectTo(*server);
        form = std::make_unique<TForm1>();
    }
    void TearDown() override
    {
        form.reset();
        ClientTest::TearDown();
    }

    // The order counts: the window is expected to list them this way after admin, and the rights
    // test takes lina as element 0. Her rights strings differ in length and one is empty, so a
    // swapped or padded group would be noticed.
    static QList<OperatorSpec> operators()
    {
        return {
            {"lina", "Lp-2024", "01", "总店", {"101", "", "1", "1111111111", "0000000", "111111110"}},
            {"wu", "wu pass", "02", "东区店", {"1", "1", "1", "1", "1", "1"}},
            {"zhao", "z", "02", "东区店", {"", "", "", "", "", ""}},
            {"qian", "q", "01", "总店", {"", "", "", "", "", ""}},
        };
    }

    // A login window, shown, with the name typed and the password entered.
    std::unique_ptr<TF_Login> openLogin(const QString& name = QString(), const QString& password = QString())
    {
        // The caller owns the window and has to drop it before TearDown resets the form it was
        // built with. A local in the test body does so by itself.
        auto window = std::make_unique<TF_Login>(form.get());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A null name, the default, keeps the entry the window chose itself. A name of blanks is
        // not null and is typed over that entry.
        if (!name.isNull())
            typeName(*window, name);
        window->AdvEdit1->setText(password);
        return window;
    }

    // Static because gtest builds a new fixture object for each test while the operators stay on
    // the server.
    static bool operatorsAdded;
    std::unique_ptr<TForm1> form;
};

bool client_Login::operatorsAdded = false;

TEST_F(client_Login, WindowListsEveryOperatorAndShowsTheChosenOnesBranch)
{
    auto window = openLogin();
    EXPECT_EQ(window->windowTitle(), "用户登录");
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->Label1->text(), "Quilora美容院管理系统");
    EXPECT_EQ(window->AdvEdit1->echoMode(), QLineEdit::Password);
    // The login cases below recognise the focused field by these object names, so renaming a
    // widget breaks them too.
    EXPECT_EQ(window->findChild<QComboBox*>("AdvComboBox1"), window->AdvComboBox1);
    EXPECT_EQ(window->findChild<QLineEdit*>("AdvEdit1"), window->AdvEdit1);
    EXPECT_EQ(window->findChild<QPushButton*>("RzBmpButton1"), window->RzBmpButton1);
    EXPECT_EQ(window->findChild<QPushButton*>("RzBmpButton2"), window->RzBmpButton2);

    QStringList names;
    for (int i = 0; i < window->AdvComboBox1->count(); ++i)
        names << window->AdvComboBox1->itemText(i);
    EXPECT_EQ(names, QStringList({"admin", "lina", "wu", "zhao", "qian"}));
    EXPECT_EQ(window->AdvComboBox1->currentIndex(), 0);
    EXPECT_EQ(window->Label2->text(), "该操作员所属分店：总店");
    EXPECT_EQ(DM->CDS_Czy->recordCount(), 5);

    const struct
    {
        int index;
        const char* line;
    } choices[] = {
        {2, "该操作员所属分店：东区店"}, {1, "该操作员所属分店：总店"}, {3, "该操作员所属分店：东区店"}};
    // The order 2, 1, 3 changes the branch at each step, starting from admin's 总店: 东区店, 总店, 东区店. A
    // label that is not refreshed fails at once.
    for (const auto& c : choices) {
        window->AdvComboBox1->setCurrentIndex(c.index);
        EXPECT_EQ(window->Label2->text(), QString::fromUtf8(c.line)) << c.index;
    }
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(client_Login, OnlyTheServerAdmitsAndOnlyAnAdmittedLoginChangesTheState)
{
    struct Case
    {
        const char* what;
        QString name;
        QString password;
        bool admitted;
        QStringList messages;
        const char* focus; // after a refusal
        QString user;      // U_Name after admission
        QString branch;
    };
    // lina's password never reaches the client; her two failures stay under the server's limit.
    const Case cases[] = {
        {"admin, empty password", "admin", "", true, {kAdminNotice}, nullptr, "admin", "总店"},
        {"wrong password", "lina", "Lp-2025", false, {kWrongPassword}, "AdvEdit1", {}, {}},
        {"empty entry for a set password", "lina", "", false, {kWrongPassword}, "AdvEdit1", {}, {}},
        {"right password", "lina", "Lp-2024", true, {}, nullptr, "lina", "总店"},
        {"name typed in another case", " WU ", "wu pass", true, {}, nullptr, "wu", "东区店"},
        {"password is not trimmed", "lina", " Lp-2024", false, {kWrongPassword}, "AdvEdit1", {}, {}},
        {"unknown name", "zhang", "x", false, {"用户名不存在，请重新输入！"}, "AdvComboBox1", {}, {}},
        {"empty name", "  ", "x", false, {"请选择要登录的操作员！"}, "AdvComboBox1", {}, {}},
    };
    // The cases share one server, where wrong passwords are counted per operator, so their order
    // matters. lina is refused twice, then admitted, then refused once more; further refusals for
    // her could run into the lockout that the zhao test provokes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zd::MessageBox::clearRecords();
        QList<int> exits;
        // Collects exit codes instead of ending the test process. Neither an admitted nor a
        // refused login may ask for an exit.
        zd::setExitHandler([&](int code) { exits << code; });
        // The marks are set before the window opens, so a change made by merely opening it is
        // caught as well.
        markLoginState();
        form->setStatusPanel(0, kBefore);
        form->setStatusPanel(1, kBefore);
        auto window = openLogin(c.name, c.password);
        window->RzBmpButton1->click();

        EXPECT_EQ(messageTexts(), c.messages);
        for (const zd::MessageBox::Record& r : zd::MessageBox::records()) {
            // Caption and icon are checked just for the client's own messages. Among these cases
            // the condition skips kAdminNotice alone.
            if (!r.text.startsWith("服务器返回信息！")) {
                EXPECT_EQ(r.caption, "系统信息");
                EXPECT_EQ(r.icon, zd::MessageBox::Icon::Information);
            }
        }
        // A wait cursor set during the login has to be gone again, whichever way the login ended.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(exits.isEmpty());
        if (c.admitted) {
            EXPECT_EQ(window->result(), QDialog::Accepted);
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(U_Name, c.user);
            EXPECT_EQ(Chain_Name, c.branch);
            EXPECT_EQ(form->statusPanel(0), "当前操作员：" + c.user);
            EXPECT_EQ(form->statusPanel(1), "当前分店：" + c.branch);
            // The time itself is unknown, so the format is what can be checked. The marker does
            // not parse as a date, so a valid value also proves that it was replaced.
            EXPECT_TRUE(QDateTime::fromString(Dl_Date, "yyyy-MM-dd HH:mm:ss").isValid())
                << Dl_Date.toStdString();
        } else {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(loginStateUntouched());
            EXPECT_EQ(form->statusPanel(0), kBefore);
            ASSERT_NE(window->focusWidget(), nullptr);
            const QWidget* focus = window->focusWidget();
            // The focus may sit on the line edit inside the editable combo box. Its parent then
            // stands for it, since the expected name is that of the combo box.
            if (focus->parentWidget() == window->AdvComboBox1)
                focus = window->AdvComboBox1;
            EXPECT_EQ(focus->objectName(), c.focus);
            if (QString(c.focus) == "AdvEdit1") {
                // A refused password stays in the field fully selected, so the next key typed
                // replaces it. For the empty entry both sides are empty.
                EXPECT_EQ(window->AdvEdit1->selectedText(), c.password);
            }
        }
    }
}

TEST_F(client_Login, AdmittedOperatorGetsTheRightsOfHisRowAndAdminAllOfThem)
{
    auto window = openLogin("lina", "Lp-2024");
    window->login();
    ASSERT_EQ(U_Name, "lina");
    EXPECT_EQ(Chain_ID, "01");
    const QStringList expected = operators()[0].rights;
    for (int g = 1; g <= 6; ++g)
        EXPECT_EQ(Qx[size_t(g)], expected[g - 1]) << g;
    // Rights count from 1 within a group. Her first string is 101, so right 2 is denied, while
    // right 4 lies beyond its three characters and counts as granted. The ninth character of
    // 111111110 is 0, which denies System 9.
    EXPECT_FALSE(HasRight(Rights::M_Consume, 2));
    EXPECT_TRUE(HasRight(Rights::M_Consume, 4)) << "past the end of her string";
    EXPECT_FALSE(HasRight(Rights::System, 9));

    // Admin logs in over lina on the same connection, so none of her short or empty strings may
    // survive in Qx.
    window = openLogin("admin", "");
    window->login();
    ASSERT_EQ(U_Name, "admin");
    for (int g = 1; g <= 6; ++g)
        EXPECT_EQ(Qx[size_t(g)], allRights()) << g;
}

TEST_F(client_Login, EnterMovesFromTheListToThePasswordAndThenLogsIn)
{
    auto window = openLogin();
    QLineEdit* typed = window->AdvComboBox1->lineEdit();
    ASSERT_NE(typed, nullptr);
    typed->setFocus();
    // The field already holds the first entry, admin. Without the selection, the typed wu would be
    // added to it instead of replacing it.
    typed->selectAll();
    QTest::keyClicks(typed, "wu");
    EXPECT_EQ(window->AdvComboBox1->currentText(), "wu");
    enter(typed);
    EXPECT_EQ(window->focusWidget(), window->AdvEdit1);
    EXPECT_TRUE(window->isVisible()) << "Enter in the list does not log in";
    QTest::keyClicks(window->AdvEdit1, "wu pass");
    enter(window->AdvEdit1);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(U_Name, "wu");
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(client_Login, PasswordFieldHintsAtAdminsEmptyPasswordOnlyForAdmin)
{
    auto window = openLogin();
    const struct
    {
        const char* name;
        const char* hint;
    } cases[] = {{"admin", "admin初始密码为空"},
                 {"lina", ""},
                 {"admin", "admin初始密码为空"},
                 {"admin2", ""},
                 {"Admin", "admin初始密码为空"}}; // the list's spelling wins
    // The focus goes back to the list in each round, so that entering the password field is a true
    // focus change before the hint is read. The second admin shows that the hint returns after
    // being cleared, and admin2 that a matching beginning is not enough.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->AdvComboBox1->setFocus();
        typeName(*window, c.name);
        window->AdvEdit1->setFocus();
        EXPECT_EQ(window->AdvEdit1->toolTip(), QString::fromUtf8(c.hint));
    }
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(client_Login, ServerRefusalsAreShownAndTheWindowStays)
{
    // zhao's wrong passwords: after a few of them the server stops checking for a while.
    auto window = openLogin("zhao", "bad");
    QStringList shown;
    // zhao logs in nowhere else in the suite, so locking him out cannot disturb another test.
    for (int attempt = 0; attempt < 4; ++attempt) {
        zd::MessageBox::clearRecords();
        window->login();
        shown << messageTexts();
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(U_Name.isEmpty());
    ASSERT_EQ(shown.size(), 4);
    // Attempts one to three are answered as wrong passwords and the fourth by the lockout. The
    // server's wording is left open; some text just has to follow the prefix.
    EXPECT_EQ(shown.mid(0, 3), QStringList(3, kWrongPassword));
    EXPECT_TRUE(shown[3].startsWith("服务器返回信息！")) << shown[3].toStdString();
    EXPECT_GT(shown[3].size(), QString("服务器返回信息！").size()) << "with the server's text";
    EXPECT_EQ(iRet, zd::ResultCode::LockedOut);
}

TEST_F(client_Login, LinkDownAtLoginIsALocalErrorAndTheWindowStays)
{
    // A server of its own, so that killing it leaves the suite's server running for the other
    // tests.
    TestServer own;
    ASSERT_TRUE(own.waitReady());
    connectTo(own);
    auto window = openLogin("admin", "");
    // One entry proves that the window reads from this server, since the suite's server would list
    // five operators.
    ASSERT_EQ(window->AdvComboBox1->count(), 1);
    // Killed after the window has filled its list, so the failure falls into the login and not
    // into the operator query.
    own.kill();
    markLoginState();
    window->login();
    EXPECT_EQ(messageTexts(), QStringList{"本地提示：\n连接服务器失败！"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(loginStateUntouched());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(client_Login, FailedOperatorQueryLeavesAnEmptyListAndNoNameToFind)
{
    // Fills CDS_Czy with rows first. Otherwise the empty list after the failed query would not
    // show that old operators are dropped.
    auto first = openLogin();
    ASSERT_GT(DM->CDS_Czy->recordCount(), 0);
    first.reset();
    ASSERT_FALSE(Load_Server("127.0.0.1", QString::number(closedPort())));

    auto window = openLogin();
    EXPECT_EQ(window->AdvComboBox1->count(), 0);
    EXPECT_EQ(messageTexts(), QStringList{"本地提示：\n连接服务器失败！"});
    zd::MessageBox::clearRecords();
    typeName(*window, "lina");
    window->login();
    // The name is looked up in the list before the server is asked, so the answer is an unknown
    // name and not a second connection error, although lina exists on the suite's server.
    EXPECT_EQ(messageTexts(), QStringList{"用户名不存在，请重新输入！"});
}

TEST_F(client_Login, LeavingTheWindowWithoutALoginEndsTheProcessInBothModes)
{
    struct Case
    {
        const char* how;
        std::function<void(TF_Login&)> leave;
    };
    const Case cases[] = {
        {"Esc", [](TF_Login& w) { QTest::keyClick(w.AdvEdit1, Qt::Key_Escape); }},
        {"Esc in the list", [](TF_Login& w) { QTest::keyClick(w.AdvComboBox1->lineEdit(), Qt::Key_Escape); }},
        {"second button", [](TF_Login& w) { w.RzBmpButton2->click(); }},
        {"window closed", [](TF_Login& w) { w.close(); }},
    };
    for (int zt : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.how) + " mode " + std::to_string(zt));
            QList<int> exits;
            zd::setExitHandler([&](int code) { exits << code; });
            QVariant tag;
            bool stillOpen = false;
            // Queued before U_Login, which opens the window and hands it to this handler in place
            // of a user.
            zd::ModalRun::setNextHandler([&](QDialog& d) {
                auto& w = dynamic_cast<TF_Login&>(d);
                tag = w.property("Tag");
                w.activateWindow();
                c.leave(w);
                stillOpen = w.isVisible();
                // If the tried way out did nothing, the window is closed here so that the run can
                // end; stillOpen reports the failure afterwards.
                if (stillOpen)
                    w.reject();
            });
            // Starts as the opposite of the expected value, so U_Login has to write it.
            bool jbzt = true;
            U_Login(zt, jbzt);
            EXPECT_FALSE(jbzt);
            EXPECT_FALSE(stillOpen);
            EXPECT_EQ(tag, QVariant(zt));
            // Exactly one request with code 0; a way out that asked twice would give a longer
            // list.
            EXPECT_EQ(exits, QList<int>{0});
        }
    }
}

TEST_F(client_Login, ShiftHandoverLogsTheNextOperatorInAndShowsHisBranchInTheCaption)
{
    QList<int> exits;
    zd::setExitHandler([&](int code) { exits << code; });
    auto logIn = [](const QString& name, const QStringList& passwords) {
        // Captures by value, because the handler runs after logIn has returned and its parameters
        // are gone.
        return [=](QDialog& d) {
            auto& w = dynamic_cast<TF_Login&>(d);
            w.AdvComboBox1->setEditText(name);
            for (const QString& p : passwords) {
                w.AdvEdit1->setText(p);
                w.RzBmpButton1->click();
            }
            if (w.isVisible())
                w.reject();
        };
    };

    zd::ModalRun::setNextHandler(logIn("admin", {""}));
    ASSERT_TRUE(form->startUp());
    EXPECT_EQ(U_Name, "admin");
    EXPECT_EQ(form->windowTitle(), "Quilora美容院管理系统v6.5")
        << "the start-up sets the caption after the login";

    struct Step
    {
        QString name;
        QStringList passwords;
        QString caption;
        QString branchId;
    };
    // The first step fails once before it succeeds in the same window. The third returns to 总店, so
    // the caption has to be built anew from the base title; appending to the last one would keep
    // wu's branch in it.
    const Step steps[] = {
        {"lina", {"nope", "Lp-2024"}, "Quilora美容院管理系统v6.5 (所属分店：总店)", "01"},
        {"wu", {"wu pass"}, "Quilora美容院管理系统v6.5 (所属分店：东区店)", "02"},
        {"lina", {"Lp-2024"}, "Quilora美容院管理系统v6.5 (所属分店：总店)", "01"},
    };
    QString previousLogin = Dl_Date;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name.toStdString());
        // Also drops the notice that admin's empty password raised during the start-up.
        zd::MessageBox::clearRecords();
        zd::ModalRun::setNextHandler(logIn(s.name, s.passwords));
        bool jbzt = false;
        U_Login(1, jbzt);
        EXPECT_TRUE(jbzt);
        EXPECT_EQ(U_Name, s.name);
        EXPECT_EQ(Chain_ID, s.branchId);
        EXPECT_EQ(form->windowTitle(), s.caption);
        EXPECT_EQ(form->statusPanel(0), "当前操作员：" + s.name);
        // Each password but the last is refused: two passwords give one message, a single one
        // gives none.
        EXPECT_EQ(messageTexts(), QStringList(int(s.passwords.size()) - 1, kWrongPassword));
        EXPECT_FALSE(Dl_Date.isEmpty());
        // With year first and seconds last, the strings sort like the times they hold. Equal
        // values are allowed, since two logins can fall within one second.
        EXPECT_GE(Dl_Date, previousLogin);
        previousLogin = Dl_Date;
    }
    EXPECT_TRUE(exits.isEmpty());
    const QList<zd::ModalRun::Record> runs = zd::ModalRun::records();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.last().className, "TF_Login");
}
