/*
 * Checks reading a member card through a simulated reader on a pseudo-terminal, from the [IC]
 * settings to the number in an edit field. The first tests call the reading functions directly
 * with varied settings, a refused password and a reader that does not answer. The later ones press
 * F12 on the main window and in the member editor. Settings must be written and a card presented
 * before the read, and the simulator's read count tells whether the reader was asked at all.
 */
#include "tests/client/peripherals/DeviceFixture.h"

#include "client/core/ClientHooks.h"
#include "client/core/IcSettings.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "client/peripherals/Read_IC.h"
#include "common/Scrambler.h"
#include "platform/ui/Clock.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace zd::test;

namespace {

// [IC] as the start-up copies it: the password scrambled under the shipped key.
void writeIc(SettingsHome& home, const char* on, const char* type, const char* port, const QString& password)
{
    home.write("Sys_Setup.ini", "IC", "ICzt", on);
    home.write("Sys_Setup.ini", "IC", "IClx", type);
    home.write("Sys_Setup.ini", "IC", "ICdk", port);
    home.write("Sys_Setup.ini", "IC", "ICPWD", EncrypStr(password, icCardKey()));
}

// Needs no main window: the plain client fixture supplies the settings directory, and each test
// makes its own terminal and reader.
class client_ReadIc : public ClientTest
{
};

TEST_F(client_ReadIc, ReadsOnlyWhenOnWithTheConfiguredTypePortAndPassword)
{
    struct Case
    {
        const char* name;
        const char* on;
        const char* type;
        const char* port;
        QString password;
        QString number;
        // How often the reader must have been asked. A disabled reader, an unknown type or an
        // unknown port has to be turned down before the device is used, giving 0; a wrong password
        // is found out by asking, giving 1.
        int reads;
    };
    const Case cases[] = {
        {"4442 on COM2", "1", "0", "1", "A1B2C3", "M01", 1},
        {"M1 on USB", "1", "1", "3", "FFFFFFFFFFFF", "M01", 1},
        {"reader off", "0", "0", "1", "A1B2C3", "", 0},
        {"unknown card type", "1", "2", "1", "A1B2C3", "", 0},
        {"unknown port", "1", "0", "4", "A1B2C3", "", 0},
        {"password the card refuses", "1", "0", "1", "A1B2C4", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new terminal and simulator for each case, so the read count starts again from zero.
        PseudoTerminal pty;
        ASSERT_TRUE(pty.ok());
        CardReaderSimulator sim(pty.master());
        const bool m1 = QByteArray(c.type) == "1";
        sim.present(m1 ? "M1" : "4442", m1 ? "FFFFFFFFFFFF" : "A1B2C3", "M01");
        for (const QString& port : cardReaderPorts())
            home->write("Sys_Setup.ini", "IC", port, QStringLiteral("/dev/no-such-reader"));
        // The setting is an index into the port list: "1" is COM2 and "3" is USB. For "4", value()
        // returns an empty string, so no port is connected to the reader. As the loop above sent
        // every port to a device that does not exist, a read through the wrong port cannot
        // succeed.
        const QString port = cardReaderPorts().value(QByteArray(c.port).toInt());
        if (!port.isEmpty())
            home->write("Sys_Setup.ini", "IC", port, pty.slave());
        writeIc(*home, c.on, c.type, c.port, c.password);
        QLineEdit edit(QStringLiteral("typed"));
        EXPECT_EQ(Read_IC(nullptr, &edit), !c.number.isEmpty());
        // A failed read must leave what the cashier typed.
        EXPECT_EQ(edit.text(), c.number.isEmpty() ? QString("typed") : c.number);
        if (!c.number.isEmpty()) {
            // The whole number is selected, so typing next replaces it.
            EXPECT_EQ(edit.selectedText(), c.number);
        }
        EXPECT_EQ(sim.readCount(), c.reads);
    }
}

TEST_F(client_ReadIc, ASilentReaderTimesOutWithoutFreezingTheWindow)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    CardReaderSimulator sim(pty.master());
    // The reader still counts the request but sends no answer, which leaves the time limit as the
    // way out.
    sim.setSilent(true);
    home->write("Sys_Setup.ini", "IC", "COM1", pty.slave());
    writeIc(*home, "1", "0", "0", "A1B2C3");
    // The reader's time limit is real time, as a cashier waits it.
    zd::Clock::setFastMode(false);
    QLabel window(QStringLiteral("desk"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int ticks = 0;
    QTimer tick;
    // This timer shares the thread with the read, so it can tick only if the read lets events
    // through while it waits.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        window.setText(QString::number(ticks));
        window.repaint();
    });
    tick.start(50);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(readMemberCardNumber(), QString());
    const qint64 waited = clock.elapsed();
    // The bounds leave room for a slow machine. A wait of 1900 ms has space for 38 ticks of 50 ms,
    // and 20 are enough to show that the window stayed alive.
    EXPECT_GE(waited, 1900);
    EXPECT_LT(waited, 4000);
    EXPECT_GE(ticks, 20) << "the window went on painting";
    // One request in all: the timeout is not followed by a second try.
    EXPECT_EQ(sim.readCount(), 1);
}

// Sets up an M1 reader on COM1 (type "1", port "0") for the F12 tests. No card is presented here;
// each test does that itself.
class client_CardOnF12 : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        sim = std::make_unique<CardReaderSimulator>(pty.master());
        home->write("Sys_Setup.ini", "IC", "COM1", pty.slave());
        writeIc(*home, "1", "1", "0", "FFFFFFFFFFFF");
    }
    void TearDown() override
    {
        sim.reset();
        DeviceTest::TearDown();
    }
    std::unique_ptr<CardReaderSimulator> sim;
};

// F12 on the main window brings up the card's member and puts the focus in the desk's entry field.
TEST_F(client_CardOnF12, TheDeskLooksUpTheCardsMember)
{
    sim->present("M1", "FFFFFFFFFFFF", "M03");
    QTest::keyClick(form.get(), Qt::Key_F12);
    EXPECT_EQ(desk->Label2->text(), "M03") << messageTexts().join('\n').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), desk->AdvEdit1);

    // Without a card, F12 still asks the reader, hence a read count of 2, but the typed text
    // stays, no member comes up and no message appears.
    sim->remove();
    desk->clearDesk();
    desk->AdvEdit1->setText("typed");
    QTest::keyClick(form.get(), Qt::Key_F12);
    EXPECT_EQ(desk->AdvEdit1->text(), "typed");
    EXPECT_EQ(desk->Label2->text(), "");
    EXPECT_EQ(sim->readCount(), 2);
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
}

TEST_F(client_CardOnF12, TheMemberEditorTakesTheCardNumber)
{
    sim->present("M1", "FFFFFFFFFFFF", "K0042");
    TF_Member_Basic_Add editor;
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_TRUE(editor.isNewMember());
    // The key goes to the editor while the main window is open as well. A read count of 1 shows
    // that a single window handled it.
    QTest::keyClick(&editor, Qt::Key_F12);
    EXPECT_EQ(editor.Edit1->text(), "K0042");
    EXPECT_EQ(sim->readCount(), 1);
}

} // namespace
