#pragma once

#include <QByteArray>
#include <QCborMap>
#include <optional>

// A bare TCP client for sending what the real transport never would.
class RawClient
{
public:
    // Connects from `source` (an IPv4 address of this machine) when given.
    explicit RawClient(quint16 port, const char* source = nullptr);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void send(const QByteArray& bytes);
    void sendMessage(const QCborMap& message);
    // The next message within a few seconds, or nothing.
    std::optional<QCborMap> readMessage();
    // The next size bytes as they come, or nothing when they do not come within a few seconds.
    std::optional<QByteArray> readBytes(qsizetype size);
    // The next size bytes (1 to 8) read as a big-endian number; 0 when they do not come.
    quint64 readNumber(qsizetype size);
    // Whether bytes (or the end) can be read within waitMs.
    bool readable(int waitMs = 0);
    // True when the server closes the connection within a few seconds (any unread answer skipped).
    bool closedByServer();

private:
    int fd_ = -1;
};
