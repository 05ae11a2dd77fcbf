/*
 * Checks the card reader's request and answer exchange over a pseudo terminal, with a simulator on
 * the master end holding the card. readCard sends one request and waits for the answer while
 * events are processed, which also lets the simulator reply from the same thread. It gives the
 * card number or an empty string, and the simulator's readCount tells whether a request really
 * went out.
 */
#include "platform/devices/CardReader.h"
#include "tests/fixtures/PseudoTerminal.h"
#include "tools/device_sim/DeviceSimulators.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using zd::CardReader;
using zd::test::PseudoTerminal;
using Kind = zd::CardReader::CardKind;

namespace {

TEST(devices_CardReader, AnswersTheCardOnlyForItsKindAndPassword)
{
    struct Case
    {
        const char* name;
        QByteArray cardKind; // empty: no card on the reader
        QByteArray cardPassword;
        Kind kind;
        QString password;
        QString number;
    };
    const Case cases[] = {
        {"4442 card", "4442", "A1B2C3", Kind::Sle4442, "A1B2C3", "00012"},
        {"M1 card", "M1", "FFFFFFFFFFFF", Kind::Mifare1, "FFFFFFFFFFFF", "00012"},
        {"wrong password", "4442", "A1B2C3", Kind::Sle4442, "A1B2C4", ""},
        {"wrong card type", "M1", "FFFFFFFFFFFF", Kind::Sle4442, "FFFFFFFFFFFF", ""},
        {"no card", "", "", Kind::Sle4442, "A1B2C3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        ASSERT_TRUE(pty.ok());
        CardReaderSimulator sim(pty.master());
        if (!c.cardKind.isEmpty()) {
            sim.present(c.cardKind, c.cardPassword, "00012");
        }
        auto reader = CardReader::openSerial(pty.slave(), nullptr);
        ASSERT_TRUE(reader);
        EXPECT_EQ(pty.outputSpeed(), speed_t(B9600));
        EXPECT_EQ(reader->readCard(c.kind, c.password), c.number);
        // A refused card costs one request as well; readCard does not try again by itself.
        EXPECT_EQ(sim.readCount(), 1);
    }
}

TEST(devices_CardReader, ASilentReaderTimesOutWhileTheEventLoopRuns)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    CardReaderSimulator sim(pty.master());
    sim.present("4442", "A1B2C3", "00012");
    sim.setSilent(true);
    auto reader = CardReader::openSerial(pty.slave(), nullptr);
    ASSERT_TRUE(reader);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(reader->readCard(Kind::Sle4442, "A1B2C3", 300), QString());
    // The margins allow for timer jitter: 290 of the 300 ms must pass, and a 20 ms timer that
    // could fire about 15 times must fire at least 5 times.
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_GE(ticks, 5) << "timers kept running during the wait";
    EXPECT_EQ(sim.readCount(), 1);

    // What a late answer leaves on the line is not taken for the next card.
    ASSERT_TRUE(pty.write("CARD 99999\r\n"));
    // Lets the stale line reach the slave end before the next request, so that readCard has to
    // discard 99999 and wait for 00012.
    QTest::qWait(50);
    sim.setSilent(false);
    EXPECT_EQ(reader->readCard(Kind::Sle4442, "A1B2C3", 1000), "00012");
}

TEST(devices_CardReader, APasswordThatWouldBreakTheLineIsNotSent)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    CardReaderSimulator sim(pty.master());
    sim.present("4442", "A1B2C3", "00012");
    auto reader = CardReader::openSerial(pty.slave(), nullptr);
    ASSERT_TRUE(reader);
    // An empty password, a space, an embedded line end and non-ASCII text would each spoil a
    // request made of words on one line.
    for (const QString& password : {QString(), QStringLiteral("A1 2C3"), QStringLiteral("A1B2C3\r\nREAD"),
                                    QStringLiteral("密码密码密码")}) {
        EXPECT_EQ(reader->readCard(Kind::Sle4442, password, 200), QString());
    }
    // Gives any bytes that were sent time to reach the simulator; without the wait a count of zero
    // would prove little.
    QTest::qWait(50);
    EXPECT_EQ(sim.readCount(), 0);
}

} // namespace
