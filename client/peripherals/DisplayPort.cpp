/*
 * Holds at most one customer display open, clears it on opening, sends totals to it and keeps the
 * last failure's text.
 */
#include "client/peripherals/DisplayPort.h"

#include "client/core/COM_KX.h"
#include "platform/devices/CustomerDisplay.h"

DisplayPort::DisplayPort() = default;
DisplayPort::~DisplayPort() = default;

bool DisplayPort::open(int port)
{
    close();
    // close() has already run, so this succeeds with nothing open.
    if (port <= 0)
        return true;
    m_display = zd::CustomerDisplay::openSerial(comDevice(port), kBaud, &m_error);
    if (!m_display)
        return false;
    // Set before the clear: if that fails, the display stays held until the next close() or
    // open().
    m_port = port;
    if (!m_display->send(zd::DisplayBytes::clear())) {
        m_error = m_display->errorString();
        return false;
    }
    return true;
}

void DisplayPort::close()
{
    m_display.reset();
    m_port = 0;
    m_error.clear();
}

bool DisplayPort::showTotal(zd::Currency amount)
{
    if (!m_display) {
        // An earlier reason, such as a failed opening, takes precedence.
        if (m_error.isEmpty())
            m_error = QStringLiteral("no display port open");
        return false;
    }
    if (!m_display->send(zd::DisplayBytes::number(2, amount.toString()))) {
        m_error = m_display->errorString();
        return false;
    }
    return true;
}
