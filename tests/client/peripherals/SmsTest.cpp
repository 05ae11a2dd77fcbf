/*
 * Tests the client's SMS path from the login at start-up to the logged result of a sent notice,
 * against the gateway simulator that the base fixture starts. Settings are written to the ini
 * files or SMS_SYS first, then SMS_dl reads them and logs in, and after that notices go out
 * through SMS_Send_ts, SMS_Send or the sending window. Results are checked on both sides: in the
 * simulator's journal and in SMS_Record, the status panel or the message boxes. Smaller tests
 * cover filling a template, the check for forbidden characters and the gathering of consumption
 * items.
 */
#include "SmsClientTest.h"

#include "client/core/TF_Welcome.h"
#include "client/peripherals/TF_Send_SMS.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ModalRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace zd::test;
using zd::Currency;

namespace {

class SmsTest : public SmsClientTest
{
};

TEST_F(SmsTest, StartupStepShowsTheLoginResultAndArmsTheTimerWithTheBirthdaySwitch)
{
    // Nothing listens on this port, so the login fails as a network error and not as a refusal by
    // the gateway.
    const QString closed = "127.0.0.1:" + QString::number(closedPort());
    const struct
    {
        const char* name;
        QString account;
        QString password;
        QString net;
        QString caFile;
        bool birthdaySwitch;
        const char* panel;
    } cases[] = {
        {"logged in", kSmsAccount, kSmsPassword, sim->endpoint(), testCertificates().caFile, true,
         "短信用户登录成功;剩余条数:5条"},
        {"no such account", "nobody", kSmsPassword, sim->endpoint(), testCertificates().caFile, false,
         "短信账号登录失败：用户不存在！"},
        {"wrong password", kSmsAccount, "wrong", sim->endpoint(), testCertificates().caFile, true,
         "短信账号登录失败：密码错误！"},
        {"no gateway", kSmsAccount, kSmsPassword, closed, testCertificates().caFile, false,
         "短信账号登录失败：网络错误！"},
        {"certificate of another CA", kSmsAccount, kSmsPassword, sim->endpoint(),
         testCertificates().otherCaFile, true, "短信账号登录失败：网络错误！"},
    };
    // The cases run in one process with one gateway object. The first one logs in, so the later
    // ones also prove that a failed login does not leave the earlier session standing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        home->write("SysSetup.ini", "SMS", "SMS_Name", c.account);
        home->write("SysSetup.ini", "SMS", "SMS_Pass", c.password);
        home->write("Sys_Setup.ini", "SMS", "Net", c.net);
        home->write("Sys_Setup.ini", "SMS", "CAFile", c.caFile);
        // The switch is stored as -1 for on and 0 for off.
        exec(QStringLiteral("update SMS_SYS set hysr=") + (c.birthdaySwitch ? "-1" : "0") +
             ",hyxf_nr='消费<消费金额>',hyjf_nr='交费',hysr_nr='生日'");
        // Emptied so that the text of the case before cannot satisfy the check.
        form->setStatusPanel(3, QString());
        SMS_dl();
        EXPECT_EQ(form->statusPanel(3), QString::fromUtf8(c.panel));
        // The timer depends on the birthday switch alone: with a wrong password and the switch on,
        // it still runs.
        EXPECT_EQ(form->Timer5->isActive(), c.birthdaySwitch);
        // The case name doubles as the expected result. QByteArray makes this a comparison of the
        // text, where two const char pointers would compare addresses.
        EXPECT_EQ(zd::SmsGateway::instance().loggedIn(), QByteArray(c.name) == "logged in");
        const SmsValues v = smsValues();
        EXPECT_EQ(v.hysr_SMS, c.birthdaySwitch);
        EXPECT_EQ(v.hyxf_nr, "消费<消费金额>");
        EXPECT_EQ(v.Net_Str, c.net);
        EXPECT_EQ(v.SMS_Name, c.account);
    }

