#pragma once

#include "platform/wire/Frame.h"
#include "platform/wire/Messages.h"
#include "server/net/CallContext.h"
#include "server/net/Channel.h"
#include "server/net/ServerConfig.h"
#include "server/net/WorkerPool.h"

#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace zd::server {

// The listener and its sessions. This object's thread accepts connections, goes through their
// TLS handshake and reads their opening; an opened session is handed to the workers, which wait
// for its socket themselves: the worker the kernel wakes for a frame reads it, runs the call and
// writes the answer, and arms the socket again, so a call costs one wake-up. A session's next
// frame is read only after the answer to the previous one has been sent whole, so its calls run in
// order and a client that does not read cannot make the server hold more than one answer for it;
// a worker whose answer did not fit the socket arms it for writing and goes on to other sessions.
// A frame that breaks the protocol closes that session only.
class Server : public QObject
{
    Q_OBJECT
public:
    Server(ServerConfig config, CallHandler handler, QObject* parent = nullptr);
    ~Server() override;

    // Run on every worker thread before it takes calls (opens the worker's database connection).
    void setWorkerInit(WorkerInit init) { workerInit_ = std::move(init); }
    // Calls that may run long (the client's SQL) take at most one place per worker at a time;
    // while they hold every worker, the pool's standby serves logins, echoes and dedicated methods.
    void setLimitedCalls(std::function<bool(const CallRequest&)> isLimited)
    {
        limitedCalls_ = std::move(isLimited);
    }

    // Starts the workers and listens on the configured address; false and *error when either fails.
    bool start(QString* error);
    quint16 port() const { return tcp_.serverPort(); }
    // The SHA-256 fingerprint of the certificate in use; empty for plain TCP.
    const QString& certificateFingerprint() const { return fingerprint_; }
    const ServerConfig& config() const { return config_; }

private:
    struct Link;
    struct LinkStream;
    struct Session;
    struct Outcome
    {
        ByteChain frame; // empty: nothing to send
        bool close = false;
        qsizetype sent = 0; // by the worker; -1 when the connection broke
        bool opening = false;
    };

    void acceptPending();
    void adopt(int descriptor);
    void pump(quint64 id);
    // Goes on with the TLS handshake; false while it waits for the socket or after it failed.
    bool shakeHands(quint64 id);
    void writeRest(quint64 id);
    void submit(Session& session, QByteArray body);
    void closeUnopened(quint64 id);
    void finish(quint64 id, Outcome outcome);
    void close(quint64 id);
    // Gives an opened session to the workers; this thread no longer watches it.
    void handOver(quint64 id);
    // A worker's turn with a served session whose socket is ready.
    void serve(WorkerContext& worker, const std::shared_ptr<Session>& session);
    // Sends the outcome's answer; false when the session is not to be read on now (it closed, or
    // waits for the socket to take the rest).
    bool deliver(Session& session, Outcome outcome);
    // Arms the served session's socket for the next frame, or for the rest of its answer; with
    // kick, for a turn at once (a next frame may have been read already).
    void rearm(Session& session, bool kick = false);
    // Bytes of the session's next frame have been read already: the socket will not tell of them.
    static bool readAhead(const Session& session);
    // Ends a served session; on the worker that has it.
    void drop(Session& session);
    // Decodes a frame: the opening's or an error's outcome, or the call to run in *call.
    Outcome process(SessionState& state, const std::shared_ptr<Link>& link, const QByteArray& body,
                    std::optional<CallRequest>* call);
    // Takes the connection id for the session, unless an open connection holds it. Any thread.
    bool claimConnectionId(quint64 session, const std::shared_ptr<Link>& link, const QString& connectionId);
    void releaseConnectionId(quint64 session);
    Outcome run(SessionState& state, WorkerContext& worker, const CallRequest& call, Link& link) const;
    Outcome guarded(const SessionState& state, const std::function<Outcome()>& step) const;
    // Writes what the socket takes of the outcome's answer at once; the event loop gets the session
    // back by itself when all went, else through finish().
    void answer(quint64 id, const std::shared_ptr<Link>& link, bool more, Outcome outcome);
    QByteArray frameOf(const QCborMap& message) const;

    ServerConfig config_;
    CallHandler handler_;
    WorkerInit workerInit_;
    std::function<bool(const CallRequest&)> limitedCalls_;
    QTcpServer tcp_;                  // binds and listens; the accepting is ours
    std::shared_ptr<TlsContext> tls_; // null: plain TCP
    QString fingerprint_;

    std::unique_ptr<QSocketNotifier> acceptor_;
    WorkerPool pool_;
    std::unique_ptr<Helpers> helpers_; // the pool's limited share, for the calls
    std::unordered_map<quint64, std::shared_ptr<Session>> sessions_; // until they are opened
    std::unordered_map<quint64, std::shared_ptr<Session>> served_;   // under connectionIdsMutex_
    struct Claim
    {
        quint64 session;
        std::weak_ptr<Link> link;
    };
    std::mutex connectionIdsMutex_;
    QHash<QString, Claim> connectionIds_;    // of the opened sessions
    QHash<QString, int> connectionsPerPeer_; // under connectionIdsMutex_: workers end sessions too
    QHash<quint64, QString> claimedIds_;     // the same by session
    quint64 nextId_ = 1;
};

} // namespace zd::server
