#include "platform/devices/CustomerDisplay.h"

#include <QSerialPort>

namespace zd {

namespace {

class SerialDisplay final : public CustomerDisplay
{
public:
    explicit SerialDisplay(const QString& device) : m_device(device) { m_port.setPortName(device); }

    bool open(int baud, QString* error)
    {
        if (!m_port.open(QIODevice::WriteOnly) || !m_port.setBaudRate(baud) ||
            !m_port.setDataBits(QSerialPort::Data8) || !m_port.setParity(QSerialPort::NoParity) ||
            !m_port.setStopBits(QSerialPort::OneStop) || !m_port.setFlowControl(QSerialPort::NoFlowControl)) {
            if (error)
                *error = m_device + QStringLiteral(": ") + m_port.errorString();
            return false;
        }
        return true;
    }

    bool send(const QByteArray& bytes) override
    {
        if (m_port.write(bytes) != bytes.size())
            return fail(m_port.errorString());
        while (m_port.bytesToWrite() > 0)
            if (!m_port.waitForBytesWritten(kWriteTimeoutMs))
                return fail(m_port.errorString());
        return true;
    }

private:
    QString m_device;
    QSerialPort m_port;
};

} // namespace

std::unique_ptr<CustomerDisplay> CustomerDisplay::openSerial(const QString& device, int baud, QString* error)
{
    auto display = std::make_unique<SerialDisplay>(device);
    if (!display->open(baud, error))
        return nullptr;
    return display;
}

namespace DisplayBytes {

QByteArray clear()
{
    return QByteArray("\x0C");
}

QByteArray number(int mode, const QString& text)
{
    return QByteArray("\x1Bs") + QByteArray::number(mode) + QByteArray("\x1BQA") + text.toLatin1() +
           QByteArray("\x0D");
}

} // namespace DisplayBytes

} // namespace zd
