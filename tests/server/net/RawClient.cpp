/*
 * Talks to the server over a plain IPv4 socket, so that tests can send broken, partial or batched
 * frames. The constructor connects to the loopback address, and the other methods share its one
 * descriptor, which is -1 after a failed connect and is closed by the destructor.
 */
#include "RawClient.h"

#include "platform/wire/Frame.h"
#include "tests/fixtures/SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// closedByServer() waits this long again after each chunk it skips, so a server time limit under
// test has to be shorter.
constexpr int kWaitMs = 5000;

} // namespace

RawClient::RawClient(quint16 port, const char* source)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding must come before connect. The port stays 0, so the system picks a free one.
    if (source) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawClient::~RawClient()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void RawClient::send(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error; otherwise SIGPIPE
        // would end the test program.
        const ssize_t n = ::send(fd_, p, size_t(left), MSG_NOSIGNAL);
        if (n <= 0) {
            return; // the server may already have closed; closedByServer() tells
        }
        p += n;
        left -= n;
    }
}

std::optional<QByteArray> RawClient::readBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    if (!zd::test::readExactly(fd_, bytes.data(), size, kWaitMs))
        return std::nullopt;
    return bytes;
}

quint64 RawClient::readNumber(qsizetype size)
{
    const std::optional<QByteArray> bytes = readBytes(size);
    if (!bytes)
        return 0;
    quint64 n = 0;
    // Bytes 00 00 01 00 give 256. The cast keeps a byte of 0x80 or more from being sign-extended
    // over the higher bits.
    for (const char c : *bytes)
        n = (n << 8) | quint8(c);
    return n;
}

void RawClient::sendMessage(const QCborMap& message)
{
    send(*zd::encodeFrame(message));
}

std::optional<QCborMap> RawClient::readMessage()
{
    return zd::test::readFramedMessage(fd_, kWaitMs);
}

bool RawClient::readable(int waitMs)
{
    return zd::test::waitReadable(fd_, waitMs);
}

bool RawClient::closedByServer()
{
    char buffer[4096];
    while (zd::test::waitReadable(fd_, kWaitMs)) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // A server that closes with input still unread resets the connection, so a reset counts as
        // closed too.
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            return true;
        }
        if (n < 0) {
            return false;
        }
    }
    return false;
}
