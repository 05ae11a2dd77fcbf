/*
 * Sends a card reader one request and waits in a local event loop for its answer. readCard drops
 * old input, writes the request, then lets takeAnswer search the incoming lines until one settles
 * the matter, the port fails or the timer runs out. The answer has three states: no value while
 * waiting, an empty string for a failure, and otherwise the card number.
 */
#include "platform/devices/CardReader.h"

#include "platform/devices/SerialLine.h"

#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>
#include <optional>

namespace zd {

namespace {

class SerialCardReader final : public CardReader
{
public:
    bool open(const QString& device, QString* error) { return openSerialLine(m_port, device, kBaud, error); }

    QString readCard(CardKind kind, const QString& password, int timeoutMs) override
    {
        const QByteArray key = password.toLatin1();
        // toLatin1 replaces characters it cannot hold, so converting back and comparing catches a
        // password that would be sent altered.
        if (!isProtocolWord(key) || QString::fromLatin1(key) != password) {
            return {};
        }
        // Empties the port's buffers and m_pending, so that a late answer, or half of one, from an
        // earlier request is not taken for this one.
        m_port.clear(QSerialPort::Input);
        m_port.readAll();
        m_pending.clear();
        const QByteArray request = CardReaderLine::read(kind, key);
        if (m_port.write(request) != request.size()) {
            return {};
        }

        std::optional<QString> answer;
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&m_port, &QSerialPort::errorOccurred, &loop, [&](QSerialPort::SerialPortError e) {
            if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) {
                // An empty answer, unlike none, ends the wait as a failed read.
                answer = QString();
                loop.quit();
            }
        });
        QObject::connect(&m_port, &QIODevice::readyRead, &loop, [&] {
            answer = takeAnswer();
            if (answer) {
                loop.quit();
            }
        });
        // Bytes may have come before the connections stood.
        answer = takeAnswer();
        // The loop is entered only without an answer, because a quit() before exec() would have no
        // effect and the call would sit out the whole timeout.
        if (!answer) {
            limit.start(timeoutMs);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        // The handlers refer to locals of this call, while the port lives on; they must not run
        // after it returns.
        QObject::disconnect(&m_port, nullptr, &loop, nullptr);
        // After a timeout there is still no value, which the caller sees as an empty string.
        return answer.value_or(QString());
    }

private:
    // The answer among the lines received so far: the number, empty for a refusal, none yet.
    std::optional<QString> takeAnswer()
    {
        m_pending += m_port.readAll();
        for (const QByteArray& line : takeLines(m_pending)) {
            // "CARD 10023" gives "10023". A CARD line whose number fails the check is skipped and
            // the wait goes on.
            if (line.startsWith("CARD ") && isProtocolWord(line.mid(5).trimmed())) {
                return QString::fromLatin1(line.mid(5).trimmed());
            }
            if (line == "NOCARD" || line == "ERR" || line.startsWith("ERR ")) {
                return QString();
            }
        }
        return std::nullopt;
    }

    QSerialPort m_port;
    QByteArray m_pending;
};

} // namespace

std::unique_ptr<CardReader> CardReader::openSerial(const QString& device, QString* error)
{
    auto reader = std::make_unique<SerialCardReader>();
    if (!reader->open(device, error)) {
        return nullptr;
    }
    return reader;
}

namespace CardReaderLine {

QByteArray read(CardReader::CardKind kind, const QByteArray& password)
{
    // The blank ending each prefix separates it from the password: "READ M1 " and "abc" make "READ
    // M1 abc".
    return QByteArray(kind == CardReader::CardKind::Mifare1 ? "READ M1 " : "READ 4442 ") + password + "\r\n";
}

QByteArray card(const QByteArray& number)
{
    return "CARD " + number + "\r\n";
}

QByteArray noCard()
{
    return "NOCARD\r\n";
}

QByteArray refused(const QByteArray& reason)
{
    return "ERR " + reason + "\r\n";
}

} // namespace CardReaderLine

} // namespace zd
