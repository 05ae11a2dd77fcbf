#pragma once

#include "platform/wire/Frame.h"
#include "server/net/CallContext.h"
#include "server/net/ServerConfig.h"
#include "server/net/WorkerPool.h"

#include <QObject>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <unordered_map>

namespace zd::server {

// Accepts connections and hands their sockets on, without making a QTcpSocket of them.
class Listener : public QTcpServer
{
public:
    explicit Listener(std::function<void(int)> adopt) : m_adopt(std::move(adopt)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_adopt(int(descriptor)); }

private:
    std::function<void(int)> m_adopt;
};

// The listener and its sessions. Sockets are watched by the thread of this object's event loop;
// each frame of a session becomes one job for the workers, and the worker writes the answer
// itself as soon as it is ready. A session's next frame is read only after the answer to the
// previous one has been sent whole, so its calls run in order and a client that does not read
// cannot make the server hold more than one answer for it. A frame that breaks the protocol
// closes that session only.
class Server : public QObject
{
    Q_OBJECT
public:
    Server(ServerConfig config, CallHandler handler, QObject* parent = nullptr);
    ~Server() override;

    // Run on every worker thread before it takes calls (opens the worker's database connection).
    void setWorkerInit(WorkerInit init) { workerInit_ = std::move(init); }

    // Starts the workers and listens on every address; false and *error when either fails.
    bool start(QString* error);
    quint16 port() const { return tcp_.serverPort(); }
    const ServerConfig& config() const { return config_; }

private:
    struct Link;
    struct Session;
    struct Outcome
    {
        QByteArray frame; // empty: nothing to send
        bool close = false;
        qsizetype sent = 0; // by the worker; -1 when the connection broke
    };

    void adopt(int descriptor);
    void pump(quint64 id);
    void writeRest(quint64 id);
    void submit(Session& session, QByteArray body);
    void closeUnopened(quint64 id);
    void finish(quint64 id, Outcome outcome);
    void close(quint64 id);
    Outcome process(SessionState& state, WorkerContext& worker, const QByteArray& body) const;
    QByteArray frameOf(const QCborMap& message) const;

    ServerConfig config_;
    CallHandler handler_;
    WorkerInit workerInit_;
    Listener tcp_;
    WorkerPool pool_;
    std::unordered_map<quint64, std::unique_ptr<Session>> sessions_;
    quint64 nextId_ = 1;
};

} // namespace zd::server
