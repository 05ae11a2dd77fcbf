#pragma once

#include "platform/wire/ByteStream.h"

#include <QString>
#include <memory>

namespace zd {

// A TCP connection on a POSIX socket; every wait is a poll() bounded by the caller's deadline,
// so it serves whichever thread calls it.
class TcpStream : public ByteStream
{
public:
    // Tries each address of host in turn until one connects or the deadline passes;
    // raises WireError. Name resolution itself is not bounded by the deadline.
    static std::unique_ptr<TcpStream> connect(const QString& host, quint16 port, Deadline deadline);
    ~TcpStream() override;

    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    void writeAll(const char* data, qsizetype size, Deadline deadline) override;
    qsizetype readSome(char* data, qsizetype size, Deadline deadline) override;
    // Sends the end of the stream after what was written; reading goes on. Raises WireError.
    void shutdownWrite();
    // For a layer over the socket (TLS): the descriptor stays this object's.
    int descriptor() const { return fd_; }
    // Waits for poll() events until the deadline; raises WireError naming `what`.
    void wait(short events, Deadline deadline, const char* what);

private:
    explicit TcpStream(int fd) : fd_(fd) {}

    int fd_;
};

} // namespace zd
