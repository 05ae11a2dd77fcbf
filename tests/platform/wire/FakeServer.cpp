/*
 * Runs the scripted server side of a wire test: the constructor opens a listening socket and
 * starts a thread that accepts one client, hands it to the script as a Peer and closes it when the
 * script returns.
 */
#include "FakeServer.h"

#include "platform/wire/Frame.h"
#include "tests/fixtures/SocketIo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Limit for a single wait, in milliseconds.
constexpr int kWaitMs = 5000;

int listenOnLoopback(quint16* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is 0, so the system picks a free one and getsockname reads it back.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

} // namespace

FakeServer::FakeServer(std::function<void(Peer&)> script)
{
    // Must come before the thread starts, which reads listenFd_.
    listenFd_ = listenOnLoopback(&port_);
    thread_ = std::thread([this, script = std::move(script)] {
        if (listenFd_ < 0 || !zd::test::waitReadable(listenFd_, kWaitMs)) {
            return;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        Peer peer(fd);
        script(peer);
        ::close(fd);
    });
}

FakeServer::~FakeServer()
{
    // The thread may still be waiting on the listening socket, so it is joined before that is
    // closed.
    thread_.join();
    ::close(listenFd_);
}

std::optional<QCborMap> FakeServer::Peer::read()
{
    return zd::test::readFramedMessage(fd_, kWaitMs);
}

void FakeServer::Peer::send(const QCborMap& message)
{
    sendRaw(*zd::encodeFrame(message));
}

void FakeServer::Peer::sendRaw(const QByteArray& bytes)
{
    ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

bool FakeServer::Peer::waitForClose()
{
    char buffer[4096];
    while (zd::test::waitReadable(fd_, kWaitMs)) {
        // Data still arriving is thrown away; 0 means the client closed, and an error counts as
        // closed too.
        if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) {
            return true;
        }
    }
    return false;
}
