/*
 * Checks the bytes that CustomerDisplay puts on its serial line, read back from the master end of
 * a pseudo terminal. DisplayBytes builds each command and send writes it, so the expected hex
 * covers both steps.
 */
#include "platform/devices/CustomerDisplay.h"
#include "tests/fixtures/PseudoTerminal.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace {

TEST(devices_CustomerDisplay, TheLineRunsAt2400BaudAndTakesTheCommandBytes)
{
    zd::test::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    QString error;
    auto display = zd::CustomerDisplay::openSerial(pty.slave(), 2400, &error);
    ASSERT_TRUE(display) << error.toStdString();
    EXPECT_EQ(pty.outputSpeed(), speed_t(B2400));

    ASSERT_TRUE(display->send(zd::DisplayBytes::clear()));
    EXPECT_EQ(pty.read(1), QByteArray::fromHex("0C"));
    ASSERT_TRUE(display->send(zd::DisplayBytes::number(2, QStringLiteral("128.5"))));
    EXPECT_EQ(pty.read(11), QByteArray::fromHex("1B7332") + QByteArray::fromHex("1B5141") + "128.5" +
                                QByteArray::fromHex("0D"));
    // The position goes out as decimal ASCII digits: 12 becomes 31 32, one byte more than the 32
    // sent for position 2.
    ASSERT_TRUE(display->send(zd::DisplayBytes::number(12, QStringLiteral("3"))));
    EXPECT_EQ(pty.read(9), QByteArray::fromHex("1B733132") + QByteArray::fromHex("1B5141") + "3" +
                               QByteArray::fromHex("0D"));
    // Nothing more than the commands went down the line.
    EXPECT_EQ(pty.read(1, 100), QByteArray());
}

TEST(devices_CustomerDisplay, AMissingDeviceIsNotOpened)
{
    QString error;
    // A failed open gives a null display, and the message names the device.
    EXPECT_EQ(zd::CustomerDisplay::openSerial(QStringLiteral("/dev/no-such-display"), 2400, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/no-such-display"))) << error.toStdString();
}

} // namespace
