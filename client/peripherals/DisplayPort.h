#pragma once

#include "platform/data/Currency.h"

#include <QString>
#include <memory>

namespace zd {
class CustomerDisplay;
}

// The customer display as the print settings try it: one port at a time, opened at 2400 baud and
// emptied, closed again when another port is chosen or the owner goes.
class DisplayPort
{
public:
    static constexpr int kBaud = 2400;

    DisplayPort();
    ~DisplayPort();

    // Closes the port open before, then opens COMn (1 to 10) and empties the display; 0 only
    // closes. False with errorString() when the port could not be opened or written.
    bool open(int port);
    void close();
    bool isOpen() const { return bool(m_display); }
    int port() const { return m_port; }
    // The amount as the total (mode 2).
    bool showTotal(zd::Currency amount);
    const QString& errorString() const { return m_error; }

private:
    std::unique_ptr<zd::CustomerDisplay> m_display;
    int m_port = 0;
    QString m_error;
};
