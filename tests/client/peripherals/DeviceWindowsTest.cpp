/*
 * Tests the card reader settings window and the call log window, and the menu entries that open
 * them. For the settings it follows a save to both places that keep it, the Sys_Parameter table
 * shared by the shop and the desk's own settings, and checks that a refusal changes neither. For
 * the call log it fills Tel_Record with calls at chosen days and times, then compares the listed
 * numbers for date ranges, search texts and range menu entries. The windows load their values when
 * constructed, so settings and rows are written first.
 */
#include "tests/client/peripherals/DeviceFixture.h"

#include "client/core/IcSettings.h"
#include "client/core/WindowTable.h"
#include "client/peripherals/TF_Tel.h"
#include "client/peripherals/TF_ic.h"
#include "common/Scrambler.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace zd::test;
using zd::MessageBox;
using zd::ModalRun;

namespace {

// Makes a new IniFile at each call, so a check does not lean on an object opened before the window
// saved.
zd::IniFile sysSetup2()
{
    return zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
}

class client_TF_ic : public DeviceTest
{
protected:
    // IC, IC_LX, IC_DK and IC_MM unscrambled, joined by '|'.
    QString shopSettings()
    {
        // Gives one comparable text, such as "1|1|2|ABCDEFABCDEF" for an enabled M1 reader with
        // port index 2. The flag is reduced to 0 or 1, and an empty password is passed on as empty
        // without being unscrambled.
        zd::ClientDataSet cds;
        EXPECT_TRUE(Select_SQL(QStringLiteral("select IC,IC_LX,IC_DK,IC_MM from Sys_Parameter"), cds));
        const QString stored = cds.field(3).asString();
        return QString::number(cds.field(0).asInteger() != 0) + u'|' + cds.field(1).asString() + u'|' +
               cds.field(2).asString() + u'|' +
               (stored.isEmpty() ? QString() : UncrypStr(stored, icCardKey()));
    }
};

TEST_F(client_TF_ic, SavesTheShopAndTheDeskOnlyWithAPasswordThatFitsTheCard)
{
    struct Case
    {
        const char* name;
        bool on;
        int type;
        int port;
        QString password;
        QString refusal; // empty: saved
        QString status;
    };
    // With the reader on, the trimmed password must have 6 characters for type 0 and 12 for type
    // 1. Three blanks trim to nothing and get the message for an empty password, not the one about
    // length. " ABCDEFABCDEF " has 14 characters but trims to 12 and is saved. With the reader
    // off, the single "x" is accepted for type 0, so the length does not matter then.
    const Case cases[] = {
        {"4442 with 5 characters", true, 0, 1, "ABCDE", "IC卡密码必须是6位，请重新输入！", ""},
        {"M1 with 6 characters", true, 1, 1, "ABCDEF", "IC卡密码必须是12位，请重新输入！", ""},
        {"blank password", true, 0, 1, "   ", "IC卡密码不能为空，请重新输入！", ""},
        {"M1 with 12 characters", true, 1, 2, " ABCDEFABCDEF ", "", "按F12读卡"},
        {"reader off", false, 0, 3, "x", "", ""},
    };
    TF_ic w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), "会员IC卡设置");
    EXPECT_EQ(w.Edit1->echoMode(), QLineEdit::Password);
    // Holds the last state known to be stored. It starts with the fixture's values, which the
    // refused cases must leave alone, and moves on after each successful save.
    QString saved = shopSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearRecords();
        // A marker text, so that an untouched panel can be told from one that a save has cleared:
        // saving with the reader off must leave it empty.
        form->setStatusPanel(2, "before");
        const QString before = sysSetup2().readString("IC", "ICPWD");
        w.CheckBox1->setChecked(c.on);
        w.ComboBox1->setCurrentIndex(c.type);
        w.ComboBox2->setCurrentIndex(c.port);
        w.Edit1->setText(c.password);
        w.BitBtn1->click();
        // The window stays open after a refusal and after a save, which lets one window serve all
        // the cases.
        EXPECT_TRUE(w.isVisible());
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(messageTexts(), QStringList{c.refusal});
            // The focus returns to the password field, ready for a correction.
            EXPECT_EQ(QApplication::focusWidget(), w.Edit1);
            EXPECT_EQ(shopSettings(), saved);
            EXPECT_EQ(sysSetup2().readString("IC", "ICPWD"), before);
            EXPECT_EQ(form->statusPanel(2), "before");
            continue;
        }
        EXPECT_EQ(messageTexts(), QStringList{"保存完成！"});
        saved = QString::number(c.on) + u'|' + QString::number(c.type) + u'|' + QString::number(c.port) +
                u'|' + c.password.trimmed();
        EXPECT_EQ(shopSettings(), saved);
        // The desk's side, read back through the client's own function, which returns the password
        // unscrambled and trimmed.
        const IcSettings ic = readIcSection();
        EXPECT_EQ(ic.enabled, c.on);
        EXPECT_EQ(ic.cardType, c.type);
        EXPECT_EQ(ic.port, c.port);
        EXPECT_EQ(ic.password, c.password.trimmed());
        // shopSettings has already shown that this column unscrambles to the password. The desk's
        // stored text must still be a different string, so the two cannot be compared in scrambled
        // form.
        zd::ClientDataSet mm;
        ASSERT_TRUE(Select_SQL(QStringLiteral("select IC_MM from Sys_Parameter"), mm));
        EXPECT_NE(sysSetup2().readString("IC", "ICPWD"), mm.field(0).asString()) << "scrambled afresh";
        EXPECT_EQ(form->statusPanel(2), c.status);
    }
}

