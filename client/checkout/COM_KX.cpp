/*
 * Keeps one display handle for the whole program: COM_Open fills it, COM_Clear and COM_Data write
 * through it, and COM_Close empties it. A write while no display is open sends nothing and answers
 * false.
 */
#include "client/checkout/COM_KX.h"

#include "platform/devices/CustomerDisplay.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"

#include <memory>

namespace {

// The one display of the program, used from the user-interface thread only.
std::unique_ptr<zd::CustomerDisplay>& display()
{
    static std::unique_ptr<zd::CustomerDisplay> open;
    return open;
}

zd::IniFile sysSetup()
{
    return zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
}

bool sendToDisplay(const QByteArray& bytes)
{
    return display() && display()->send(bytes);
}

} // namespace

int kxPort()
{
    return sysSetup().readInteger(QStringLiteral("KX"), QStringLiteral("COM_KX"), 0);
}

QString comDevice(int port)
{
    // Without an entry the device number is one below the port: port 1 gives /dev/ttyS0.
    return sysSetup().readString(QStringLiteral("KX"), QStringLiteral("COM") + QString::number(port),
                                 QStringLiteral("/dev/ttyS") + QString::number(port - 1));
}

bool COM_Open(int port, int baud)
{
    // The old display is let go before the new one is opened, as both may sit on the same device.
    display().reset();
    display() = zd::CustomerDisplay::openSerial(comDevice(port), baud, nullptr);
    return sendToDisplay(zd::DisplayBytes::clear());
}

bool COM_Clear()
{
    return sendToDisplay(zd::DisplayBytes::clear());
}

bool COM_Data(int mode, zd::Currency amount)
{
    return sendToDisplay(zd::DisplayBytes::number(mode, amount.toString()));
}

void COM_Close()
{
    display().reset();
}
