/*
 * Drives the counter's customer display through the process-wide zd::CounterDisplay and looks up
 * its port and device in the settings file. Nothing is stored here between calls.
 */
#include "client/core/COM_KX.h"

#include "platform/devices/CustomerDisplay.h"
#include "platform/devices/SerialLine.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"

namespace {

zd::IniFile sysSetup()
{
    return zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
}

} // namespace

int kxPort()
{
    return sysSetup().readInteger(QStringLiteral("KX"), QStringLiteral("COM_KX"), 0);
}

QString comDevice(int port)
{
    const QString name = QStringLiteral("COM") + QString::number(port);
    // The key is the port name itself: port 3 reads "COM3" and falls back to the default device
    // for that name.
    return sysSetup().readString(QStringLiteral("KX"), name, zd::defaultSerialDevice(name));
}

bool COM_Open(int port, int baud)
{
    return zd::CounterDisplay::open(comDevice(port), baud);
}

bool COM_Clear()
{
    return zd::CounterDisplay::clear();
}

bool COM_Data(int mode, zd::Currency amount)
{
    return zd::CounterDisplay::showNumber(mode, amount.toString());
}

void COM_Close()
{
    zd::CounterDisplay::close();
}
