/*
 * Opens serial ports with fixed framing, maps configured port names to device paths and splits
 * received bytes into lines. The functions keep no state of their own: the caller owns the port
 * and the pending buffer, which takeLines() shortens in place.
 */
#include "platform/devices/SerialLine.h"

#include <QSerialPort>
#include <algorithm>

namespace zd {

bool openSerialLine(QSerialPort& port, const QString& device, int baud, QString* error)
{
    port.setPortName(device);
    if (port.open(QIODevice::ReadWrite) && port.setBaudRate(baud) && port.setDataBits(QSerialPort::Data8) &&
        port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
        port.setFlowControl(QSerialPort::NoFlowControl)) {
        return true;
    }
    // The text is read before close(), which resets the port's error string.
    if (error) {
        *error = device + QStringLiteral(": ") + port.errorString();
    }
    port.close();
    return false;
}

QString defaultSerialDevice(const QString& portName)
{
    if (portName.compare(QLatin1String("USB"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("/dev/ttyUSB0");
    }
    if (portName.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int n = portName.mid(3).toInt(&ok);
        // COM1 gives n = 1 and so /dev/ttyS0; COM0 and COMx fall through to the empty result.
        if (ok && n >= 1) {
            return QStringLiteral("/dev/ttyS") + QString::number(n - 1);
        }
    }
    return {};
}

bool isProtocolWord(const QByteArray& text)
{
    // Bytes from 0x80 up fail one of the two bounds whether char is signed or not.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

QList<QByteArray> takeLines(QByteArray& pending)
{
    QList<QByteArray> lines;
    // From "A\r\nB" this takes "A" and leaves "B" pending; a blank line gives an empty entry.
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        lines << pending.left(end).trimmed();
        pending.remove(0, end + 1);
    }
    if (pending.size() > kLongestLine) {
        pending.clear();
    }
    return lines;
}

} // namespace zd
