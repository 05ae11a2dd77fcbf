/*
 * Drives the system parameter window from opening to saving and checks the places a save reaches:
 * the Sys_Parameter row, the process-wide variables, the desk's search prompt, two settings files
 * and a status panel. A save runs in stages: the numbers are checked, the general parameters are
 * stored and applied, the reader settings are checked and stored, and the files and the status
 * panel follow. The failure tests stop it at one stage and check that the later ones left no
 * trace. Windows are mostly made by open() and saved directly, without a modal run; tests that
 * look at focus or visibility use openShown().
 */
#include "tests/client/ClientTestSupport.h"
#include "tests/client/PromptDesk.h"

#include "client/admin/TF_S_Parameter.h"
#include "client/core/ClientHooks.h"
#include "client/core/IcSettings.h"
#include "client/core/SysParameters.h"
#include "client/core/TF_System.h"
#include "client/core/TForm1.h"
#include "client/core/U_Login.h"
#include "client/core/WindowTable.h"
#include "common/Scrambler.h"
#include "platform/data/ClientDataSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zd::test;

namespace {

const QString kShippedCardKey = QStringLiteral("qetnub");
const QString kSaved = QStringLiteral("保存成功！");

// A missing file gives a marker instead of empty bytes, so a file that appears or disappears
// between two snapshots also makes them differ.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class client_ParameterWindow : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        resetSysParameters();
        // Every group from index 1 on gets full rights, so opening is refused only where a test
        // takes a right away itself; entry 0 is left alone.
        for (size_t g = 1; g < Qx.size(); ++g)
            Qx[g] = allRights();
        // Registered before the form is built, since the form creates its consumption section from
        // this table.
        registerSectionFrame("TF_Consumption", [](QWidget* parent) { return new PromptDesk(parent); });
        form = std::make_unique<TForm1>();
        desk = dynamic_cast<PromptDesk*>(form->F_Consumption1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use desk
        // without checking it again.
        ASSERT_NE(desk, nullptr);
    }
    void TearDown() override
    {
        // The window was created without a parent, so the form does not delete it; it is removed
        // first, while the form, the parameters and the server it works with still exist.
        window.reset();
        form.reset();
        resetSysParameters();
        FreshServerTest::TearDown();
    }

    TF_S_Parameter* open()
    {
        // The new window is created before reset deletes the old one, and pointers from an earlier
        // call are dangling afterwards. The result can be null, so the tests check it before use.
        window.reset(TF_S_Parameter::create(nullptr));
        return window.get();
    }

    // The window shown and active, so that the focus it gives can be seen.
    TF_S_Parameter* openShown()
    {
        TF_S_Parameter* w = open();
        if (w) {
            w->show();
            w->activateWindow();
            // Qt reports a focus widget only for the active window, hence the wait. EXPECT is used
            // because the ASSERT macros return without a value and do not compile in a function
            // that returns one.
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        }
        return w;
    }

    // Sys_Parameter's row as the server has it.
    QVariant stored(const char* column)
    {
        // Each call runs a new query, so the value is what the server holds now and not what the
        // window or the process-wide variables believe.
        zd::ClientDataSet cds;
        // A failed query or an empty table gives an invalid QVariant, which converts to 0, false
        // or an empty string.
        if (!Select_SQL("select * from Sys_Parameter", cds) || cds.isEmpty())
            return {};
        return cds.fieldByName(QLatin1String(column)).value();
    }

    // The two file names differ only by an underscore: Sys_Setup.ini has the [IC] section for the
    // card reader, SysSetup.ini has [SMS].
    QString sysSetup2() const { return home->filePath("Sys_Setup.ini"); }
    QString sysSetup() const { return home->filePath("SysSetup.ini"); }
    // Counts all save messages since the records were last cleared, so in a loop without
    // clearRecords the number adds up over the rounds.
    int savedMessages() const { return int(messageTexts().count(kSaved)); }

    std::unique_ptr<TForm1> form;
    std::unique_ptr<TF_S_Parameter> window;
    // Not owned here; it points at the section inside form and is valid only as long as form is.
    PromptDesk* desk = nullptr;
};

