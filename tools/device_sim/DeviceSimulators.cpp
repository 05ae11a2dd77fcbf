/*
 * Plays the device end of a serial line, so a host program can talk to a caller-ID box or card
 * reader that is not there. Data takes two paths: a socket notifier calls readHost when the host
 * has written, which cuts the bytes into lines and answers them, while control turns a typed
 * command into a state change or an outgoing message. Both meet in the member fields, so a command
 * changes what later requests get. Requests are served only while a Qt event loop runs.
 */
#include "tools/device_sim/DeviceSimulators.h"

#include "platform/devices/CallerIdBox.h"
#include "platform/devices/CardReader.h"
#include "platform/devices/SerialLine.h"

#include <QSocketNotifier>
#include <QStringList>
#include <unistd.h>

namespace {

// A write may accept only part of the bytes, so this continues from where the last one stopped. On
// false, a leading part may already have been sent.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

// The complete lines read from the descriptor; the rest stays pending.
QList<QByteArray> readLines(int fd, QByteArray& pending)
{
    char buffer[512];
    // One read per activation is enough: the notifier fires again while bytes remain. On end of
    // file or error, pending gains nothing.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        pending.append(buffer, n);
    }
    return zd::takeLines(pending);
}

} // namespace

CallerIdSimulator::CallerIdSimulator(int masterFd, int lines, QObject* parent)
    : QObject(parent), m_fd(masterFd), m_lines(lines),
      m_notifier(new QSocketNotifier(masterFd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &CallerIdSimulator::readHost);
}

bool CallerIdSimulator::ring(int line, const QByteArray& number)
{
    return writeAll(m_fd, zd::CallerIdLine::call(line, number));
}

bool CallerIdSimulator::control(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    if (words.size() == 3 && words[0] == QLatin1String("ring")) {
        const int n = words[1].toInt(&ok);
        // The ok test comes first, so "ring x 123" sends nothing.
        return ok && ring(n, words[2].toLatin1());
    }
    if (words.size() == 2 && words[0] == QLatin1String("lines")) {
        m_lines = words[1].toInt(&ok);
        return ok && writeAll(m_fd, zd::CallerIdLine::lines(m_lines));
    }
    return false;
}

void CallerIdSimulator::readHost()
{
    for (const QByteArray& request : readLines(m_fd, m_pending)) {
        if (request.startsWith("INIT ")) {
            // Skips the five characters of "INIT "; a type that is not a number is recorded as 0.
            m_inits << request.mid(5).toInt();
            writeAll(m_fd, zd::CallerIdLine::lines(m_lines));
        }
    }
}

CardReaderSimulator::CardReaderSimulator(int masterFd, QObject* parent)
    : QObject(parent), m_fd(masterFd), m_notifier(new QSocketNotifier(masterFd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &CardReaderSimulator::readHost);
}

void CardReaderSimulator::present(const QByteArray& kind, const QByteArray& password,
                                  const QByteArray& number)
{
    m_kind = kind;
    m_password = password;
    m_number = number;
}

void CardReaderSimulator::remove()
{
    // An empty number alone means no card, so kind and password may stay behind.
    m_number.clear();
}

bool CardReaderSimulator::control(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() == 4 && words[0] == QLatin1String("card") &&
        (words[1] == QLatin1String("4442") || words[1] == QLatin1String("M1"))) {
        present(words[1].toLatin1(), words[2].toLatin1(), words[3].toLatin1());
        return true;
    }
    if (words == QStringList{QStringLiteral("remove")}) {
        remove();
        return true;
    }
    if (words.size() == 2 && words[0] == QLatin1String("silent") &&
        (words[1] == QLatin1String("on") || words[1] == QLatin1String("off"))) {
        setSilent(words[1] == QLatin1String("on"));
        return true;
    }
    return false;
}

void CardReaderSimulator::readHost()
{
    for (const QByteArray& request : readLines(m_fd, m_pending)) {
        if (!request.startsWith("READ ")) {
            continue;
        }
        // Counted before the silent check, so unanswered requests show in the count too.
        ++m_reads;
        if (!m_silent) {
            writeAll(m_fd, answer(request));
        }
    }
}

QByteArray CardReaderSimulator::answer(const QByteArray& request) const
{
    // "READ M1 abc" gives three words, kind at 1 and password at 2. Empty parts are kept, so a
    // doubled space makes four and is refused as a wrong card type.
    const QList<QByteArray> words = request.split(' ');
    if (m_number.isEmpty()) {
        return zd::CardReaderLine::noCard();
    }
    if (words.size() != 3 || words[1] != m_kind) {
        return zd::CardReaderLine::refused("wrong card type");
    }
    if (words[2] != m_password) {
        return zd::CardReaderLine::refused("password refused");
    }
    return zd::CardReaderLine::card(m_number);
}
