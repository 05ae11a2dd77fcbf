/*
 * Reads a member number from a card through the device and card type named in the settings.
 * Failures along the way come back as an empty string, which Read_IC turns into false.
 */
#include "client/peripherals/Read_IC.h"

#include "client/core/IcSettings.h"
#include "platform/devices/CardReader.h"
#include "platform/devices/SerialLine.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/HourglassGuard.h"

#include <QLineEdit>

const QStringList& cardReaderPorts()
{
    // The position is the port index kept in the settings: 0 is COM1 and 3 is USB. Reordering
    // would send saved settings to another device.
    static const QStringList ports = {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                      QStringLiteral("USB")};
    return ports;
}

QString cardReaderDevice(int port)
{
    if (port < 0 || port >= cardReaderPorts().size()) {
        return {};
    }
    const QString name = cardReaderPorts().at(port);
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
    return ini.readString(QStringLiteral("IC"), name, zd::defaultSerialDevice(name));
}

QString readMemberCardNumber()
{
    const IcSettings ic = readIcSection();
    // Type 1 is read as Mifare1 and 0 as Sle4442; other values stop before a device is looked up.
    if (!ic.enabled || (ic.cardType != 0 && ic.cardType != 1)) {
        return {};
    }
    const QString device = cardReaderDevice(ic.port);
    if (device.isEmpty()) {
        return {};
    }
    // Created after the settings checks, so the hourglass appears only when a reader is really
    // tried, and goes on every return.
    zd::HourglassGuard hourglass;
    const auto reader = zd::CardReader::openSerial(device, nullptr);
    if (!reader) {
        return {};
    }
    return reader->readCard(ic.cardType == 1 ? zd::CardReader::CardKind::Mifare1
                                             : zd::CardReader::CardKind::Sle4442,
                            ic.password.trimmed());
}

bool Read_IC(QWidget* handle, QLineEdit* edit)
{
    Q_UNUSED(handle);
    const QString number = readMemberCardNumber();
    if (number.isEmpty() || !edit) {
        return false;
    }
    edit->setText(number);
    // With everything selected, the next typed character replaces the number.
    edit->selectAll();
    return true;
}
