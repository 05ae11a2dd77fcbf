/*
 * Checks the serial port calls against a pseudo terminal, so the bytes sent can be read back at
 * the other end. The settings file turns a port number into a device, COM_Open opens it at a given
 * speed, and COM_Data and COM_Clear then write to it. The open port is shared by these calls and
 * belongs to no object, so sending and clearing succeed only between an open and a close.
 */
#include "client/core/COM_KX.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/fixtures/PseudoTerminal.h"

using zd::Currency;
using zd::test::ClientTest;
using zd::test::PseudoTerminal;

namespace {

class client_ComKx : public ClientTest
{
protected:
    void TearDown() override
    {
        // The open port would outlive the test object, so it is closed here, also after a failed
        // assertion.
        COM_Close();
        ClientTest::TearDown();
    }
};

TEST_F(client_ComKx, ThePortNumberNamesADeviceBySettingOrByDefault)
{
    EXPECT_EQ(comDevice(1), QStringLiteral("/dev/ttyS0"));
    // With no setting the device number is one lower than the port number: 3 gives ttyS2.
    EXPECT_EQ(comDevice(3), QStringLiteral("/dev/ttyS2"));
    home->write("Sys_Setup.ini", "KX", "COM3", "/dev/ttyUSB0");
    EXPECT_EQ(comDevice(3), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(comDevice(2), QStringLiteral("/dev/ttyS1"));
    // No COM_KX entry reads as port 0.
    EXPECT_EQ(kxPort(), 0);
    home->write("Sys_Setup.ini", "KX", "COM_KX", "3");
    EXPECT_EQ(kxPort(), 3);
}

TEST_F(client_ComKx, OpeningClearsAndTotalsGoOutAsShortestText)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    home->write("Sys_Setup.ini", "KX", "COM3", pty.slave());
    EXPECT_FALSE(COM_Data(2, Currency(5))) << "nothing is open yet";
    ASSERT_TRUE(COM_Open(3, 2400));
    EXPECT_EQ(pty.outputSpeed(), speed_t(B2400));
    // Opening sends this byte by itself; it has to be read off first or it would stand before the
    // amount's bytes.
    EXPECT_EQ(pty.read(1), QByteArray::fromHex("0C"));
    ASSERT_TRUE(COM_Data(2, *Currency::parse(u"128.50")));
    EXPECT_EQ(pty.read(11), QByteArray::fromHex("1B73321B5141") + "128.5" + QByteArray::fromHex("0D"));
    ASSERT_TRUE(COM_Data(2, Currency(0)));
    EXPECT_EQ(pty.read(8), QByteArray::fromHex("1B73321B5141") + "0" + QByteArray::fromHex("0D"));
    ASSERT_TRUE(COM_Clear());
    EXPECT_EQ(pty.read(1), QByteArray::fromHex("0C"));
    // The print settings' test after a bill, neither having closed the port.
    ASSERT_TRUE(COM_Open(3, 2400));
    EXPECT_EQ(pty.read(1), QByteArray::fromHex("0C"));
    COM_Close();
    EXPECT_FALSE(COM_Clear());
}

TEST_F(client_ComKx, AMissingDeviceOpensNothing)
{
    home->write("Sys_Setup.ini", "KX", "COM4", "/dev/no-such-display");
    EXPECT_FALSE(COM_Open(4, 2400));
    EXPECT_FALSE(COM_Data(2, Currency(1)));
}

} // namespace