    // Without automatic login the step logs in nowhere and leaves the panel alone.
    home->write("SysSetup.ini", "SMS", "Auto_dl", "0");
    form->setStatusPanel(3, "before");
    // The journal keeps the logins of the cases above, so the count is compared with the one
    // before the call and not with zero.
    const int logins = int(sim->journal("login").size());
    SMS_dl();
    EXPECT_EQ(form->statusPanel(3), "before");
    EXPECT_EQ(sim->journal("login").size(), logins);
}

// The program's own start-up: the splash's third step logs the account in, so that the first
// bill's notice goes out without anybody opening the SMS settings.
TEST_F(SmsTest, TheSplashLogsTheAccountInAndTheFirstNoticeGoesOut)
{
    exec("update SMS_SYS set hyxf=-1,hyxf_nr='您本次消费<消费金额>元'");
    // With this setting the notice goes out at once, without the confirmation window that would
    // need a handler.
    home->write("SysSetup.ini", "SMS", "SMS_Send", "1");
    pointAt(server->port());
    TF_Welcome splash;
    ASSERT_EQ(splash.run(), QDialog::Accepted);
    EXPECT_EQ(sim->journal("login").size(), 1);
    EXPECT_TRUE(zd::SmsGateway::instance().loggedIn());
    EXPECT_EQ(form->statusPanel(3), "短信用户登录成功;剩余条数:5条");
    ASSERT_TRUE(smsValues().hyxf_SMS);

    Thyxx_SMS sms = notice("13800000000", smsValues().hyxf_nr);
    // Raw currency values carry four decimal places, so 500000 is 50 and the text reads 50 without
    // trailing zeros.
    sms.xfje = Currency::fromRaw(500000);
    EXPECT_TRUE(SMS_Send_ts(sms));
    EXPECT_EQ(sentTexts(), QStringList{"您本次消费50元"});

    // Without automatic login the splash logs in nowhere.
    zd::SmsGateway::instance().logout();
    home->write("SysSetup.ini", "SMS", "Auto_dl", "0");
    const qsizetype logins = sim->journal("login").size();
    TF_Welcome again;
    ASSERT_EQ(again.run(), QDialog::Accepted);
    EXPECT_EQ(sim->journal("login").size(), logins);
    EXPECT_FALSE(zd::SmsGateway::instance().loggedIn());
}

TEST_F(SmsTest, TheGatewayPasswordIsStoredProtectedAfterItsFirstLogin)
{
    // The capture starts before the first login, so that a password logged at any point of the
    // test is found at the end.
    LogCapture log;
    SMS_dl();
    ASSERT_TRUE(zd::SmsGateway::instance().loggedIn());
    const QString stored = home->read("SysSetup.ini", "SMS", "SMS_Pass");
    EXPECT_TRUE(stored.startsWith("enc1:"));
    EXPECT_FALSE(stored.contains(kSmsPassword));
    const QFileInfo key(home->filePath("SysSetup.key"));
    ASSERT_TRUE(key.exists());
    // The key file must give group and others no right to read or write, so the masked permissions
    // have to be empty.
    EXPECT_EQ(key.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // The next start logs in with the protected value.
    zd::SmsGateway::instance().logout();
    SMS_dl();
    EXPECT_TRUE(zd::SmsGateway::instance().loggedIn());
    // The protection covers the file; in memory the settings hold the plain password that the
    // login needs.
    EXPECT_EQ(smsValues().SMS_Pass, kSmsPassword);
    EXPECT_EQ(readSmsPassword(), kSmsPassword);

    // A value sealed by another installation's key opens to nothing, and the login says so.
    QFile::remove(home->filePath("SysSetup.key"));
    SMS_dl();
    EXPECT_EQ(form->statusPanel(3), "短信账号登录失败：密码错误！");
    // The failed login must leave the stored value as it was, not overwrite it with an empty or
    // newly sealed one.
    EXPECT_EQ(home->read("SysSetup.ini", "SMS", "SMS_Pass"), stored);

    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(kSmsPassword)) << line.toStdString();
    }
    // The shop's table never gets the password from the step.
    zd::ClientDataSet ds;
    ASSERT_TRUE(Select_SQL("select SMS_Pass from SMS_SYS", ds));
    EXPECT_EQ(ds.value(0, 0).toString(), QString());
}

