/*
 * Plays the caller-id box on the master end of a pseudo terminal, by simulator or by raw text,
 * while CallerIdBox opens the slave end as its serial port. Lines arrive asynchronously, so
 * nextCall polls until the first one is in, and receive then takes what already waits. A result of
 * 1 is a call, 0 means none, and -1 reports a lost line.
 */
#include "platform/devices/CallerIdBox.h"
#include "tests/fixtures/PseudoTerminal.h"
#include "tools/device_sim/DeviceSimulators.h"

#include <QTest>
#include <gtest/gtest.h>

using zd::CallerIdBox;
using zd::test::PseudoTerminal;

namespace {

struct Call
{
    int result;
    QString number;
};

Call receive(CallerIdBox& box, int line)
{
    Call c{0, {}};
    c.result = box.receiveCid(line, &c.number);
    return c;
}

// The first answer other than "no call" within a second.
Call nextCall(CallerIdBox& box, int line)
{
    // Each poll overwrites c, so after a timeout it holds the last "no call" with result 0.
    Call c{0, {}};
    (void)QTest::qWaitFor([&] { return (c = receive(box, line)).result != 0; }, 1000);
    return c;
}

TEST(devices_CallerIdBox, InitTellsTheTypeAndTheBoxAnswersItsLineCount)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    CallerIdSimulator sim(pty.master(), 2);
    QString error;
    auto box = CallerIdBox::openSerial(pty.slave(), &error);
    ASSERT_TRUE(box) << error.toStdString();
    EXPECT_EQ(pty.outputSpeed(), speed_t(B9600));
    EXPECT_EQ(box->lineCount(), 1) << "one line until the box says otherwise";
    ASSERT_TRUE(box->init(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->lineCount() == 2; }, 1000));
    EXPECT_EQ(sim.initTypes(), QList<int>{1});
}

TEST(devices_CallerIdBox, CallsWaitPerLineOldestFirstAndLongNumbersAreCut)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    auto box = CallerIdBox::openSerial(pty.slave(), nullptr);
    ASSERT_TRUE(box);
    ASSERT_TRUE(pty.write("CID 1 02088886666\r\nnoise\r\nCID x 123\r\nCID 0 13800138000\nCID 0 "
                          "123456789012345678901\r\nLINES 2\r\n"));
    const Call first = nextCall(*box, 0);
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(first.number, "13800138000");
    EXPECT_EQ(receive(*box, 0).number, "1234567890123456");
    EXPECT_EQ(receive(*box, 0).result, 0);
    const Call other = receive(*box, 1);
    EXPECT_EQ(other.result, 1);
    EXPECT_EQ(other.number, "02088886666");
    EXPECT_EQ(receive(*box, 1).result, 0);
    EXPECT_EQ(box->lineCount(), 2);
}

TEST(devices_CallerIdBox, AHungUpLineStopsThePoll)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    auto box = CallerIdBox::openSerial(pty.slave(), nullptr);
    ASSERT_TRUE(box);
    pty.hangUp();
    EXPECT_EQ(nextCall(*box, 0).result, -1);
    // The failure lasts: a later poll reports -1 again instead of "no call".
    EXPECT_EQ(receive(*box, 0).result, -1);
}

TEST(devices_CallerIdBox, AMissingDeviceIsNotOpened)
{
    QString error;
    EXPECT_EQ(CallerIdBox::openSerial(QStringLiteral("/dev/no-such-box"), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/no-such-box"))) << error.toStdString();
}

} // namespace
