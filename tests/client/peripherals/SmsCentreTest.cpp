/*
 * Runs the SMS centre window against a simulated gateway and a real table of settings, members and
 * log rows. The window's public fields are filled as a user would fill them, and results are read
 * from the message records, the settings files, the shared table and the simulator's own list of
 * what it received. The gateway client is one instance for the whole process, so its login
 * outlives a window; tests log out, or make the simulator forget its sessions, when they need a
 * state without a login. Answers to questions and dialog handlers must be set before the call that
 * opens them.
 */
#include "SmsClientTest.h"

#include "client/peripherals/SmsTemplateGroup.h"
#include "client/peripherals/TF_SMS.h"
#include "client/peripherals/TF_SMS_Pass.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

using namespace zd::test;
using zd::MessageBox;

namespace {

// Adds to the base fixture the addresses of the two networks, so that a login from the window ends
// at the simulator whichever network is chosen.
class SmsCentreTest : public SmsClientTest
{
protected:
    void SetUp() override
    {
        SmsClientTest::SetUp();
        // The built-in endpoints lead to the simulator: network 0 directly, network 1 after a
        // first address where nothing listens.
        const QString port = sim->endpoint().section(u':', 1);
        home->write("Sys_Setup.ini", "SMS", "Net_Port", port);
        home->write("Sys_Setup.ini", "SMS", "Net0_Host", "127.0.0.1");
        home->write("Sys_Setup.ini", "SMS", "Net1_Host1", "127.0.0.2");
        home->write("Sys_Setup.ini", "SMS", "Net1_Host2", "127.0.0.1");
        net0 = "127.0.0.1:" + port;
        net1 = "127.0.0.2:" + port + ";127.0.0.1:" + port;
        MessageBox::clearRecords();
    }

    std::unique_ptr<TF_SMS> centre() { return std::make_unique<TF_SMS>(); }

    // The centre logged in to the simulator on network 0.
    std::unique_ptr<TF_SMS> loggedInCentre()
    {
        auto window = centre();
        window->Edit_Name->setText(kSmsAccount);
        window->Edit_Pass->setText(kSmsPassword);
        window->ComboBox_Net->setCurrentIndex(0);
        window->login();
        // ASSERT can't be used in a function that returns a value, so a failed login is reported
        // here and the test goes on.
        EXPECT_TRUE(zd::SmsGateway::instance().loggedIn());
        // Drops the login's own message, so callers can expect an empty list until they do
        // something.
        MessageBox::clearRecords();
        return window;
    }

    static QString lastMessage()
    {
        const QStringList texts = messageTexts();
        return texts.isEmpty() ? QString() : texts.last();
    }

    static QString selected(QPlainTextEdit* memo) { return memo->textCursor().selectedText(); }

