#pragma once

#include <QStringList>

// The receipt printers an operator may choose, in the order offered: the CUPS destinations, the
// printer device nodes present, then the network ("socket://host:port") and device printers that
// the settings already name ("Sys_Setup.ini" [Print58] AdvComboBox1, "SysSetup.ini" [MvPay]
// Print_Name), so that a printer set up by hand stays choosable. Each entry is the name to store:
// zd::RawPrinter::open takes it as it is. No name comes twice.
QStringList receiptPrinterNames();
