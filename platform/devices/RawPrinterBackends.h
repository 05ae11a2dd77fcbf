#pragma once

#include "platform/devices/RawPrinter.h"

// The backends behind RawPrinter::open; each returns nullptr with *error when it cannot open.
namespace zd::rawprinter {

inline constexpr quint16 kDefaultSocketPort = 9100;

std::unique_ptr<RawPrinter> openCupsQueue(const QString& name, QString* error);
QStringList cupsQueueNames();

std::unique_ptr<RawPrinter> openSocket(const QString& name, QString* error);

std::unique_ptr<RawPrinter> openDeviceNode(const QString& name, QString* error);
QStringList deviceNodeNames();

} // namespace zd::rawprinter