TEST_F(client_ParameterWindow, OpensFromTheSystemSectionWithRightFour)
{
    auto* frame = qobject_cast<TF_System*>(form->F_System1);
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        const char* what;
        const char* user;
        const char* rights;
        int runs;
        int refusals;
    };
    // "000100000" has only the fourth right and "111011111" lacks only that one, so no other
    // position can be the one that decides. The admin row has no rights at all and must still get
    // in by name.
    const Case cases[] = {
        {"admin", "admin", "000000000", 1, 0},
        {"right 4 given", "anna", "000100000", 1, 0},
        {"right 4 refused", "anna", "111011111", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        U_Name = c.user;
        Qx[Rights::System] = c.rights;
        zd::MessageBox::clearRecords();
        zd::ModalRun::clearRecords();
        QString caption;
        QString birthday;
        // Plays the user while the dialog runs: it copies the texts while the controls exist, then
        // clicks the exit button, which ends the modal run as Rejected.
        zd::ModalRun::setHandlerFor("TF_S_Parameter", [&](QDialog& d) {
            caption = d.windowTitle();
            birthday = d.findChild<QLineEdit*>("AdvEdit7")->text();
            d.findChild<QPushButton*>("ExitButton")->click();
        });
        frame->AdvShapeButton5->click();
        int runs = 0;
        int refusals = 0;
        for (const zd::ModalRun::Record& r : zd::ModalRun::records()) {
            // A refusal is not a message box but a modal run of TF_Popedom, so both outcomes are
            // counted from the same records and the message list stays empty either way.
            runs += r.objectName == "TF_S_Parameter" ? 1 : 0;
            refusals += r.objectName == "TF_Popedom" ? 1 : 0;
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(refusals, c.refusals);
        EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
        if (c.runs) {
            EXPECT_EQ(caption, "系统参数");
            EXPECT_EQ(birthday, "7");
            EXPECT_EQ(zd::ModalRun::records().last().result, int(QDialog::Rejected));
        }
    }
}

TEST_F(client_ParameterWindow, OpeningFillsTheControlsFromTheShopTheSearchFlagsAndTheReader)
{
    // The four day counts are all different, so two controls filled from each other's column would
    // be noticed.
    exec("update Sys_Parameter set MemberBirthday_Remind=1,MemberMaturity_Remind=2,MemberReturn_Remind=3,"
         "MemberNursing_Remind=4,SavePhoto=-1,Stock=0,UseID=-1,CreditCard=-1,MemberClear=-1,Telephone=-1,"
         "xsw=3,ygtc=1,SMS_TX=0,FuzzySelect=-1,SelectTJ='000000'");
    // Differs on purpose from the row's '000000', to show which of the two sources fills the
    // search boxes.
    SelectTJ = "101100";
    home->write("Sys_Setup.ini", "IC", "ICzt", "1");
    home->write("Sys_Setup.ini", "IC", "IClx", "1");
    home->write("Sys_Setup.ini", "IC", "ICdk", "3");
    home->write("Sys_Setup.ini", "IC", "ICPWD", EncrypStr("ABCDEFABCDEF", kShippedCardKey, 200));

    TF_S_Parameter* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->AdvEdit7->text(), "1");
    EXPECT_EQ(w->AdvEdit1->text(), "2");
    EXPECT_EQ(w->AdvEdit2->text(), "3");
    EXPECT_EQ(w->AdvEdit3->text(), "4");
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_FALSE(w->CheckBox3->isChecked());
    EXPECT_TRUE(w->CheckBox4->isChecked());
    EXPECT_TRUE(w->CheckBox5->isChecked());
    EXPECT_TRUE(w->CheckBox6->isChecked());
    EXPECT_TRUE(w->CheckBox13->isChecked());
    EXPECT_EQ(w->AdvEdit4->text(), "3");
    EXPECT_EQ(w->ColumnComboBox1->currentIndex(), 1);
    EXPECT_EQ(w->ColumnComboBox1->currentText(), "模式二");
    EXPECT_FALSE(w->CheckBox22->isChecked());
    // The sense is reversed: FuzzySelect=-1 in the row leaves the box unticked, and an unticked
    // box is saved as true again.
    EXPECT_FALSE(w->CheckBox2->isChecked()) << "ticked means the fuzzy search is allowed";

    // The process-wide flags, not the row's; "ID卡内号" follows "会员卡使用ID卡".
    QString boxes;
    for (QCheckBox* b : w->searchBoxes)
        boxes += b->isChecked() ? '1' : '0';
    // The first five boxes follow the variable "101100", giving 10110. The sixth ignores its last
    // digit 0 and is ticked because UseID is on, which makes 101101.
    EXPECT_EQ(boxes, "101101");
    EXPECT_FALSE(w->searchBoxes.last()->isEnabled());
    EXPECT_EQ(w->searchBoxes.last()->text(), "ID卡内号");
    w->CheckBox4->setChecked(false);
    EXPECT_FALSE(w->searchBoxes.last()->isChecked());
    w->CheckBox4->setChecked(true);
    EXPECT_TRUE(w->searchBoxes.last()->isChecked());

    EXPECT_TRUE(w->CheckBox23->isChecked());
    EXPECT_EQ(w->ComboBox1->currentText(), "M1卡");
    EXPECT_EQ(w->ComboBox2->currentText(), "USB");
    EXPECT_EQ(w->Edit1->text(), "ABCDEFABCDEF");
    EXPECT_EQ(w->Edit1->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->IcPasswordNote->text().contains("12位"));
    // The note follows the chosen card type at once, without a save: type 1 asks for 12
    // characters, type 0 for 6.
    w->ComboBox1->setCurrentIndex(0);
    EXPECT_TRUE(w->IcPasswordNote->text().contains("6位"));
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(client_ParameterWindow, UnreadableStoredPasswordLeavesTheFieldEmpty)
{
    // Not hexadecimal, so it cannot be unscrambled; the window must open with an empty field and
    // without a message.
    home->write("Sys_Setup.ini", "IC", "ICPWD", "NOTHEX");
    TF_S_Parameter* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Edit1->text(), "");
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(client_ParameterWindow, FailedOpeningQueryOpensNoWindow)
{
    server->kill();
    // Opened through the form's menu entry instead of open(), so that a window that did get
    // through would leave a modal record.
    form->openEntry("N38");
    EXPECT_TRUE(zd::ModalRun::records().isEmpty());
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts().first().startsWith("本地提示："));
}