TEST_F(SmsTest, TheTemplateGetsEveryPlaceholderInOrder)
{
    Thyxx_SMS r;
    r.hykh = "00001";
    r.hymc = "王芳";
    // Amounts are raw values with four decimals: 1285000 gives 128.5, 1000000 gives 100, and -5
    // gives -0.0005, the smallest step, which must not be rounded away.
    r.jfje = Currency::fromRaw(1000000);
    r.xfje = Currency::fromRaw(1285000);
    r.ljxf = Currency::fromRaw(30000000);
    r.bcjf = 12;
    r.dqjf = 112;
    r.knje = Currency::fromRaw(-5);
    r.zsje = Currency::fromRaw(1050000);
    r.xfcs = 3;
    r.hysr = "农历03-15";
    r.dhjf = 7;
    r.khmc = "张三";
    r.ysje = Currency::fromRaw(1500000);
    r.ssje = Currency::fromRaw(1200000);
    r.yhje = Currency::fromRaw(250000);
    r.qkje = Currency::fromRaw(50000);
    r.xfmc = "洗发;按摩";
    r.sycs = 9;
    // A fixed time is passed in, so the date and time placeholders have a known result, with
    // leading zeros as in 09:05:03.
    const QDateTime now(QDate(2026, 3, 7), QTime(9, 5, 3));
    const struct
    {
        const char* templ;
        const char* want;
    } cases[] = {
        {"<会员卡号>|<会员姓名>|<交费金额>|<消费金额>|<累计消费>|<本次积分>|<当前积分>",
         "00001|王芳|100|128.5|3000|12|112"},
        {"<卡内余额>|<实际存入>|<消费次数>|<当前日期>|<当前时间>|<生日日期>|<兑换积分>",
         "-0.0005|105|3|2026-03-07|09:05:03|农历03-15|7"},
        {"<客户名称>|<应收金额>|<实收金额>|<优惠金额>|<欠款金额>|<项目名称>|<剩余次数>",
         "张三|150|120|25|5|洗发;按摩|9"},
        {"<会员姓名>您好，<会员姓名>！", "王芳您好，王芳！"},
        {"没有参数的短信", "没有参数的短信"},
        {"<会员姓名 ><项目名称", "<会员姓名 ><项目名称"},
    };
    // The record stays the same and only its template changes. A repeated placeholder is filled at
    // both places, while one with a blank inside or without its closing bracket stays as typed.
    for (const auto& c : cases) {
        r.SMS_nr = QString::fromUtf8(c.templ);
        EXPECT_EQ(fillSmsTemplate(r, now), QString::fromUtf8(c.want)) << c.templ;
    }
}

TEST_F(SmsTest, ANoticeSentAtOnceReachesTheGatewayInGbkAndIsLogged)
{
    home->write("SysSetup.ini", "SMS", "SMS_Send", "1");
    SMS_dl();
    Thyxx_SMS sms = notice("13800000000", "尊敬的<会员姓名>，您本次消费<消费金额>元。");
    sms.xfje = Currency::fromRaw(1285000);
    EXPECT_TRUE(SMS_Send_ts(sms));

    const QString text = QStringLiteral("尊敬的王芳，您本次消费128.5元。");
    const QList<SmsJournalEntry> sends = sim->journal("send");
    ASSERT_EQ(sends.size(), 1);
    // Compared as raw bytes, since the gateway must receive GBK and a decoded text would hide a
    // wrong encoding.
    EXPECT_EQ(sends[0].fields.value(2), zd::toGbk(text));
    EXPECT_EQ(sends[0].fields.value(0), "13800000000");
    const QList<QStringList> want{{"13800000000", text, "", "发送完成！", "admin", "1", "会员消费"}};
    EXPECT_EQ(smsRecords(), want);
    // No window was run, which shows that the SMS_Send setting overruled the request in the
    // notice.
    EXPECT_TRUE(zd::ModalRun::records().isEmpty());

    // A blank template, or nobody to send to, sends and logs nothing.
    EXPECT_FALSE(SMS_Send_ts(notice("13800000000", "  \r\n ")));
    EXPECT_FALSE(SMS_Send_ts(notice(" ", "到店提醒")));
    // Both counts are still 1 from the first notice, so neither refused one reached the gateway or
    // the log.
    EXPECT_EQ(sim->journal("send").size(), 1);
    EXPECT_EQ(smsRecords().size(), 1);
}