TEST_F(client_TF_ic, OpensOnTheDesksSettingsWithTheCardTypesNote)
{
    // These entries have to exist before the window is made, because its constructor fills the
    // controls; the window is not even shown here.
    home->write("Sys_Setup.ini", "IC", "ICzt", "1");
    home->write("Sys_Setup.ini", "IC", "IClx", "1");
    home->write("Sys_Setup.ini", "IC", "ICdk", "3");
    home->write("Sys_Setup.ini", "IC", "ICPWD", EncrypStr("ABCDEFABCDEF", icCardKey()));
    TF_ic w;
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(w.ComboBox1->currentText(), "M1卡");
    EXPECT_EQ(w.ComboBox2->currentText(), "USB");
    EXPECT_EQ(w.Edit1->text(), "ABCDEFABCDEF");
    EXPECT_EQ(w.Label4->text(), "M1卡出厂密码为：FFFFFFFFFFFF，密码长度为12位。");
    // Choosing another card type is enough to change the note; nothing has to be saved.
    w.ComboBox1->setCurrentIndex(0);
    EXPECT_EQ(w.Label4->text(), "4442卡出厂密码为：FFFFFF，密码长度为6位。");
    EXPECT_NE(w.findChild<QLabel*>("Label5"), nullptr);

    // Text that cannot be unscrambled must give an empty field rather than garbage. A second
    // window is needed because the first has already loaded its values.
    home->write("Sys_Setup.ini", "IC", "ICPWD", "not scrambled");
    TF_ic unreadable;
    EXPECT_TRUE(unreadable.Edit1->text().isEmpty());
}

// Works without the main window: a fresh server and five logged calls are enough for the call
// list.
class client_TF_Tel : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        // Taken from the program's clock, which keeps the inserted rows in step with the dates the
        // window opens on.
        today = zd::Clock::now().date();
        const QString head = QStringLiteral("insert into Tel_Record (Date_Time,M_id,M_Name,Tel_HM) values (");
        // Builds a quoted timestamp the given number of days back, so day(1, "00:00:00") is the
        // first second of yesterday.
        auto day = [&](int back, const char* time) {
            return QuotedStr(today.addDays(-back).toString("yyyy-MM-dd") + u' ' + QString::fromLatin1(time));
        };
        // The times sit on the edges of a day: 23:59:59 today and 00:00:00 yesterday are lost if a
        // range cuts its first or last day short. The names 100%会员 and 100会员 differ only in the
        // percent sign, which shows whether a search treats it as a wildcard.
        exec({head + day(0, "09:00:00") + ",'M01','王芳','13800000001')",
              head + day(0, "23:59:59") + ",'','','02088886666')",
              head + day(1, "00:00:00") + ",'M04','100%会员','13700000004')",
              head + day(1, "12:00:00") + ",'M05','100会员','13700000005')",
              head + day(9, "12:00:00") + ",'M01','王芳','13800000001')"});
    }
    // Sorted, so the order of the rows is not part of the test. Repeated numbers are kept, so two
    // calls from one phone count as two.
    QStringList shown(const TF_Tel& w) { return sorted(columnOf(*w.CDS_Tel, "Tel_HM")); }

    QDate today;
};

