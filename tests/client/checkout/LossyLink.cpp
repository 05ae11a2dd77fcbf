/*
 * Sits between a client and a server on the loopback address and cuts the bytes of both directions
 * into length-prefixed frames. One thread accepts clients and gives each a relay thread with its
 * own server connection. Relay threads and the test's thread share m_calls and m_lose under
 * m_mutex, and m_stop ends the loops. loseNextAnswerOf must come before the call it is meant to
 * hit.
 */
#include "LossyLink.h"

#include <QCborMap>
#include <QCborValue>
#include <QStringList>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zd::test {

namespace {

constexpr int kTickMs = 50;

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL makes
        // a closed peer an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The next whole frame (length and body) taken off the front of buffer, or empty.
QByteArray takeFrame(QByteArray& buffer)
{
    if (buffer.size() < 4)
        return {};
    // The length counts the body alone: 10 means a frame of 14 bytes, and with 13 buffered nothing
    // is taken yet.
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (buffer.size() < 4 + qsizetype(length))
        return {};
    QByteArray frame = buffer.left(4 + qsizetype(length));
    buffer.remove(0, frame.size());
    return frame;
}

} // namespace

LossyLink::LossyLink(quint16 serverPort) : m_serverPort(serverPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The port stays zero, so the system picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 8);
    socklen_t size = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LossyLink::~LossyLink()
{
    // The acceptor alone appends to m_relays, so it must have ended before the vector is walked.
    m_stop = true;
    m_acceptor.join();
    for (std::thread& t : m_relays)
        t.join();
    ::close(m_listen);
}

void LossyLink::loseNextAnswerOf(const QString& method)
{
    std::lock_guard lock(m_mutex);
    m_lose = method;
}

QList<LossyLink::Call> LossyLink::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

QStringList LossyLink::requestsOf(const QString& method) const
{
    QStringList out;
    for (const Call& c : calls())
        if (c.method == method)
            out << c.request;
    return out;
}

void LossyLink::acceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, kTickMs) <= 0)
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client >= 0)
            m_relays.emplace_back([this, client] { relay(client); });
    }
}

void LossyLink::relay(int client)
{
    const int server = connectTo(m_serverPort);
    QByteArray fromClient, fromServer;
    bool loseAnswer = false;
    char chunk[65536];
    while (!m_stop && server >= 0) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, kTickMs) <= 0)
            continue;
        // A hang-up or an error counts too: recv then returns zero or less and the relay ends.
        if (p[0].revents) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            fromClient.append(chunk, n);
            for (QByteArray frame = takeFrame(fromClient); !frame.isEmpty(); frame = takeFrame(fromClient)) {
                const QCborMap message = QCborValue::fromCbor(frame.mid(4)).toMap();
                if (message.value(QStringLiteral("op")).toString() == QStringLiteral("call")) {
                    const QString method =
                        message.value(QStringLiteral("method")).toString().section(QLatin1Char('.'), -1);
                    // The call is recorded before its frame goes on, so one the server has done is
                    // already in calls(). The lock ends with this block and is not held while
                    // sending.
                    std::lock_guard lock(m_mutex);
                    m_calls.append({method, message.value(QStringLiteral("request")).toString()});
                    if (!m_lose.isEmpty() && method == m_lose) {
                        loseAnswer = true;
                        m_lose.clear();
                    }
                }
                if (!writeAll(server, frame))
                    break;
            }
        }
        if (p[1].revents) {
            const ssize_t n = ::recv(server, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            fromServer.append(chunk, n);
            bool lost = false;
            for (QByteArray frame = takeFrame(fromServer); !frame.isEmpty(); frame = takeFrame(fromServer)) {
                // The answer has arrived, so the server's work is done. Leaving the loop closes
                // both sockets, and the client sees a broken connection instead.
                if (loseAnswer) {
                    lost = true;
                    break;
                }
                writeAll(client, frame);
            }
            if (lost)
                break;
        }
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}

} // namespace zd::test