TEST_F(client_ParameterWindow, SaveWritesTheShopTheValuesTheDeskAndTheSettingsFiles)
{
    struct Case
    {
        const char* what;
        bool smsConfirm;
        bool reader;
        const char* password;
        const char* smsSend;
        const char* status;
    };
    // The second case runs on what the first one saved, so the reader, the confirmation, the
    // password and the status text all have to be changed back. SMS_Send is the reverse of the
    // confirmation box: ticked gives "0", unticked gives "1". The blanks around the first password
    // must be gone after the save; the empty one is accepted because the reader is off.
    const Case cases[] = {
        {"confirm, M1 reader on", true, true, " ABCDEFABCDEF ", "0", "按F12读卡"},
        {"no confirm, reader off", false, false, "", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zd::MessageBox::clearRecords();
        // Shown, not just created, because the last check of the round is that the window is still
        // visible.
        TF_S_Parameter* w = openShown();
        ASSERT_NE(w, nullptr);
        w->AdvEdit7->setText("10");
        w->AdvEdit1->setText("20");
        w->AdvEdit2->setText("30");
        w->AdvEdit3->setText("365");
        w->CheckBox1->setChecked(true);
        w->CheckBox3->setChecked(false);
        w->CheckBox4->setChecked(true);
        w->CheckBox5->setChecked(false);
        w->CheckBox6->setChecked(true);
        w->CheckBox13->setChecked(true);
        w->AdvEdit4->setText("1");
        w->ColumnComboBox1->setCurrentIndex(1);
        w->CheckBox22->setChecked(c.smsConfirm);
        w->CheckBox2->setChecked(false);
        // Ticks the boxes at index 1 and 3, which gives 01010; the sixth digit comes from the ID
        // card box ticked above, so SelectTJ is saved as 010101.
        for (int i = 0; i < 5; ++i)
            w->searchBoxes[i]->setChecked(i % 2 == 1);
        w->CheckBox23->setChecked(c.reader);
        w->ComboBox1->setCurrentIndex(1);
        w->ComboBox2->setCurrentIndex(2);
        w->Edit1->setText(c.password);

        w->SaveButton->click();

        ASSERT_EQ(messageTexts(), QStringList{kSaved});
        const zd::MessageBox::Record done = zd::MessageBox::records().first();
        EXPECT_EQ(done.caption, "系统提示");
        EXPECT_EQ(done.icon, zd::MessageBox::Icon::Information);

        EXPECT_EQ(stored("MemberBirthday_Remind").toInt(), 10);
        EXPECT_EQ(stored("MemberMaturity_Remind").toInt(), 20);
        EXPECT_EQ(stored("MemberReturn_Remind").toInt(), 30);
        EXPECT_EQ(stored("MemberNursing_Remind").toInt(), 365);
        EXPECT_TRUE(stored("SavePhoto").toBool());
        EXPECT_FALSE(stored("Stock").toBool());
        EXPECT_TRUE(stored("UseID").toBool());
        EXPECT_FALSE(stored("CreditCard").toBool());
        EXPECT_TRUE(stored("MemberClear").toBool());
        EXPECT_TRUE(stored("Telephone").toBool());
        EXPECT_EQ(stored("xsw").toInt(), 1);
        EXPECT_EQ(stored("ygtc").toInt(), 1);
        EXPECT_EQ(stored("SMS_TX").toBool(), c.smsConfirm);
        EXPECT_TRUE(stored("FuzzySelect").toBool());
        EXPECT_EQ(stored("SelectTJ").toString(), "010101");
        EXPECT_EQ(stored("IC").toBool(), c.reader);
        EXPECT_EQ(stored("IC_LX").toInt(), 1);
        EXPECT_EQ(stored("IC_DK").toInt(), 2);
        // Scrambled text changes from save to save, so it is unscrambled before comparing instead
        // of being matched as stored.
        const QString icMm = stored("IC_MM").toString();
        EXPECT_EQ(UncrypStr(icMm, kShippedCardKey), QString(c.password).trimmed());

        // The test does not call Load_Xtcs here: the save itself has to bring the process-wide
        // variables in line with the row.
        EXPECT_EQ(MemberBirthday_Remind, 10);
        EXPECT_EQ(MemberMaturity_Remind, 20);
        EXPECT_EQ(MemberReturn_Remind, 30);
        EXPECT_EQ(MemberNursing_Remind, 365);
        EXPECT_TRUE(SavePhoto && UseID && MemberClear && Telephone && FuzzySelect);
        EXPECT_FALSE(Fkcxs || CreditCard);
        EXPECT_EQ(SelectTJ, "010101");
        EXPECT_EQ(xsw, 1);
        EXPECT_EQ(ygtc, 1);
        EXPECT_EQ(SMS_TX, c.smsConfirm);

        // CreditCard is off and FuzzySelect on, so the prompt asks for the number even though
        // UseID is on as well.
        EXPECT_EQ(desk->prompt, "请输入会员卡号(F12)：");
        EXPECT_FALSE(desk->hint);
        EXPECT_FALSE(desk->swipeMenu);

        EXPECT_EQ(home->read("SysSetup.ini", "SMS", "SMS_Send"), c.smsSend);
        EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "ICzt"), c.reader ? "1" : "0");
        EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "IClx"), "1");
        EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "ICdk"), "2");
        const QString icPwd = home->read("Sys_Setup.ini", "IC", "ICPWD");
        // With a password, the file and the column must hold two different scrambles of the same
        // text. An empty password is stored as an empty entry, so there is nothing that could
        // differ.
        if (*c.password) {
            EXPECT_NE(icPwd, icMm);
            EXPECT_EQ(UncrypStr(icPwd, kShippedCardKey), QString(c.password).trimmed());
        } else {
            EXPECT_EQ(icPwd, "");
        }
        // The empty text of the second case has to replace the hint that the first case left in
        // the panel.
        EXPECT_EQ(form->statusPanel(2), c.status);
        EXPECT_TRUE(w->isVisible()) << "the window stays open";
    }
}