TEST_F(SmsTest, TheConfirmationWindowShowsTheNoticeAndCancelWritesNothing)
{
    SMS_dl();
    // Set inside the handler, so that the test cannot pass without the window having opened.
    bool shown = false;
    zd::ModalRun::setNextHandler([&](QDialog& dialog) {
        shown = true;
        auto& w = static_cast<TF_Send_SMS&>(dialog);
        EXPECT_EQ(w.windowTitle(), "发送短信");
        EXPECT_EQ(w.Label_hykh->text(), "00001");
        EXPECT_EQ(w.Label_hymc->text(), "王芳");
        EXPECT_EQ(w.Edit_Tel->text(), "13800000000");
        EXPECT_EQ(w.Memo1->toPlainText(), "王芳您好");
        EXPECT_EQ(w.Label_Count->text(), "您还可以输入60个汉字");
        // One plain blank after the four Chinese characters changes the label's wording from 汉字 to
        // 字, and the number drops from 60 to 56, not by one.
        w.Memo1->setPlainText("王芳您好 ");
        EXPECT_EQ(w.Label_Count->text(), "您还可以输入56个字");
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    EXPECT_FALSE(SMS_Send_ts(notice("13800000000", "<会员姓名>您好")));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(smsRecords().isEmpty());
    EXPECT_TRUE(sim->journal("send").isEmpty());

    // Sent from the window with a number the operator typed.
    zd::ModalRun::setNextHandler([&](QDialog& dialog) {
        auto& w = static_cast<TF_Send_SMS&>(dialog);
        w.Edit_Tel->setText("13800000005");
        // Qt delivers keyboard shortcuts to the active window, so the window is activated before
        // F5 is pressed.
        QApplication::setActiveWindow(&w);
        QTest::keyClick(w.Memo1, Qt::Key_F5);
        // If F5 did not close the window, the modal run would never return; rejecting it turns a
        // hang into a failed test.
        if (w.isVisible()) {
            ADD_FAILURE() << "F5 did not send";
            w.reject();
        }
    });
    EXPECT_TRUE(SMS_Send_ts(notice("13800000000", "<会员姓名>您好")));
    ASSERT_EQ(smsRecords().size(), 1);
    EXPECT_EQ(smsRecords()[0].value(0), "13800000005");
    EXPECT_EQ(sentNumbers(), QStringList{"13800000005"});
}

TEST_F(SmsTest, TheWindowsSwitchTurnsItOffForLaterNotices)
{
    SMS_dl();
    zd::ModalRun::setNextHandler([](QDialog& dialog) {
        auto& w = static_cast<TF_Send_SMS&>(dialog);
        w.CheckBox1->click();
        // The window is cancelled after the click, so the switch has to be saved by the click
        // itself and not by sending.
        dialog.reject();
    });
    EXPECT_FALSE(SMS_Send_ts(notice("13800000000", "您好")));
    EXPECT_EQ(home->read("SysSetup.ini", "SMS", "SMS_Send"), "1");
    // The caller asks for the window, the setting says no: sent at once.
    EXPECT_TRUE(SMS_Send_ts(notice("13800000000", "您好")));
    // The one record is the first window; the second notice opened none.
    EXPECT_EQ(zd::ModalRun::records().size(), 1);
    EXPECT_EQ(sentTexts(), QStringList{"您好"});
}

// The check looks for #, %, &, [ and ] in that order and reports the first kind it finds, not the
// leftmost character. In "a]#%" the bracket stands at 1, yet # at 2 is reported; in "x&y%" it is %
// at 3, not & at 1.
TEST_F(SmsTest, TheSendButtonRefusesForbiddenCharactersInItsOrder)
{
    const struct
    {
        const char* text;
        const char* message;
        qsizetype position;
    } cases[] = {
        {"a]#%", "短信内容中存在非法字符“#”，请修改后再保存！", 2},
        {"x&y%", "短信内容中存在非法字符“%”，请修改后再保存！", 3},
        {"[a&", "短信内容中存在非法字符“&”，请修改后再保存！", 2},
        {"a][", "短信内容中存在非法字符“[”，请修改后再保存！", 2},
        {"a]", "短信内容中存在非法字符“]”，请修改后再保存！", 1},
        {" \n ", "短信内容不能为空,请重新输入！", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<SmsTextProblem> problem = checkSmsText(QString::fromUtf8(c.text));
        // Stops the test here if no problem was found, since the lines below read the optional's
        // content.
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->message, QString::fromUtf8(c.message));
        EXPECT_EQ(problem->position, c.position);
    }
    // Angle brackets are not forbidden, because placeholders are written with them.
    EXPECT_FALSE(checkSmsText("生日快乐！<会员姓名>"));

    // In the window: the message, and the character selected in the text.
    TF_Send_SMS window;
    window.fill("会员消费", "00001", "王芳", "13800000000", "a]#%");
    window.send();
    EXPECT_EQ(messageTexts(), QStringList{"短信内容中存在非法字符“#”，请修改后再保存！"});
    EXPECT_EQ(window.Memo1->textCursor().selectedText(), "#");
    EXPECT_EQ(window.Memo1->textCursor().selectionStart(), 2);
    EXPECT_FALSE(window.sent());
    // The window was never run or closed: a refused text leaves it open with result 0, so the
    // operator can correct it.
    EXPECT_EQ(window.result(), 0);
    EXPECT_TRUE(smsRecords().isEmpty());
}

// The cases share one simulator and run in this order. The balance is lowered to 5 tenths in the
// third, too little for one message, and the fourth forces a code for which the client has no
// text.
TEST_F(SmsTest, SendingSetsTheResultTextByTheGatewaysCode)
{
    SMS_dl();
    ASSERT_TRUE(zd::SmsGateway::instance().loggedIn());
    const struct
    {
        const char* control; // before the send
        QString numbers;
        int code;
        const char* text;
        QStringList failed;
    } cases[] = {
        {nullptr, "13800000000", 0, "发送完成！", {}},
        {nullptr,
         kFailingNumber1 + "\n13800000000\n" + kFailingNumber2,
         7061,
         "部分号码或全部号码群发被拒绝！",
         {kFailingNumber1, kFailingNumber2}},
        {"balance 店长 5", "13800000000", 7020, "余额不足！", {}},
        {"send-result 4321", "13800000000", 4321, "前值", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.control) {
            ASSERT_TRUE(sim->control(QString::fromUtf8(c.control)));
        }
        // Filled with old values to show what the call overwrites: the failed list is replaced
        // even on success, while an unknown code such as 4321 leaves the result text as it was.
        QStringList failed{"stale"};
        QString result = "前值";
        EXPECT_EQ(SMS_Send(c.numbers, "您好", failed, result), c.code);
        EXPECT_EQ(result, QString::fromUtf8(c.text));
        EXPECT_EQ(failed, c.failed);
    }
}

TEST_F(SmsTest, SendSmsLogsTheRefusalsOfTheContentCheck)
{
    // Logged in, but the text holds a word the gateway refuses: its reason is the result.
    SMS_dl();
    // Number and text are passed with blanks around them, and the log row below holds both
    // trimmed.
    EXPECT_FALSE(TF_Send_SMS::SendSms(" 13800000000 ", " 来赌博 ", "会员交费"));
    // Not logged in at all: the check answers 10054.
    home->write("SysSetup.ini", "SMS", "Auto_dl", "0");
    zd::SmsGateway::instance().logout();
    // The apostrophe has to survive the SQL that writes the log row.
    EXPECT_FALSE(TF_Send_SMS::SendSms("13800000000", "O'Neil 您好", "会员交费"));

    const QList<QStringList> rows = smsRecords();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].mid(0, 2), (QStringList{"13800000000", "来赌博"}));
    // Only the refused word is compared, as the rest of the reason is the gateway's own wording.
    EXPECT_TRUE(rows[0][3].contains("(赌博)")) << rows[0][3].toStdString();
    EXPECT_EQ(rows[1],
              (QStringList{"13800000000", "O'Neil 您好", "", "用户未登录！", "admin", "1", "会员交费"}));
    EXPECT_TRUE(sim->journal("send").isEmpty());
}