    QString net0;
    QString net1;
};

TEST_F(SmsCentreTest, LoginOnEitherNetworkKeepsTheAccountForTheNextStart)
{
    // The stored account, password and endpoint are blanked first, so what is found later was
    // written by this login.
    home->write("SysSetup.ini", "SMS", "SMS_Name", QString());
    home->write("SysSetup.ini", "SMS", "SMS_Pass", QString());
    home->write("Sys_Setup.ini", "SMS", "Net", QString());
    const struct
    {
        int net;
        // Network 1 comes first, so the second round has to replace a stored 1 with 0 and can't
        // pass on a default.
        QString endpoint;
    } cases[] = {{1, net1}, {0, net0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.net);
        // The gateway instance keeps its login between rounds, which would make the loggedIn check
        // below meaningless.
        zd::SmsGateway::instance().logout();
        MessageBox::clearRecords();
        auto window = centre();
        // The blanks around the name must be trimmed: the account is expected back without them.
        window->Edit_Name->setText(" " + kSmsAccount + " ");
        window->Edit_Pass->setText(kSmsPassword);
        window->ComboBox_Net->setCurrentIndex(c.net);
        window->login();

        EXPECT_EQ(messageTexts(), QStringList{"登录成功！"});
        EXPECT_TRUE(zd::SmsGateway::instance().loggedIn());
        EXPECT_EQ(window->Label_Balance->text(), "5条");
        EXPECT_EQ(home->read("SysSetup.ini", "SMS", "SMS_Name"), kSmsAccount);
        EXPECT_EQ(home->read("SysSetup.ini", "SMS", "netIndex"), QString::number(c.net));
        // The settings file holds the password in encoded form, marked by a prefix, while
        // readSmsPassword gives back the plain text. The shared table must stay without it, as
        // checked below.
        EXPECT_TRUE(home->read("SysSetup.ini", "SMS", "SMS_Pass").startsWith("enc1:"));
        EXPECT_EQ(readSmsPassword(), kSmsPassword);
        EXPECT_EQ(home->read("Sys_Setup.ini", "SMS", "Net"), c.endpoint);
        const SmsValues v = smsValues();
        EXPECT_EQ(v.SMS_Name, kSmsAccount);
        EXPECT_EQ(v.SMS_Pass, kSmsPassword);
        EXPECT_EQ(v.SMS_Net, c.net);
        EXPECT_EQ(serverText("select SMS_Pass from SMS_SYS"), QString());

        // The next opening shows the network of this login, and the next start logs in with it.
        EXPECT_EQ(centre()->ComboBox_Net->currentIndex(), c.net);
        zd::SmsGateway::instance().logout();
        // The panel is emptied after the logout, so the text found afterwards can only come from
        // SMS_dl.
        form->setStatusPanel(3, QString());
        SMS_dl();
        EXPECT_EQ(form->statusPanel(3), "短信用户登录成功;剩余条数:5条");
        EXPECT_EQ(smsValues().Net_Str, c.endpoint);
    }
}

TEST_F(SmsCentreTest, LoginRefusalsSayWhatIsWrongAndStoreNothing)
{
    // A marker in place of a real endpoint: if a refused login stored its network, the marker
    // would be gone.
    home->write("Sys_Setup.ini", "SMS", "Net", "before");
    const struct
    {
        const char* label;
        QString name;
        QString password;
        // Written as the address of network 0 before the window opens. The last row points to an
        // address where no gateway answers, while the others reach the simulator.
        QString host;
        const char* message;
        const char* focus;
    } cases[] = {
        {"no name", "  ", kSmsPassword, "127.0.0.1", "用户名称不能为空,请重新输入！", "Edit_Name"},
        {"no password", kSmsAccount, " ", "127.0.0.1", "用户密码不能为空,请重新输入！", "Edit_Pass"},
        {"no such account", "nobody", kSmsPassword, "127.0.0.1", "用户名不存在或错误，请重新输入！",
         "Edit_Name"},
        {"wrong password", kSmsAccount, "wrong", "127.0.0.1", "密码错误，请重新输入！", "Edit_Pass"},
        {"no gateway", kSmsAccount, kSmsPassword, "127.0.0.3", "登录出错,请检查网络！", "Edit_Name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        home->write("Sys_Setup.ini", "SMS", "Net0_Host", c.host);
        MessageBox::clearRecords();
        auto window = centre();
        window->show();
        window->Edit_Name->setText(c.name);
        window->Edit_Pass->setText(c.password);
        window->login();
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        // focusWidget may be null, which then reads as an empty name and fails the comparison
        // instead of crashing.
        EXPECT_EQ(window->focusWidget() ? window->focusWidget()->objectName() : QString(), c.focus);
        EXPECT_EQ(home->read("Sys_Setup.ini", "SMS", "Net"), "before");
        EXPECT_EQ(window->Label_Balance->text(), "0条");
    }
}

TEST_F(SmsCentreTest, BalanceNeedsALogin)
{
    auto window = loggedInCentre();
    // The gateway's 123 has to appear as 12 messages, a tenth of it with the remainder dropped.
    sim->control("balance " + kSmsAccount + " 123");
    window->showBalance();
    EXPECT_EQ(window->Label_Balance->text(), "12条");
    EXPECT_TRUE(messageTexts().isEmpty());

    // The simulator drops the session while the window has not logged out, so the refusal comes
    // from asking the gateway. The last known balance stays on display.
    ASSERT_TRUE(sim->control("forget-sessions"));
    window->showBalance();
    EXPECT_EQ(messageTexts(), QStringList{"用户未登录，请先登录！"});
    EXPECT_EQ(window->Label_Balance->text(), "12条");
}

TEST_F(SmsCentreTest, PasswordChangeChecksThenKeepsTheNewPasswordForTheAutomaticLogin)
{
    auto window = loggedInCentre();
    const struct
    {
        const char* label;
        QString old, fresh, again;
        // The rows fix the order of the checks. A blank new password with an empty confirmation is
        // called empty, but an empty one with a confirmation given is called different, so the
        // comparison is made on trimmed text and comes before the check for emptiness.
        const char* message;
    } refusals[] = {
        {"no old password", " ", "新密码", "新密码", "原始密码不能为空！"},
        {"no new password", kSmsPassword, " ", "", "新密码不能为空，请重新输入！"},
        {"empty new, confirmation given", kSmsPassword, "", "新密码", "两次输入的密码不相同，请重新输入！"},
        {"confirmation differs", kSmsPassword, "新密码", "新密码2", "两次输入的密码不相同，请重新输入！"},
        {"old password wrong", "错的", "新密码", "新密码", "原始密码不能正确，请重新输入！"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.label);
        MessageBox::clearRecords();
        TF_SMS_Pass pass;
        pass.Edit1->setText(c.old);
        pass.Edit2->setText(c.fresh);
        pass.Edit3->setText(c.again);
        pass.confirm();
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(pass.result(), 0);
    }
    // None of the five refusals counts as a password change at the gateway, not even the one with
    // the wrong old password.
    EXPECT_TRUE(sim->journal("password").isEmpty());

    const QString fresh = QStringLiteral("新密码");
    zd::ModalRun::setNextHandler([&](QDialog& d) {
        auto& pass = static_cast<TF_SMS_Pass&>(d);
        pass.Edit1->setText(kSmsPassword);
        // The trailing blank is trimmed before the comparison with the confirmation, and the
        // password is kept without it.
        pass.Edit2->setText(fresh + " ");
        pass.Edit3->setText(fresh);
        pass.Button_Ok->click();
    });
    MessageBox::clearRecords();
    window->Button_Pass->click();
    EXPECT_EQ(messageTexts(), QStringList{"修改密码成功！请保管好您的帐号和密码，以免被盗用或丢失！"});
    EXPECT_EQ(sim->journal("password").size(), 1);
    // The centre's own field must follow the change; otherwise the next login from this window
    // would use the old password.
    EXPECT_EQ(window->Edit_Pass->text(), fresh);
    EXPECT_EQ(smsValues().SMS_Pass, fresh);
    EXPECT_EQ(readSmsPassword(), fresh);
    EXPECT_FALSE(home->read("SysSetup.ini", "SMS", "SMS_Pass").contains(fresh));
    // The shared table never holds the gateway password.
    EXPECT_EQ(serverText("select SMS_Pass from SMS_SYS"), QString());

    // The automatic login of the next start uses the new password.
    zd::SmsGateway::instance().logout();
    SMS_dl();
    EXPECT_EQ(form->statusPanel(3), "短信用户登录成功;剩余条数:5条");

    // Without a login the gateway refuses the change.
    ASSERT_TRUE(sim->control("forget-sessions"));
    MessageBox::clearRecords();
    TF_SMS_Pass pass;
    pass.Edit1->setText(fresh);
    pass.Edit2->setText("另一个");
    pass.Edit3->setText("另一个");
    pass.confirm();
    EXPECT_EQ(messageTexts(), QStringList{"用户还未登录，请先登录！"});
    // A change refused by the gateway must leave the stored password as it was, or the automatic
    // login would stop working.
    EXPECT_EQ(readSmsPassword(), fresh);
}

TEST_F(SmsCentreTest, TemplatesAreCheckedSavedAndSwitchedWithTheirProcessValues)
{
    auto window = centre();
    SmsTemplateGroup* group = window->Group_Hyxf;
    // Several texts hold more than one forbidden character, which shows that they are looked for
    // one after the other and not by position: in the second row "%" stands first, yet "#" is
    // reported. "%" and "&" come before "[", and "[" before "]".
    const struct
    {
        const char* text;
        const char* message;
        const char* selection;
    } refusals[] = {
        {"   ", "短信内容不能为空,请重新输入！", ""},
        {"消费%<消费金额>#元", "短信内容中存在非法字符“#”，请修改后再保存！", "#"},
        {"消费[<消费金额>]%", "短信内容中存在非法字符“%”，请修改后再保存！", "%"},
        {"A&B[x]", "短信内容中存在非法字符“&”，请修改后再保存！", "&"},
        {"卡[号]", "短信内容中存在非法字符“[”，请修改后再保存！", "["},
        {"卡号]", "短信内容中存在非法字符“]”，请修改后再保存！", "]"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.text);
        MessageBox::clearRecords();
        group->Memo->setPlainText(QString::fromUtf8(c.text));
        EXPECT_FALSE(group->save());
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        // The offending character is selected in the memo for the user to correct; a blank text
        // selects nothing.
        EXPECT_EQ(selected(group->Memo), QString::fromUtf8(c.selection));
    }
    EXPECT_EQ(serverText("select hyxf_nr from SMS_SYS"), QString());

    MessageBox::clearRecords();
    // The apostrophe is deliberate: it has to reach the table unchanged and not end the SQL string
    // early.
    const QString text = QStringLiteral("<会员姓名>'s 消费<消费金额>元，余额<卡内余额>");
    group->Memo->setPlainText("  " + text + "\n");
    // The limit shown is 60 characters, counted on the trimmed text, so the two blanks and the
    // line break around it use up nothing.
    EXPECT_EQ(group->Label_Count->text(), "您还可以输入" + QString::number(60 - text.size()) + "个字");
    EXPECT_TRUE(group->save());
    EXPECT_EQ(messageTexts(), QStringList{"保存成功！"});
    EXPECT_EQ(serverText("select hyxf_nr from SMS_SYS"), text);
    EXPECT_EQ(smsValues().hyxf_nr, text);

    // "清空" saves nothing.
    group->Button_Clear->click();
    EXPECT_TRUE(group->Memo->toPlainText().isEmpty());
    EXPECT_EQ(serverText("select hyxf_nr from SMS_SYS"), text);

    group->CheckBox->click();
    // A click on the box writes to the table at once, without a save, and also updates the values
    // held in memory. Only the box that was clicked may change.
    EXPECT_EQ(serverText("select hyxf from SMS_SYS"), "True");
    EXPECT_TRUE(smsValues().hyxf_SMS);
    EXPECT_FALSE(smsValues().hyjf_SMS);
    // On and off again, so that "False" is a value written by the second click.
    window->Group_Hyjf->CheckBox->click();
    window->Group_Hyjf->CheckBox->click();
    EXPECT_EQ(serverText("select hyjf from SMS_SYS"), "False");

    // Opening shows what is stored and writes nothing back.
    exec("update SMS_SYS set hysr=-1,hysr_nr='生日快乐'");
    auto again = centre();
    EXPECT_TRUE(again->Group_Hyxf->CheckBox->isChecked());
    EXPECT_EQ(again->Group_Hyxf->Memo->toPlainText(), text);
    EXPECT_TRUE(again->Group_Hysr->CheckBox->isChecked());
    EXPECT_EQ(again->Group_Hysr->Memo->toPlainText(), "生日快乐");
    EXPECT_FALSE(smsValues().hysr_SMS);
    // The window is never shown, so isVisible would be false for any group; isVisibleTo tells
    // whether this one is hidden on its own account.
    EXPECT_FALSE(again->Group_Dhjf->isVisibleTo(again.get()));
}

TEST_F(SmsCentreTest, MassSendTakesOnlyElevenDigitNumbersBeginningWithOne)
{
    // One member for each outcome: a valid number, 12 digits, a leading 0, blanks around a valid
    // number, no number and, after the update below, a disabled member with a valid one.
    addMember("M01", "甲", "13800000001", "", 0);
    addMember("M02", "乙", "138000000012", "", 0);
    addMember("M03", "丙", "02000000000", "", 0);
    addMember("M04", "丁", " 13800000004 ", "", 0);
    addMember("M05", "戊", "", "", 0);
    addMember("M06", "己", "13800000006", "", 0);
    exec("update Member set Member_zt=1 where Member_ID='M06'");

    auto window = centre();
    ASSERT_TRUE(window->queryMembers());
    EXPECT_EQ(window->CDS_Hyxx->recordCount(), 5) << "a disabled member is not listed";
    window->Button_MassSend->click();
    EXPECT_EQ(window->PageControl1->currentIndex(), TF_SMS::PageCustom);
    // M01 and M04 remain, the latter trimmed. The others are skipped without a message.
    EXPECT_EQ(window->Memo_Tel->toPlainText(), "13800000001\n13800000004");
    EXPECT_EQ(window->Label_TelCount->text(), "共有2个电话");

    // One member: his number whatever it looks like; the check accepts 12 digits too.
    window->PageControl1->setCurrentIndex(TF_SMS::PageMembers);
    ASSERT_TRUE(window->CDS_Hyxx->locate(u"Member_ID", "M02"));
    window->sendToCurrentMember();
    EXPECT_EQ(window->Memo_Tel->toPlainText(), "138000000012");
    MessageBox::clearRecords();
    window->checkNumbers();
    EXPECT_EQ(messageTexts(), QStringList{"检查完成，所有手机号全部合法！"});

    // The search narrows by number, name or initials; its wildcards are plain characters.
    window->Edit_Member->setText("M0");
    ASSERT_TRUE(window->queryMembers());
    EXPECT_EQ(window->CDS_Hyxx->recordCount(), 5);
    window->Edit_Member->setText("丙");
    ASSERT_TRUE(window->queryMembers());
    EXPECT_EQ(window->CDS_Hyxx->recordCount(), 1);
    // As a LIKE pattern the underscore would match any character and find M01; zero rows show that
    // it is taken literally.
    window->Edit_Member->setText("M_1");
    ASSERT_TRUE(window->queryMembers());
    EXPECT_EQ(window->CDS_Hyxx->recordCount(), 0);

    // The query builder fills the same list, over every member with his remaining uses.
    MessageBox::clearRecords();
    // The dialog's widgets are reached by their object names: the box switches a condition on, and
    // the field beside it holds part of a phone number.
    zd::ModalRun::setNextHandler([](QDialog& d) {
        d.findChild<QCheckBox*>("CheckBox4")->setChecked(true);
        d.findChild<QLineEdit*>("Edit3")->setText("1380000000");
        d.findChild<QPushButton*>("BitBtn1")->click();
    });
    window->Button_AdvQuery->click();
    // M02 is found because the number only has to contain the digits typed, and M06 because the
    // query builder doesn't leave out disabled members.
    EXPECT_EQ(columnOf(*window->CDS_Hyxx, "Member_ID"), QStringList({"M01", "M02", "M04", "M06"}));
    EXPECT_EQ(window->CDS_Hyxx->fieldByName(u"zcs").asInteger(), 0);
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(SmsCentreTest, NumberCheckNamesAndSelectsTheFirstBadLine)
{
    auto window = centre();
    const struct
    {
        const char* list;
        const char* message;
        const char* selection;
    } cases[] = {
        {" \n ", "请输入发送短信手机号码！", ""},
        {"13800000001\n\n 02012345678 \n1380000000", "有非法的手机号[1380000000]，请修改后再发送短信！",
         "1380000000"},
        {"13800000001\n23800000001\n12", "有非法的手机号[23800000001]，请修改后再发送短信！", "23800000001"},
        {"13800000001\n020123456789\n", "检查完成，所有手机号全部合法！", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        MessageBox::clearRecords();
        window->Memo_Tel->setPlainText(QString::fromUtf8(c.list));
        window->checkNumbers();
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(selected(window->Memo_Tel), QString::fromUtf8(c.selection));
    }
}

TEST_F(SmsCentreTest, CustomSendListsAndLogsTheFailedNumbers)
{
    auto window = loggedInCentre();
    window->showCustomPage({"13800000001", kFailingNumber1, kFailingNumber2});
    window->Memo_Text->setPlainText("  周末会员日，全场八折  ");
    // The text has 10 characters without the blanks around it, and 60 - 10 leaves 50.
    EXPECT_EQ(window->Label_TextCount->text(), "您还可以输入50个字");
    window->Button_Send->click();

    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
    // Page 1 of the stack shows the result and page 0 the editor; a send with failed numbers
    // reports them there instead of in a message box.
    EXPECT_EQ(window->Stack_Custom->currentIndex(), 1);
    const QString result =
        "部分号码或全部号码群发被拒绝！\n发送失败的号码：\n" + kFailingNumber1 + "\n" + kFailingNumber2;
    EXPECT_EQ(window->Memo_Result->toPlainText(), result);
    EXPECT_EQ(sentTexts(), QStringList{"周末会员日，全场八折"});
    // The three numbers go out in one request, joined by commas, and in the trimmed text above.
    EXPECT_EQ(sentNumbers(), QStringList{"13800000001," + kFailingNumber1 + "," + kFailingNumber2});
    // The whole send makes one log row, with the numbers joined by line breaks and the full result
    // text, failed numbers included, as its state.
    EXPECT_EQ(smsRecords(),
              QList<QStringList>({{"13800000001\n" + kFailingNumber1 + "\n" + kFailingNumber2,
                                   "周末会员日，全场八折", "", result, "admin", "1", "自定义发送"}}));

    window->Button_Back->click();
    EXPECT_EQ(window->Stack_Custom->currentIndex(), 0);
}

TEST_F(SmsCentreTest, SendChecksItsInputAndAsksAboutLongTexts)
{
    auto window = loggedInCentre();
    const struct
    {
        const char* numbers;
        const char* text;
        const char* message;
    } refusals[] = {
        {" \n", "你好", "发送手机号不能为空,请重新输入！"},
        {"13800000001", "  ", "短信内容不能为空,请重新输入！"},
    };
    for (const auto& c : refusals) {
        MessageBox::clearRecords();
        window->Memo_Tel->setPlainText(QString::fromUtf8(c.numbers));
        window->Memo_Text->setPlainText(QString::fromUtf8(c.text));
        window->send();
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
    }

    window->Memo_Tel->setPlainText("13800000001");
    const QString exactly120(120, u'好');
    MessageBox::clearRecords();
    // 122 characters as typed but 120 once trimmed, the longest text sent without the question.
    window->Memo_Text->setPlainText(exactly120 + "  ");
    window->send();
    EXPECT_TRUE(messageTexts().isEmpty()) << "120 characters go without the question";
    EXPECT_EQ(sentTexts().size(), 1);

    const QString long121 = exactly120 + u'！';
    const struct
    {
        MessageBox::Button answer;
        // Counts the messages sent since the start of the test, including the one of 120
        // characters: No leaves it at 1, Yes brings it to 2.
        int sends;
    } answers[] = {{MessageBox::No, 1}, {MessageBox::Yes, 2}};
    for (const auto& a : answers) {
        MessageBox::clearRecords();
        // The earlier send left the result page open, so the editor is brought back first.
        window->backToEdit();
        window->Memo_Text->setPlainText(long121);
        MessageBox::setNextAnswer(a.answer);
        window->send();
        ASSERT_EQ(MessageBox::records().size(), 1);
        const MessageBox::Record question = MessageBox::records().first();
        EXPECT_EQ(question.caption, "系统提示");
        EXPECT_EQ(question.text, "短信内容过长，可能会导致内容接收不全，是否继续?");
        EXPECT_EQ(question.buttons, MessageBox::Buttons(MessageBox::Yes | MessageBox::No));
        // No is the default, so pressing Return by habit doesn't send an overlong text.
        EXPECT_EQ(question.defaultButton, MessageBox::No);
        EXPECT_EQ(sentTexts().size(), a.sends);
    }
    // After Yes the text goes out whole, with its 121st character.
    EXPECT_EQ(sentTexts().last(), long121);
}

TEST_F(SmsCentreTest, ContentCheckSelectsTheRefusedWordOrAsksForALogin)
{
    auto window = loggedInCentre();
    window->Memo_Text->setPlainText("欢迎来玩，赌博有奖");
    MessageBox::clearRecords();
    EXPECT_FALSE(window->CheckContent());
    EXPECT_EQ(messageTexts(), QStringList{"短信内容含有违禁词(赌博)"});
    EXPECT_EQ(selected(window->Memo_Text), "赌博");

    // A refused text is not sent.
    window->Memo_Tel->setPlainText("13800000001");
    // send makes the content check itself; the user need not have pressed the check button.
    window->send();
    EXPECT_TRUE(sentTexts().isEmpty());

    MessageBox::clearRecords();
    window->Memo_Text->setPlainText("欢迎光临");
    window->Button_Check->click();
    EXPECT_EQ(messageTexts(), QStringList{"检查完成，输入内容全部合法！"});

    MessageBox::clearRecords();
    window->Memo_Text->clear();
    window->Button_Check->click();
    EXPECT_EQ(messageTexts(), QStringList{"请输入短信内容！"});

    // Without automatic login the check finds no login.
    home->write("SysSetup.ini", "SMS", "Auto_dl", "0");
    ASSERT_TRUE(sim->control("forget-sessions"));
    MessageBox::clearRecords();
    window->Memo_Text->setPlainText("欢迎光临");
    window->Button_Check->click();
    EXPECT_EQ(messageTexts(), QStringList{"用户未登录，请先登录！"});
}

TEST_F(SmsCentreTest, LogPageFindsByDateNumberOrTextAndClearsOnlyOnYes)
{
    // Dates come from the program's clock, so the rows fall on the same day the window takes for
    // today.
    const QString today = zd::Clock::now().toString("yyyy-MM-dd");
    const QString yesterday = zd::Clock::now().addDays(-1).toString("yyyy-MM-dd");
    exec({"insert into SMS_Record (Date_Time,Tel,nr,M_Name,zt,U_Name,sl,bz) values ('" + yesterday +
              " 09:00:00','13800000001','昨天的消息','','发送完成！','admin',1,'自定义发送')",
          "insert into SMS_Record (Date_Time,Tel,nr,M_Name,zt,U_Name,sl,bz) values ('" + today +
              " 09:00:00','13900000009','今天50%_折扣','','发送完成！','admin',1,'会员消费')",
          "insert into SMS_Record (Date_Time,Tel,nr,M_Name,zt,U_Name,sl,bz) values ('" + today +
              " 10:00:00','13700000007','今天的第二条','','发送完成！','admin',1,'生日提醒')"});
    auto window = centre();
    window->PageControl1->setCurrentIndex(TF_SMS::PageLog);
    const struct
    {
        const char* label;
        // The rows with -1 come first because triggering a range entry changes the window's dates,
        // and those rows rely on the dates it opens with. Entry 1 is yesterday and entry 7 has no
        // date limit.
        int range; // -1: the dates as they are
        const char* condition;
        QStringList numbers;
    } cases[] = {
        {"today, newest first", -1, "", {"13700000007", "13900000009"}},
        {"inside a number", -1, "3700", {"13700000007"}},
        {"inside the text, wildcards plain", -1, "50%_", {"13900000009"}},
        {"yesterday", 1, "", {"13800000001"}},
        {"all", 7, "", {"13700000007", "13900000009", "13800000001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        window->Edit_Condition->setText(QString::fromUtf8(c.condition));
        if (c.range >= 0) {
            const QList<QAction*> entries = window->Button_Range->menu()->actions();
            // Fixes the length of the menu before it is indexed by position; a new entry would
            // shift the numbers used in the table.
            ASSERT_EQ(entries.size(), 8);
            entries[c.range]->trigger();
        } else {
            ASSERT_TRUE(window->queryLog());
        }
        EXPECT_EQ(columnOf(*window->CDS_SMS_Record, "Tel"), c.numbers);
    }

    // With No the rows stay and the list stays open. With Yes the table is emptied and the list is
    // closed, so it can't go on showing deleted rows.
    MessageBox::setNextAnswer(MessageBox::No);
    window->clearLog();
    EXPECT_EQ(serverText("select count(*) from SMS_Record"), "3");
    EXPECT_TRUE(window->CDS_SMS_Record->active());
    MessageBox::setNextAnswer(MessageBox::Yes);
    window->Button_Clear->click();
    EXPECT_EQ(MessageBox::records().last().text, "是否要清除所有的短信记录?");
    EXPECT_EQ(serverText("select count(*) from SMS_Record"), "0");
    EXPECT_FALSE(window->CDS_SMS_Record->active());
}

} // namespace
