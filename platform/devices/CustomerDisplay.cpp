/*
 * Drives a customer display over a serial port and keeps one such display for the whole process.
 * openSerial gives a caller its own display, while CounterDisplay holds a single shared one in
 * function-local statics, together with its device name. Its clear and showNumber build command
 * bytes with DisplayBytes and pass them to send, which waits until the port has taken them.
 */
#include "platform/devices/CustomerDisplay.h"

#include "platform/devices/SerialLine.h"

#include <QCoreApplication>
#include <QSerialPort>

namespace zd {

namespace {

class SerialDisplay final : public CustomerDisplay
{
public:
    explicit SerialDisplay(const QString& device) : m_device(device) {}

    bool open(int baud, QString* error) { return openSerialLine(m_port, m_device, baud, error); }

    bool send(const QByteArray& bytes) override
    {
        // write only queues the bytes in the port's buffer; the loop below pushes them out. The
        // time limit applies to each wait, not to the whole message.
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
    // Mode 2 with "12.50" gives ESC s2, ESC QA, 12.50, CR.
    return QByteArray("\x1Bs") + QByteArray::number(mode) + QByteArray("\x1BQA") + text.toLatin1() +
           QByteArray("\x0D");
}

} // namespace DisplayBytes

namespace CounterDisplay {

namespace {

std::unique_ptr<CustomerDisplay>& line()
{
    static std::unique_ptr<CustomerDisplay> open;
    return open;
}

QString& openDevice()
{
    static QString device;
    return device;
}

// The port goes before the application object it belongs to.
void closeAtExit()
{
    close();
}

} // namespace

bool open(const QString& device, int baud, QString* error)
{
    // One port may be held once: the line in use is let go before it or another is opened.
    close();
    line() = CustomerDisplay::openSerial(device, baud, error);
    if (!line()) {
        return false;
    }
    // The exit routine is registered once, however often the display is reopened.
    static bool atExit = false;
    if (!atExit) {
        qAddPostRoutine(closeAtExit);
        atExit = true;
    }
    // Stored before the clear is sent: if that fails the line is still open, and device() must
    // name it.
    openDevice() = device;
    if (!line()->send(DisplayBytes::clear())) {
        if (error) {
            *error = line()->errorString();
        }
        return false;
    }
    return true;
}

bool clear()
{
    return line() && line()->send(DisplayBytes::clear());
}

bool showNumber(int mode, const QString& text)
{
    return line() && line()->send(DisplayBytes::number(mode, text));
}

void close()
{
    line().reset();
    openDevice().clear();
}

bool isOpen()
{
    return bool(line());
}

QString device()
{
    // A copy, so device() can be passed back to open(), whose close() empties the stored name
    // before the argument is used.
    return openDevice();
}

} // namespace CounterDisplay

} // namespace zd
