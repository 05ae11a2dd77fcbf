/*
 * Builds the list of receipt printers from those the machine reports, followed by names stored in
 * two ini files that pass isConfiguredPrinter.
 */
#include "client/core/PrinterList.h"

#include "platform/devices/RawPrinter.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"

#include <QFileInfo>

namespace {

QString storedName(const char* file, const QString& section, const QString& key)
{
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(file)));
    return ini.readString(section, key).trimmed();
}

// A name that reaches its printer without CUPS; a device only while it is there.
bool isConfiguredPrinter(const QString& name)
{
    if (name.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive))
        return name.size() > int(sizeof("socket://") - 1);
    return name.startsWith(u'/') && QFileInfo::exists(name);
}

} // namespace

QStringList receiptPrinterNames()
{
    QStringList names = zd::RawPrinter::names();
    const QString stored[] = {
        storedName(zd::SettingsDir::kSysSetup2, QStringLiteral("Print58"), QStringLiteral("AdvComboBox1")),
        storedName(zd::SettingsDir::kSysSetup, QStringLiteral("MvPay"), QStringLiteral("Print_Name")),
    };
    for (const QString& name : stored) {
        if (isConfiguredPrinter(name))
            names << name;
    }
    // The first occurrence is kept, so a stored name the machine also reports stays at its machine
    // position.
    names.removeDuplicates();
    return names;
}