TEST_F(client_ParameterWindow, DecimalsAboveThreeAreSavedAsTwo)
{
    const struct
    {
        const char* typed;
        int saved;
    } cases[] = {{"5", 2}, {"4", 2}, {"3", 3}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TF_S_Parameter* w = open();
        ASSERT_NE(w, nullptr);
        w->AdvEdit4->setText(c.typed);
        w->save();
        EXPECT_EQ(stored("xsw").toInt(), c.saved);
        EXPECT_EQ(xsw, c.saved);
        // The field itself is corrected too, so the user sees the number that was really stored.
        EXPECT_EQ(w->AdvEdit4->text(), QString::number(c.saved));
    }
    // One message per case; the records are not cleared inside the loop.
    EXPECT_EQ(savedMessages(), 4);
}

TEST_F(client_ParameterWindow, EmptyOrOutOfRangeNumbersAreRefusedBeforeAnythingIsSaved)
{
    struct Case
    {
        const char* field;
        const char* text;
        QString message;
    };
    const QString days = "必须是0到365之间的整数，请重新输入！";
    // The days are tried empty, just above 365, below 0 and with a trailing letter. For the
    // decimals only empty and negative input is refused; a number above 3 is adjusted instead, as
    // the test before this one checks.
    const Case cases[] = {
        {"AdvEdit7", "", "会员生日提前天数" + days},
        {"AdvEdit1", "366", "会员到期提前天数" + days},
        {"AdvEdit2", "-1", "会员回访提前天数" + days},
        {"AdvEdit3", "3x", "会员护理提前天数" + days},
        {"AdvEdit4", "", "消费时金额保留的小数位数必须是0到3之间的整数，请重新输入！"},
        {"AdvEdit4", "-2", "消费时金额保留的小数位数必须是0到3之间的整数，请重新输入！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.field << " '" << c.text << "'");
        zd::MessageBox::clearRecords();
        TF_S_Parameter* w = openShown();
        ASSERT_NE(w, nullptr);
        // Two valid changes next to the wrong number: if any part of the window were saved before
        // the check, MemberClear or SelectTJ below would show it.
        w->CheckBox6->setChecked(true);
        w->searchBoxes[4]->setChecked(true);
        auto* edit = w->findChild<QLineEdit*>(c.field);
        edit->setText(c.text);
        w->save();
        ASSERT_EQ(messageTexts(), QStringList{c.message});
        EXPECT_EQ(zd::MessageBox::records().first().caption, "系统信息");
        // The focus goes to the field at fault, so the user can correct it straight away.
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_FALSE(stored("MemberClear").toBool());
        EXPECT_EQ(stored("SelectTJ").toString(), "111000");
        EXPECT_FALSE(MemberClear);
        // The count is not reset between the cases, so 0 means that no refused save so far has
        // sent the desk a prompt.
        EXPECT_EQ(desk->prompts, 0);
    }
}

TEST_F(client_ParameterWindow, RefusedReaderSettingsKeepTheirColumnsAndFilesAfterTheRestIsSaved)
{
    // The column and the file start with different passwords, so a copy from one to the other
    // would be noticed as well as a new value.
    exec("update Sys_Parameter set IC=0,IC_LX=0,IC_DK=1,IC_MM='AB12'");
    home->write("Sys_Setup.ini", "IC", "ICzt", "0");
    home->write("Sys_Setup.ini", "IC", "ICPWD", "CD34");
    form->setStatusPanel(2, "before");
    struct Case
    {
        int type;
        const char* password;
        QString message;
    };
    const Case cases[] = {
        {1, "123456", "IC卡密码必须是12位，请重新输入！"},
        {0, "12345", "IC卡密码必须是6位，请重新输入！"},
        {0, "   ", "IC卡密码不能为空，请重新输入！"},
    };
    // Taken once before the loop; all three refusals are compared with this same state.
    const QByteArray icFile = fileBytes(sysSetup2());
    int days = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        zd::MessageBox::clearRecords();
        TF_S_Parameter* w = openShown();
        ASSERT_NE(w, nullptr);
        // Gives 31, 32 and 33, so each round has a number of its own and cannot pass on what the
        // round before stored.
        w->AdvEdit7->setText(QString::number(++days));
        w->CheckBox23->setChecked(true);
        w->ComboBox1->setCurrentIndex(c.type);
        w->Edit1->setText(c.password);
        w->save();

        ASSERT_EQ(messageTexts(), QStringList{c.message});
        EXPECT_EQ(zd::MessageBox::records().first().caption, "系统信息");
        EXPECT_EQ(zd::MessageBox::records().first().icon, zd::MessageBox::Icon::Information);
        EXPECT_EQ(QApplication::focusWidget(), w->Edit1);
        // The general parameters were saved first.
        EXPECT_EQ(stored("MemberBirthday_Remind").toInt(), days);
        EXPECT_EQ(MemberBirthday_Remind, days);
        EXPECT_EQ(desk->prompt, "请输入会员卡号或姓名(F12)：");
        EXPECT_FALSE(stored("IC").toBool());
        EXPECT_EQ(stored("IC_LX").toInt(), 0);
        EXPECT_EQ(stored("IC_DK").toInt(), 1);
        EXPECT_EQ(stored("IC_MM").toString(), "AB12");
        EXPECT_EQ(fileBytes(sysSetup2()), icFile);
        // The file is not even created, since the SMS setting is written only after the reader
        // settings have been accepted.
        EXPECT_FALSE(QFile::exists(sysSetup()));
        EXPECT_EQ(form->statusPanel(2), "before");
    }
}

