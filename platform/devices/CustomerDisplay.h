#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace zd {

// A pole display on a serial line: opened on a device at a baud rate, it takes bytes as given.
// Failures are false with errorString(); nothing is retried.
class CustomerDisplay
{
public:
    // Time allowed for a write to leave the port.
    static constexpr int kWriteTimeoutMs = 2000;

    virtual ~CustomerDisplay() = default;
    CustomerDisplay(const CustomerDisplay&) = delete;
    CustomerDisplay& operator=(const CustomerDisplay&) = delete;

    // The serial device at that path (8 data bits, no parity, one stop bit, no flow control), or
    // nullptr with *error when it cannot be opened at that rate.
    static std::unique_ptr<CustomerDisplay> openSerial(const QString& device, int baud, QString* error);

    // Every byte is handed to the line before this returns true.
    virtual bool send(const QByteArray& bytes) = 0;
    const QString& errorString() const { return m_error; }

protected:
    CustomerDisplay() = default;
    bool fail(const QString& text)
    {
        m_error = text;
        return false;
    }

private:
    QString m_error;
};

// The display's commands.
namespace DisplayBytes {
// Empties the display.
QByteArray clear();
// Shows a number in a mode (2: the total): ESC 's' and the mode's digits, ESC 'Q' 'A', the number
// as given, CR.
QByteArray number(int mode, const QString& text);
} // namespace DisplayBytes

// The counter's one customer display, shared by every window of the process (the bill shows its
// totals, the print settings send a test amount). Opening it again, on the same device or another,
// first lets go of the line in use, so no window finds the port still held by another. It stays
// open until close() or the end of the program. User-interface thread only.
namespace CounterDisplay {
// Opens the device at the rate and empties the display. False, with *error, when the device cannot
// be opened or the clear did not go out; the line stays open in the second case.
bool open(const QString& device, int baud, QString* error = nullptr);
// Empties the display; false when nothing is open or the bytes did not go out.
bool clear();
// DisplayBytes::number on the open display; false when nothing is open or the bytes did not go out.
bool showNumber(int mode, const QString& text);
void close();
bool isOpen();
// The device open now, empty when none.
QString device();
} // namespace CounterDisplay

} // namespace zd
