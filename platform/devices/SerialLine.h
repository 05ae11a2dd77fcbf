#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QSerialPort;

namespace zd {

// Opens the port on that device at that rate, 8 data bits, no parity, one stop bit, no flow
// control. False with *error naming the device when it cannot be opened or set so.
bool openSerialLine(QSerialPort& port, const QString& device, int baud, QString* error);

// The device a numbered port of the settings stands for when no key names one: "COM1" to
// "COMn" are /dev/ttyS0 onwards, "USB" is /dev/ttyUSB0; empty for any other name.
QString defaultSerialDevice(const QString& portName);

// One word of the devices' line protocols: printable ASCII without blanks, not empty.
bool isProtocolWord(const QByteArray& text);

// The complete lines of the input (up to each LF, trimmed), taken out of it. Input that grows past
// kLongestLine without a line end is noise and dropped.
inline constexpr qsizetype kLongestLine = 256;
QList<QByteArray> takeLines(QByteArray& pending);

} // namespace zd