TEST_F(client_ParameterWindow, EverySaveScramblesTheSamePasswordAfresh)
{
    QStringList icMm;
    QStringList icPwd;
    for (int save = 0; save < 2; ++save) {
        TF_S_Parameter* w = open();
        ASSERT_NE(w, nullptr);
        w->CheckBox23->setChecked(true);
        w->ComboBox1->setCurrentIndex(0);
        w->Edit1->setText("135790");
        w->save();
        icMm << stored("IC_MM").toString();
        icPwd << home->read("Sys_Setup.ini", "IC", "ICPWD");
    }
    EXPECT_EQ(savedMessages(), 2);
    // A new text must differ from the one saved before in the same place and from the one written
    // to the other place by the same save.
    EXPECT_NE(icMm[0], icMm[1]);
    EXPECT_NE(icPwd[0], icPwd[1]);
    EXPECT_NE(icPwd[0], icMm[0]);
    EXPECT_NE(icPwd[1], icMm[1]);
    for (const QString& s : icMm + icPwd)
        EXPECT_EQ(UncrypStr(s, kShippedCardKey), "135790") << s.toStdString();
    // A newly opened window has to read the password back from what the second save left.
    TF_S_Parameter* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Edit1->text(), "135790");
}

TEST_F(client_ParameterWindow, FailedStatementChangesNothing)
{
    home->write("Sys_Setup.ini", "IC", "ICzt", "0");
    home->write("SysSetup.ini", "SMS", "SMS_Send", "0");
    SelectTJ = "111000";
    MemberBirthday_Remind = 7;
    form->setStatusPanel(2, "before");
    // The window needs the server to open, so it is created first and the server is killed only
    // after the two snapshots are taken.
    TF_S_Parameter* w = open();
    ASSERT_NE(w, nullptr);
    const QByteArray icFile = fileBytes(sysSetup2());
    const QByteArray smsFile = fileBytes(sysSetup());
    server->kill();

    w->AdvEdit7->setText("99");
    w->CheckBox5->setChecked(true);
    // Ticks the fifth box, which would turn 111000 into 111010 if the save got through. The other
    // edits likewise differ from the present state, so any part that was applied would show up
    // below.
    w->searchBoxes[5 - 1]->setChecked(true);
    w->CheckBox22->setChecked(false);
    w->CheckBox23->setChecked(true);
    // Six characters, a valid length for card type 0, so the one message expected comes from the
    // failed statement and not from a refused entry.
    w->Edit1->setText("123456");
    w->save();

    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts().first().startsWith("本地提示：")) << messageTexts().first().toStdString();
    EXPECT_EQ(SelectTJ, "111000");
    EXPECT_EQ(MemberBirthday_Remind, 7);
    EXPECT_FALSE(CreditCard);
    EXPECT_EQ(desk->prompts, 0);
    EXPECT_EQ(fileBytes(sysSetup2()), icFile);
    EXPECT_EQ(fileBytes(sysSetup()), smsFile);
    EXPECT_EQ(form->statusPanel(2), "before");
}