TEST_F(client_TF_Tel, ListsTheCallsOfTheDaysThatContainTheSearchText)
{
    TF_Tel w;
    EXPECT_EQ(w.windowTitle(), "来电记录查询");
    EXPECT_EQ(w.DateTimePicker1->date(), today);
    EXPECT_EQ(w.DateTimePicker2->date(), today);
    struct Case
    {
        const char* name;
        // Days before today for the two ends of the range: 1 and 0 mean yesterday up to and
        // including today.
        int fromBack;
        int toBack;
        QString search;
        QStringList numbers;
    };
    // The search looks in the member number, the name and the phone, and blanks around the text
    // are dropped. As a wildcard, "%" would list all four calls of the two days instead of one,
    // and "_" would list every call instead of none. The name search goes nine days back and finds
    // both calls from M01.
    const Case cases[] = {
        {"today alone", 0, 0, "", {"02088886666", "13800000001"}},
        {"yesterday alone, both ends of the day", 1, 1, "", {"13700000004", "13700000005"}},
        {"a later to date widens", 1, 0, "", {"02088886666", "13700000004", "13700000005", "13800000001"}},
        {"a literal percent sign", 1, 0, "%", {"13700000004"}},
        {"a name", 9, 0, " 王芳 ", {"13800000001", "13800000001"}},
        {"a member number", 9, 0, "M04", {"13700000004"}},
        {"part of a number", 9, 0, "0888", {"02088886666"}},
        {"an underscore is no wildcard", 9, 0, "_", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.DateTimePicker1->setDate(today.addDays(-c.fromBack));
        w.DateTimePicker2->setDate(today.addDays(-c.toBack));
        w.Edit1->setText(c.search);
        // Return in the search field runs the query with the dates set above.
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        EXPECT_EQ(shown(w), c.numbers);
    }
    // An empty result, as for the underscore, must not bring up a message.
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
    const QStringList titles = {"会员卡号", "会员姓名", "来电时间", "来电号码"};
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(w.DBGridEh1->column(i).title, titles[i]);
}

TEST_F(client_TF_Tel, TheRangeMenuSetsBothDatesAndQueries)
{
    TF_Tel w;
    QStringList entries;
    for (QAction* a : w.PopupMenu1->actions())
        entries << a->text();
    // The exact order matters below, where entries are triggered by position: 1 is yesterday and 7
    // is everything.
    EXPECT_EQ(entries, (QStringList{"今天", "昨天", "前天", "本周", "上周", "本月", "上月", "所有"}));
    w.PopupMenu1->actions().at(1)->trigger();
    EXPECT_EQ(w.DateTimePicker1->date(), today.addDays(-1));
    EXPECT_EQ(w.DateTimePicker2->date(), today.addDays(-1));
    // The list has changed without a key press in the search field, so the menu entry runs the
    // query itself.
    EXPECT_EQ(shown(w), (QStringList{"13700000004", "13700000005"}));
    w.PopupMenu1->actions().at(7)->trigger();
    // All five rows, including the call from nine days ago that the shorter ranges leave out.
    EXPECT_EQ(w.CDS_Tel->recordCount(), 5);
}

TEST_F(client_TF_Tel, TheMenuEntriesOpenBothWindows)
{
    // N46 opens the call log and IC1 the card settings.
    for (const char* entry : {"N46", "IC1"}) {
        SCOPED_TRACE(entry);
        // Cleared in each round, so that exactly one record belongs to the entry being tested.
        ModalRun::clearRecords();
        // Must be set before the entry runs: the window opens modally, and this handler closes it
        // so that the call can return.
        ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
        EXPECT_TRUE(runWindowEntry(QString::fromLatin1(entry), nullptr));
        ASSERT_EQ(ModalRun::records().size(), 1);
        EXPECT_EQ(ModalRun::records().first().className, QString(entry) == "N46" ? "TF_Tel" : "TF_ic");
    }
}

} // namespace
