#pragma once

#include <QByteArray>
#include <QCborMap>
#include <functional>
#include <optional>
#include <thread>

// A one-connection TCP server on 127.0.0.1 that plays a script against the client under test.
// Every wait is bounded, so a failing test cannot hang it.
class FakeServer
{
public:
    class Peer
    {
    public:
        explicit Peer(int fd) : fd_(fd) {}
        // The next message, or nothing when the client closed or sent nothing in time.
        std::optional<QCborMap> read();
        void send(const QCborMap& message);
        void sendRaw(const QByteArray& bytes);
        // Waits until the client closes its end.
        bool waitForClose();

    private:
        int fd_;
    };

    explicit FakeServer(std::function<void(Peer&)> script);
    ~FakeServer();
    quint16 port() const { return port_; }

private:
    int listenFd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};