TEST_F(client_ParameterWindow, PaymentSettingsAreForAdminOnly)
{
    QStringList opened;
    // A probe window that only notes that it was asked for. The lambda holds a reference to the
    // local list, so it must not be run after this test has ended.
    registerWindow("N50", [&](QWidget* parent) {
        opened << "N50";
        auto* d = new QDialog(parent);
        d->setObjectName("probe-N50");
        return d;
    });
    struct Case
    {
        const char* user;
        QStringList opened;
        QStringList messages;
    };
    // SetUp gave full rights to every group, so anna is refused because of her name and not for
    // lack of a right.
    const Case cases[] = {
        {"anna", {}, {"只能“admin”用户才有权限设置该功能！"}},
        {"admin", {"N50"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        U_Name = c.user;
        opened.clear();
        zd::MessageBox::clearRecords();
        TF_S_Parameter* w = open();
        ASSERT_NE(w, nullptr);
        w->Button1->click();
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(messageTexts(), c.messages);
    }
}

TEST_F(client_ParameterWindow, EnterWalksTheFieldsAndSavesAfterTheLastAsF5Does)
{
    TF_S_Parameter* w = openShown();
    ASSERT_NE(w, nullptr);
    // The expected path of the Return key, 23 controls in all, so the loop below presses it 22
    // times. A control added to the window or moved in it needs the same change here.
    const QStringList order = {"AdvEdit7",        "AdvEdit1",   "AdvEdit2",   "AdvEdit3",  "AdvEdit4",
                               "ColumnComboBox1", "CheckBox1",  "CheckBox3",  "CheckBox4", "CheckBox5",
                               "CheckBox6",       "CheckBox13", "CheckBox22", "CheckBox2", "SelectTJ1",
                               "SelectTJ2",       "SelectTJ3",  "SelectTJ4",  "SelectTJ5", "CheckBox23",
                               "ComboBox1",       "ComboBox2",  "Edit1"};
    w->AdvEdit7->setFocus();
    QStringList walked = {QApplication::focusWidget()->objectName()};
    for (int i = 1; i < order.size(); ++i) {
        // The key is sent to whichever control has the focus now, so a wrong step shows in the
        // walked list from that point on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        walked << QApplication::focusWidget()->objectName();
    }
    // "ID卡内号" follows the ID-card switch and is passed over.
    EXPECT_EQ(walked, order);
    EXPECT_EQ(savedMessages(), 0);
    // Return in the last field saves instead of moving on, which takes the count from 0 to 1.
    QTest::keyClick(w->Edit1, Qt::Key_Return);
    EXPECT_EQ(savedMessages(), 1);
    EXPECT_TRUE(w->isVisible()) << "the window stays open after a save";

    struct Case
    {
        QWidget* focus;
        const char* days;
    };
    // F5 has to save from an edit, a check box and a combo box alike. The number always goes into
    // AdvEdit2, and its three values differ, so each stored one must come from its own key press.
    const Case cases[] = {{w->AdvEdit2, "9"}, {w->CheckBox3, "12"}, {w->ComboBox2, "30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus->objectName().toStdString());
        w->AdvEdit2->setText(c.days);
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_F5);
        EXPECT_EQ(stored("MemberReturn_Remind").toString(), c.days);
    }
    // One save by Return and three by F5.
    EXPECT_EQ(savedMessages(), 4);
}
