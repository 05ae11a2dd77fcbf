#pragma once

#include <QStringList>

// The receipt printers an operator may choose: the printers of this machine (CUPS queues, then
// printer device nodes), then the configured receipt printer when it is a network printer or a
// device that the machine's list does not show.
QStringList receiptPrinterNames();