TEST_F(SmsTest, ConsumptionItemsComeFromTicketedPackagesAndServiceLines)
{
    // Member 00001 has 3 and 4 uses left of F001, which must add up to 7. The 50 of member 00002
    // would show up in the sum if the member were ignored.
    exec({"insert into Member_Package (Member_ID,S_id,Package_SYCS) values ('00001','F001',3)",
          "insert into Member_Package (Member_ID,S_id,Package_SYCS) values ('00001','F001',4)",
          "insert into Member_Package (Member_ID,S_id,Package_SYCS) values ('00002','F001',50)"});
    zd::ClientDataSet& packages = *DM->CDS_Tcxx_Xf;
    const struct
    {
        bool ticked;
        const char* id;
        const char* name;
        int uses;
    } packageRows[] = {{true, "F001", "洗发", 2}, {false, "F002", "护理", 1}, {true, "F003", "修眉", 0}};
    for (const auto& p : packageRows) {
        packages.append();
        packages.fieldByName("xzzt").setValue(p.ticked);
        packages.fieldByName("S_ID").setValue(QString::fromUtf8(p.id));
        packages.fieldByName("S_Name").setValue(QString::fromUtf8(p.name));
        packages.fieldByName("Package_XFCS").setValue(p.uses);
        packages.post();
    }
    packages.first();
    zd::ClientDataSet services;
    services.addFieldDef("S_Name", zd::FieldType::String, 100);
    services.addFieldDef("sl", zd::FieldType::Integer);
    services.createDataSet();
    for (const auto& [name, sl] : {std::pair{"按摩", 1}, std::pair{"剪发", 2}}) {
        services.append();
        services.fieldByName("S_Name").setValue(QString::fromUtf8(name));
        services.fieldByName("sl").setValue(sl);
        services.post();
    }

    QString names;
    int uses = -1;
    int remaining = -1;
    Getxfcm(packages, services, "00001", names, uses, remaining);
    // The package name comes before the service names, and the uses are 2 for the package plus 1
    // and 2 for the services, so 5.
    EXPECT_EQ(names, "洗发;按摩;剪发");
    EXPECT_EQ(uses, 5);
    EXPECT_EQ(remaining, 7);
    // Reading the rows must leave the data set on the first record, where it stood before the
    // call.
    EXPECT_EQ(packages.recNo(), 1);

    zd::ClientDataSet none;
    none.addFieldDef("S_Name", zd::FieldType::String, 100);
    none.addFieldDef("sl", zd::FieldType::Integer);
    none.createDataSet();
    packages.emptyDataSet();
    // The variables still hold the results of the first call, so this shows that names and uses
    // are reset and not added to.
    Getxfcm(packages, none, "00001", names, uses, remaining);
    EXPECT_EQ(names, "");
    EXPECT_EQ(uses, 0);
}

} // namespace
