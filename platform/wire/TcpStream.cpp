/*
 * Opens a TCP connection and moves bytes over it on a non-blocking socket. Reads and writes try
 * the system call first and wait in poll() only when the socket would block, so the deadline is
 * looked at only then. The waits share one helper that works out the remaining time anew on each
 * round. Failures become a WireError carrying the system's text, and the object owns its
 * descriptor until it is destroyed.
 */
#include "platform/wire/TcpStream.h"

#include "platform/wire/WireError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zd {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Milliseconds left, or -1 when the deadline has passed.
int millisecondsLeft(Deadline deadline)
{
    // The cast drops fractions, so less than one millisecond left counts as passed.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) {
        return -1;
    }
    // Capped at 1 << 30 ms, about 12 days, to fit poll()'s int. A later deadline still holds,
    // because pollOne() loops and asks again.
    return int(std::min<long long>(left, 1 << 30));
}

// 1 ready, 0 timed out, -1 failed (errno).
int pollOne(int fd, short events, Deadline deadline)
{
    // The time left is recomputed each round, so a signal that interrupts poll() does not lengthen
    // the wait. An expired deadline returns before poll() sees the -1, which it would take as no
    // limit.
    for (;;) {
        const int left = millisecondsLeft(deadline);
        if (left < 0) {
            return 0;
        }
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, left);
        // An error or hang-up on the socket counts as ready too; the caller's next socket call
        // reports it.
        if (n > 0) {
            return 1;
        }
        if (n < 0 && errno != EINTR) {
            return -1;
        }
    }
}

// A connected socket or -1; *error says why.
int connectOne(const addrinfo* a, Deadline deadline, QString* error, bool* timedOut)
{
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
        *error = systemError(errno);
        return -1;
    }
    // A non-blocking connect normally ends in EINPROGRESS, which means under way rather than
    // failed.
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            *error = systemError(errno);
            ::close(fd);
            return -1;
        }
        const int ready = pollOne(fd, POLLOUT, deadline);
        int code = 0;
        socklen_t len = sizeof code;
        if (ready == 0) {
            *timedOut = true;
            ::close(fd);
            return -1;
        }
        // Writable only says that the attempt is over. SO_ERROR tells how it ended, with 0 for
        // connected. The text is taken before close(), which could change errno.
        if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &len) != 0 || code != 0) {
            *error = systemError(ready < 0 ? errno : code);
            ::close(fd);
            return -1;
        }
    }
    // Turns off Nagle's algorithm, so a small message does not wait for earlier data to be
    // acknowledged. The result is not checked, as the connection works without it.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

std::unique_ptr<TcpStream> TcpStream::connect(const QString& host, quint16 port, Deadline deadline)
{
    const QString where = host + u':' + QString::number(port);
    if (host.isEmpty()) {
        throw WireError(QStringLiteral("no server address"));
    }
    addrinfo hints{};
    // Allows IPv4 and IPv6 addresses alike; AI_NUMERICSERV below spares a lookup of service names,
    // the port being a number already.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (rc != 0) {
        throw WireError(
            QStringLiteral("cannot find %1: %2").arg(host, QString::fromLocal8Bit(::gai_strerror(rc))));
    }
    QString error = QStringLiteral("no address");
    bool timedOut = false;
    int fd = -1;
    // The addresses share one deadline, so a timeout on one ends the loop: no time is left for the
    // rest. Otherwise `error` keeps the reason of the last address tried.
    for (const addrinfo* a = found; a && fd < 0 && !timedOut; a = a->ai_next) {
        fd = connectOne(a, deadline, &error, &timedOut);
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        throw WireError(timedOut ? QStringLiteral("connecting to %1 timed out").arg(where)
                                 : QStringLiteral("cannot connect to %1: %2").arg(where, error));
    }
    return std::unique_ptr<TcpStream>(new TcpStream(fd));
}

TcpStream::~TcpStream()
{
    ::close(fd_);
}

void TcpStream::wait(short events, Deadline deadline, const char* what)
{
    const int ready = pollOne(fd_, events, deadline);
    if (ready == 0) {
        throw WireError(QStringLiteral("%1 timed out").arg(QString::fromLatin1(what)));
    }
    if (ready < 0) {
        throw WireError(QStringLiteral("%1 failed: %2").arg(QString::fromLatin1(what), systemError(errno)));
    }
}

// send() may take only part of the data: if 4 of 10 bytes go out, the loop continues with the
// other 6. When this throws, some of the data may already have been sent.
void TcpStream::writeAll(const char* data, qsizetype size, Deadline deadline)
{
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE
        // and by default end the process; with it the call fails with EPIPE.
        const ssize_t n = ::send(fd_, data, size_t(size), MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait(POLLOUT, deadline, "sending");
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        throw WireError(QStringLiteral("sending failed: %1").arg(systemError(errno)));
    }
}

// Closes only the sending half; the descriptor stays open until the destructor.
void TcpStream::shutdownWrite()
{
    if (::shutdown(fd_, SHUT_WR) != 0) {
        throw WireError(QStringLiteral("closing the connection failed: %1").arg(systemError(errno)));
    }
}

// Returns as soon as anything has arrived, possibly less than `size`. With a non-zero `size`, 0
// means that the peer has ended the stream.
qsizetype TcpStream::readSome(char* data, qsizetype size, Deadline deadline)
{
    for (;;) {
        const ssize_t n = ::recv(fd_, data, size_t(size), 0);
        if (n >= 0) {
            return n;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait(POLLIN, deadline, "receiving");
            continue;
        }
        if (errno != EINTR) {
            throw WireError(QStringLiteral("receiving failed: %1").arg(systemError(errno)));
        }
    }
}

} // namespace zd
