/*
 * Reads a caller-ID box over a serial port by polling: input is taken in only when lineCount or
 * receiveCid is called. Both run takeInput, which gathers bytes in m_pending and passes complete
 * lines to parse; that sets the line count or queues a number, which receiveCid later removes. A
 * port error sets m_failed, which stays set for the object's life.
 */
#include "platform/devices/CallerIdBox.h"

#include "platform/devices/SerialLine.h"

#include <QHash>
#include <QList>
#include <QSerialPort>

namespace zd {

namespace {

class SerialCallerIdBox final : public CallerIdBox
{
public:
    bool open(const QString& device, QString* error) { return openSerialLine(m_port, device, kBaud, error); }

    bool init(int type) override
    {
        const QByteArray bytes = CallerIdLine::init(type);
        // True means the port accepted all the bytes for sending, not that the box has answered.
        return !m_failed && m_port.write(bytes) == bytes.size();
    }

    int lineCount() override
    {
        takeInput();
        return m_lines;
    }

    int receiveCid(int line, QString* number) override
    {
        takeInput();
        // Checked before the queue, so calls still waiting are no longer handed out once the line
        // has failed.
        if (m_failed) {
            return -1;
        }
        QList<QString>& waiting = m_calls[line];
        if (waiting.isEmpty()) {
            return 0;
        }
        *number = waiting.takeFirst();
        return 1;
    }

private:
    // Whatever the line holds now, without waiting; complete lines are parsed.
    void takeInput()
    {
        if (m_failed) {
            return;
        }
        m_port.waitForReadyRead(0);
        m_pending += m_port.readAll();
        const QSerialPort::SerialPortError error = m_port.error();
        // A wait of 0 ms normally ends in TimeoutError when nothing has arrived, so that one does
        // not count as a failure.
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
            m_failed = true;
            return;
        }
        m_port.clearError();
        for (const QByteArray& line : takeLines(m_pending)) {
            parse(line);
        }
    }

    void parse(const QByteArray& line)
    {
        // Exactly one blank must separate the words: a doubled blank yields an empty extra word,
        // and the line is ignored.
        const QList<QByteArray> words = line.split(' ');
        bool ok = false;
        if (words.size() == 2 && words[0] == "LINES") {
            const int n = words[1].toInt(&ok);
            if (ok && n >= 0) {
                m_lines = n;
            }
        } else if (words.size() == 3 && words[0] == "CID") {
            const int n = words[1].toInt(&ok);
            const QString number = QString::fromLatin1(words[2]).left(kNumberLength);
            if (ok && n >= 0 && isProtocolWord(words[2])) {
                m_calls[n].append(number);
            }
        }
    }

    QSerialPort m_port;
    QByteArray m_pending;
    QHash<int, QList<QString>> m_calls;
    int m_lines = 1;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<CallerIdBox> CallerIdBox::openSerial(const QString& device, QString* error)
{
    auto box = std::make_unique<SerialCallerIdBox>();
    if (!box->open(device, error)) {
        return nullptr;
    }
    return box;
}

namespace CallerIdLine {

QByteArray init(int type)
{
    return "INIT " + QByteArray::number(type) + "\r\n";
}

QByteArray lines(int count)
{
    return "LINES " + QByteArray::number(count) + "\r\n";
}

QByteArray call(int line, const QByteArray& number)
{
    return "CID " + QByteArray::number(line) + ' ' + number + "\r\n";
}

} // namespace CallerIdLine

} // namespace zd
