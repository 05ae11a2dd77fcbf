/*
 * Lists the machine's printers and appends the one configured in the ini file if it is missing.
 */
#include "client/core/ReceiptPrinters.h"

#include "platform/devices/RawPrinter.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"

QStringList receiptPrinterNames()
{
    QStringList names = zd::RawPrinter::names();
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
    const QString configured =
        ini.readString(QStringLiteral("Print58"), QStringLiteral("AdvComboBox1")).trimmed();
    // Only a socket address or a path is added; a configured queue name the machine does not
    // report is left out.
    if ((configured.startsWith(QLatin1String("socket://")) || configured.startsWith(u'/')) &&
        !names.contains(configured))
        names << configured;
    return names;
}
