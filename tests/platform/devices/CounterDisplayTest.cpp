/*
 * Follows the one counter display that the CounterDisplay functions share across the process,
 * using two pseudo terminals as ports. Opening a port replaces the display in use and sends a
 * clear byte, 0C, down the new line. Later calls go to that port alone.
 */
#include "platform/devices/CustomerDisplay.h"
#include "tests/fixtures/PseudoTerminal.h"

#include <QByteArray>
#include <gtest/gtest.h>

using zd::test::PseudoTerminal;
namespace CounterDisplay = zd::CounterDisplay;

namespace {

TEST(devices_CounterDisplay, OpeningAgainLetsGoOfTheLineInUseFirst)
{
    PseudoTerminal first;
    PseudoTerminal second;
    ASSERT_TRUE(first.ok() && second.ok());
    // The shared state belongs to no test object, so this holds only if no earlier test in the
    // process left a display open.
    EXPECT_FALSE(CounterDisplay::showNumber(2, "1")) << "nothing open yet";

    ASSERT_TRUE(CounterDisplay::open(first.slave(), 2400));
    EXPECT_EQ(first.read(1), QByteArray::fromHex("0C"));
    // The bill and the print settings open the same port one after the other.
    ASSERT_TRUE(CounterDisplay::open(first.slave(), 2400));
    EXPECT_EQ(first.read(1), QByteArray::fromHex("0C"));
    ASSERT_TRUE(CounterDisplay::showNumber(2, "128.5"));
    EXPECT_EQ(first.read(11), QByteArray::fromHex("1B73321B5141") + "128.5" + QByteArray::fromHex("0D"));

    ASSERT_TRUE(CounterDisplay::open(second.slave(), 2400));
    EXPECT_EQ(CounterDisplay::device(), second.slave());
    EXPECT_EQ(second.read(1), QByteArray::fromHex("0C"));
    // The first port is free again for anyone.
    auto other = zd::CustomerDisplay::openSerial(first.slave(), 2400, nullptr);
    EXPECT_TRUE(other);
    ASSERT_TRUE(CounterDisplay::clear());
    EXPECT_EQ(second.read(1), QByteArray::fromHex("0C"));
    // The clear went to the second port only.
    EXPECT_EQ(first.read(1, 100), QByteArray());

    QString error;
    // The second display was open until here; the failed attempt has already let go of it.
    EXPECT_FALSE(CounterDisplay::open(QStringLiteral("/dev/no-such-display"), 2400, &error));
    EXPECT_FALSE(CounterDisplay::isOpen()) << "a failed open leaves nothing open";
    EXPECT_TRUE(CounterDisplay::device().isEmpty());
    EXPECT_FALSE(CounterDisplay::clear());
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/no-such-display")));
    CounterDisplay::close();
}

} // namespace
