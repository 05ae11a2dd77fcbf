#include "server/net/Server.h"

#include "platform/wire/Frame.h"
#include "platform/wire/Messages.h"
#include "platform/wire/TlsStream.h"
#include "server/net/Log.h"
#include "server/net/Opening.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/epoll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace zd::server {

namespace {

// How much one read takes from the kernel; a frame's body may need many.
constexpr qsizetype kReadChunk = 64 * 1024;
// The largest frame before the opening has been accepted: an opening is a few short texts, and a
// peer without the connection password must not make the server hold megabytes.
constexpr qint64 kOpeningFrameLimit = 4096;

// The peer's address ("?" when unknown) and port.
std::pair<QString, quint16> peerOf(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {QStringLiteral("?"), 0};
    QHostAddress host(reinterpret_cast<const sockaddr*>(&address));
    bool v4 = false;
    const quint32 ipv4 = host.toIPv4Address(&v4);
    if (v4)
        host = QHostAddress(ipv4);
    const quint16 port = address.ss_family == AF_INET6
                             ? ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port)
                             : ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    return {host.toString(), port};
}

// How long a worker goes on with one session's calls before the session waits its turn again.
constexpr std::chrono::microseconds kSessionTurn{1000};

// How long accepting pauses when the process has no descriptor left for a new connection.
constexpr int kAcceptPauseMs = 500;

// Notifiers go through the event loop's deleteLater: one may be deleted from its own signal.
struct DeleteLater
{
    void operator()(QSocketNotifier* n) const
    {
        n->setEnabled(false);
        n->deleteLater();
    }
};
using Notifier = std::unique_ptr<QSocketNotifier, DeleteLater>;

} // namespace

// The socket of one session, shared by the event loop and the worker answering its call. The
// descriptor is closed when the last of them lets go, so a worker never writes to a number the
// system has meanwhile given to another connection.
struct Server::Link
{
    // Who has the session: the event loop (Idle), or a worker with its call (Busy); Parked is
    // Busy after the event loop has stopped watching for the next frame, which the worker must
    // then hand back. A worker that ends without trouble sets Idle itself, so the loop wakes only
    // for the client's next frame, not once more for every answer.
    enum Phase
    {
        Idle,
        Busy,
        Parked
    };
    int fd;
    std::atomic<int> phase{Idle};
    std::unique_ptr<Channel> channel; // over fd; used by whoever has the session

    explicit Link(int descriptor) : fd(descriptor) {}
    ~Link()
    {
        channel.reset();
        ::close(fd);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Sends what the socket takes of the bytes now without waiting and drops it from them; -1 once
    // the connection is broken.
    qsizetype send(ByteChain& bytes) const
    {
        return sendFromChain(
            bytes, [this](const char* data, qsizetype size) { return channel->sendSome(data, size); });
    }
};

// A call's answer sent while the call runs, on the worker that runs it: the session is the
// worker's meanwhile, and nothing else is sent on it. The worker waits for a slow reader only so
// long in all; what the socket has not taken then waits with the rest of the answer, which goes
// as any answer the socket did not take at once, and the worker is free again.
struct Server::LinkStream : AnswerStream
{
    explicit LinkStream(Link& link) : link_(link) {}

    bool send(ByteChain bytes) override
    {
        if (broken_)
            return false;
        began_ = true;
        for (const QByteArray& piece : bytes.pieces())
            pending_.append(piece);
        while (!pending_.isEmpty()) {
            if (link_.send(pending_) < 0) {
                broken_ = true;
                return false;
            }
            if (pending_.isEmpty() || waited_ >= kMostWait)
                break;
            const auto from = std::chrono::steady_clock::now();
            pollfd p{link_.fd, POLLOUT, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kMostWait - waited_);
            ::poll(&p, 1, int(std::max<qint64>(1, left.count())));
            waited_ += std::chrono::steady_clock::now() - from;
        }
        return true;
    }

    // Bytes of the answer have been handed on: what follows continues a frame in pieces.
    bool began() const { return began_; }
    // What the socket did not take yet; it goes before anything else of the answer.
    ByteChain takePending() { return std::exchange(pending_, ByteChain()); }

private:
    // How long the worker may wait for the socket in all, over one answer.
    static constexpr std::chrono::milliseconds kMostWait{1000};
    Link& link_;
    ByteChain pending_;
    std::chrono::steady_clock::duration waited_{};
    bool began_ = false;
    bool broken_ = false;
};

struct Server::Session : std::enable_shared_from_this<Server::Session>
{
    std::shared_ptr<Link> link;
    Notifier reader;
    Notifier writer;
    FrameDecoder decoder;
    bool closing = false;
    // Copied from the state while the loop has the session, so it reads it without racing a worker.
    bool opened = false;
    // The part of an answer the socket did not take at once; nothing is read meanwhile.
    ByteChain unsent;
    bool closeWhenSent = false;
    bool handshaking = false; // TLS until the handshake is done; the writer notifier may go on with it
    std::shared_ptr<SessionState> state;
    QString peerAddress; // counted in connectionsPerPeer_

    explicit Session(qint64 frameLimit) : decoder(frameLimit) {}
};

namespace {

class PoolHelpers : public Helpers
{
public:
    explicit PoolHelpers(WorkerPool& pool) : pool_(pool), most_(std::max(0, QThread::idealThreadCount() - 1))
    {
    }
    // No more than the other processors: a part beyond them would only take turns with the parts
    // already running, and the answer waits for its slowest range.
    int spare() const override { return std::min(pool_.spareLimited(), most_); }
    void run(std::function<void(WorkerContext&)> job) override { pool_.submitLimited(std::move(job)); }

private:
    WorkerPool& pool_;
    int most_;
};

} // namespace

Server::Server(ServerConfig config, CallHandler handler, QObject* parent)
    : QObject(parent), config_(std::move(config)), handler_(std::move(handler)),
      helpers_(std::make_unique<PoolHelpers>(pool_))
{
}

Server::~Server()
{
    // Workers first: after this no job can post to a session that is going away.
    pool_.stop();
    acceptor_.reset();
    tcp_.close();
    for (auto& [id, session] : sessions_)
        ::shutdown(session->link->fd, SHUT_RDWR);
    for (auto& [id, session] : served_)
        ::shutdown(session->link->fd, SHUT_RDWR);
    served_.clear();
}

bool Server::start(QString* error)
{
    if (!config_.plain) {
        if (config_.makeCertificate &&
            !ensureSelfSignedCertificate(config_.certificatePath, config_.keyPath, error))
            return false;
        tls_ = TlsContext::load(config_.certificatePath, config_.keyPath, error);
        if (!tls_)
            return false;
        fingerprint_ = zd::certificateFileFingerprint(config_.certificatePath);
    }
    pool_.setEventHandler([this](WorkerContext& worker, void* tag, std::uint32_t) {
        serve(worker, static_cast<Session*>(tag)->shared_from_this());
    });
    if (!pool_.start(config_.workers, config_.databasePath, workerInit_, error)) {
        return false;
    }
    if (!tcp_.listen(config_.listenAddress, config_.port)) {
        *error =
            QStringLiteral("cannot listen on %1 port %2: %3")
                .arg(config_.listenAddress.toString(), QString::number(config_.port), tcp_.errorString());
        pool_.stop();
        return false;
    }
    // The server accepts by itself: Qt's listener keeps the first accept error it meets, so after
    // a passing EAGAIN it takes running out of descriptors for a passing error too and spins.
    tcp_.pauseAccepting();
    acceptor_.reset(new QSocketNotifier(int(tcp_.socketDescriptor()), QSocketNotifier::Read));
    connect(acceptor_.get(), &QSocketNotifier::activated, this, [this] { acceptPending(); });
    return true;
}

void Server::acceptPending()
{
    for (;;) {
        const int fd = ::accept4(int(tcp_.socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            adopt(fd);
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        case EAGAIN:
#if EAGAIN != EWOULDBLOCK
        case EWOULDBLOCK:
#endif
            return;
        default: {
            // Out of descriptors or memory: the waiting connection would wake the loop at once
            // again. Try again a little later, when sessions may have ended.
            const int error = errno;
            logLine(QStringLiteral("accepting paused for %1 ms: %2")
                        .arg(QString::number(kAcceptPauseMs), QString::fromLocal8Bit(std::strerror(error))));
            acceptor_->setEnabled(false);
            QTimer::singleShot(kAcceptPauseMs, this, [this] { acceptor_->setEnabled(true); });
            return;
        }
        }
    }
}

void Server::adopt(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(descriptor);
        return;
    }
    // Answers are single writes that the client waits for: do not hold back their last segment.
    const int one = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A peer that vanished without closing (a cable pulled) is found within about two minutes, so
    // that it does not hold its connection id for ever.
    const int idle = 60;
    const int interval = 10;
    const int probes = 5;
    ::setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);

    const auto [address, port] = peerOf(descriptor);
    {
        std::lock_guard lock(connectionIdsMutex_);
        int& fromPeer = connectionsPerPeer_[address];
        if (fromPeer >= config_.connectionsPerPeer) {
            logLine(QStringLiteral("connection from %1 refused: it already has %2 connections")
                        .arg(address, QString::number(fromPeer)));
            ::close(descriptor);
            if (fromPeer == 0)
                connectionsPerPeer_.remove(address);
            return;
        }
        ++fromPeer;
    }

    auto link = std::make_shared<Link>(descriptor);
    link->channel = tls_ ? tlsChannel(*tls_, descriptor) : plainChannel(descriptor);
    if (!link->channel) {
        std::lock_guard lock(connectionIdsMutex_);
        if (--connectionsPerPeer_[address] <= 0)
            connectionsPerPeer_.remove(address);
        return; // the link closes the descriptor
    }
    const quint64 id = nextId_++;
    auto session = std::make_shared<Session>(std::min(config_.frameLimit, kOpeningFrameLimit));
    session->link = std::move(link);
    session->handshaking = bool(tls_);
    session->peerAddress = address;
    session->state = std::make_shared<SessionState>();
    session->state->id = id;
    session->state->peer = address + u':' + QString::number(port);
    session->reader.reset(new QSocketNotifier(descriptor, QSocketNotifier::Read));
    session->writer.reset(new QSocketNotifier(descriptor, QSocketNotifier::Write));
    session->writer->setEnabled(false);
    connect(session->reader.get(), &QSocketNotifier::activated, this, [this, id] { pump(id); });
    connect(session->writer.get(), &QSocketNotifier::activated, this, [this, id] { writeRest(id); });
    sessions_.emplace(id, std::move(session));
    // A peer that never opens must not hold a socket and a buffer for ever.
    QTimer::singleShot(config_.openingTimeoutSeconds * 1000, this, [this, id] { closeUnopened(id); });
}

void Server::closeUnopened(quint64 id)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return;
    }
    Session& s = *it->second;
    // A busy session is being opened right now; its answer decides.
    if (s.link->phase.load(std::memory_order_acquire) != Link::Idle || s.opened || s.closing) {
        return;
    }
    logLine(QStringLiteral("connection %1 from %2 closed: %3 within %4 s")
                .arg(QString::number(s.state->id), s.state->peer,
                     s.handshaking ? QStringLiteral("no TLS handshake") : QStringLiteral("not opened"),
                     QString::number(config_.openingTimeoutSeconds)));
    close(id);
}

void Server::close(quint64 id)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return;
    }
    // What was sent still arrives before the end; a worker still holding the link writes nowhere.
    ::shutdown(it->second->link->fd, SHUT_RDWR);
    {
        std::lock_guard lock(connectionIdsMutex_);
        if (--connectionsPerPeer_[it->second->peerAddress] <= 0)
            connectionsPerPeer_.remove(it->second->peerAddress);
    }
    sessions_.erase(it);
    releaseConnectionId(id);
}

void Server::handOver(quint64 id)
{
    const auto it = sessions_.find(id);
    std::shared_ptr<Session> session = std::move(it->second);
    sessions_.erase(it);
    session->reader.reset();
    session->writer.reset();
    Link& link = *session->link;
    {
        std::lock_guard lock(connectionIdsMutex_);
        served_.emplace(id, session);
    }
    // Writable at once: a frame that came with the opening is in the decoder already, where the
    // socket does not tell of it.
    if (!pool_.watch(link.fd, session.get(), EPOLLIN | EPOLLOUT, true)) {
        logLine(QStringLiteral("connection %1 from %2 closed: the workers cannot watch it: %3")
                    .arg(QString::number(id), session->state->peer,
                         QString::fromLocal8Bit(std::strerror(errno))));
        drop(*session);
    }
}

void Server::serve(WorkerContext& worker, const std::shared_ptr<Session>& session)
{
    Session& s = *session;
    Link& link = *s.link;
    const auto began = std::chrono::steady_clock::now();
    if (!s.unsent.isEmpty()) {
        if (link.send(s.unsent) < 0) {
            drop(s);
            return;
        }
        if (!s.unsent.isEmpty()) {
            rearm(s);
            return;
        }
        if (s.closeWhenSent) {
            drop(s);
            return;
        }
    }
    for (;;) {
        QByteArray body;
        switch (s.decoder.takeBody(&body)) {
        case FrameDecoder::Status::Frame: {
            std::optional<CallRequest> call;
            Outcome outcome = guarded(*s.state, [&] { return process(*s.state, s.link, body, &call); });
            if (call && limitedCalls_ && limitedCalls_(*call)) {
                if (!pool_.enterLimited()) {
                    // Waits for a thread of the limited share; this one goes on to other sessions.
                    pool_.submitLimited([this, session, call = std::move(*call)](WorkerContext& other) {
                        if (deliver(*session, guarded(*session->state, [&] {
                                return run(*session->state, other, call, *session->link);
                            })))
                            rearm(*session, readAhead(*session));
                    });
                    return;
                }
                outcome = guarded(*s.state, [&] { return run(*s.state, worker, *call, *s.link); });
                pool_.leaveLimited();
            } else if (call) {
                outcome = guarded(*s.state, [&] { return run(*s.state, worker, *call, *s.link); });
            }
            if (!deliver(s, std::move(outcome)))
                return;
            // A client that answers quickly is read again at once, which spares a wake-up; but when
            // no thread is free for the sessions ready meanwhile, only for a while: then its next
            // frame waits its turn behind them.
            if (std::chrono::steady_clock::now() - began >= kSessionTurn && !pool_.anyWaiting()) {
                rearm(s, readAhead(s));
                return;
            }
            break;
        }
        case FrameDecoder::Status::Error:
            logLine(QStringLiteral("connection %1 from %2 closed: %3")
                        .arg(QString::number(s.state->id), s.state->peer, s.decoder.errorString()));
            drop(s);
            return;
        case FrameDecoder::Status::NeedMore: {
            char chunk[kReadChunk];
            const qsizetype n = link.channel->receive(chunk, sizeof chunk);
            if (n > 0) {
                s.decoder.append(QByteArrayView(chunk, n));
                break;
            }
            if (n == Channel::kAgain)
                rearm(s);
            else
                drop(s); // the peer has gone
            return;
        }
        }
    }
}

bool Server::deliver(Session& session, Outcome outcome)
{
    if (!outcome.frame.isEmpty()) {
        if (session.link->send(outcome.frame) < 0) {
            drop(session);
            return false;
        }
        if (!outcome.frame.isEmpty()) {
            // The rest goes when the socket has room; a slow reader holds no thread meanwhile.
            session.unsent = std::move(outcome.frame);
            session.closeWhenSent = outcome.close;
            rearm(session);
            return false;
        }
    }
    if (outcome.close) {
        drop(session);
        return false;
    }
    return true;
}

bool Server::readAhead(const Session& session)
{
    return session.decoder.buffered() > 0 || session.link->channel->hasPending();
}

void Server::rearm(Session& session, bool kick)
{
    const std::uint32_t events = !session.unsent.isEmpty() ? EPOLLOUT : kick ? EPOLLIN | EPOLLOUT : EPOLLIN;
    if (!pool_.watch(session.link->fd, &session, events))
        drop(session);
}

void Server::drop(Session& session)
{
    pool_.unwatch(session.link->fd);
    ::shutdown(session.link->fd, SHUT_RDWR);
    const quint64 id = session.state->id;
    std::shared_ptr<Session> last; // let go of after the lock
    {
        std::lock_guard lock(connectionIdsMutex_);
        if (--connectionsPerPeer_[session.peerAddress] <= 0)
            connectionsPerPeer_.remove(session.peerAddress);
        const auto it = served_.find(id);
        if (it != served_.end()) {
            last = std::move(it->second);
            served_.erase(it);
        }
    }
    releaseConnectionId(id);
}

bool Server::claimConnectionId(quint64 session, const std::shared_ptr<Link>& link,
                               const QString& connectionId)
{
    std::lock_guard lock(connectionIdsMutex_);
    const auto held = connectionIds_.constFind(connectionId);
    if (held != connectionIds_.constEnd()) {
        if (const std::shared_ptr<Link> other = held->link.lock()) {
            // A client that reconnects has closed its old connection, but its end may not have
            // been read yet: an old connection whose peer has gone does not hold the id.
            if (!other->channel->peerGone())
                return false;
            ::shutdown(other->fd, SHUT_RDWR); // whoever has its session closes it
        }
        claimedIds_.remove(held->session);
    }
    connectionIds_.insert(connectionId, {session, link});
    claimedIds_.insert(session, connectionId);
    return true;
}

void Server::releaseConnectionId(quint64 session)
{
    std::lock_guard lock(connectionIdsMutex_);
    const auto claimed = claimedIds_.constFind(session);
    if (claimed == claimedIds_.constEnd()) {
        return;
    }
    const auto held = connectionIds_.constFind(claimed.value());
    if (held != connectionIds_.constEnd() && held->session == session) {
        connectionIds_.erase(held);
    }
    claimedIds_.erase(claimed);
}

void Server::pump(quint64 id)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return;
    }
    Session& s = *it->second;
    int phase = s.link->phase.load(std::memory_order_acquire);
    if (phase == Link::Busy && s.link->phase.compare_exchange_strong(phase, Link::Parked)) {
        // The next frame waits in the kernel until the worker hands the session back.
        s.reader->setEnabled(false);
        return;
    }
    if (phase != Link::Idle) {
        return;
    }
    if (!s.opened && !shakeHands(id)) {
        return;
    }
    while (!s.closing && s.unsent.isEmpty() && s.link->phase.load(std::memory_order_relaxed) == Link::Idle) {
        QByteArray body;
        switch (s.decoder.takeBody(&body)) {
        case FrameDecoder::Status::Frame:
            submit(s, std::move(body));
            return;
        case FrameDecoder::Status::Error:
            logLine(QStringLiteral("connection %1 from %2 closed: %3")
                        .arg(QString::number(s.state->id), s.state->peer, s.decoder.errorString()));
            close(id);
            return;
        case FrameDecoder::Status::NeedMore: {
            char chunk[kReadChunk];
            const qsizetype n = s.link->channel->receive(chunk, sizeof chunk);
            if (n > 0) {
                s.decoder.append(QByteArrayView(chunk, n));
                break;
            }
            if (n == Channel::kAgain) {
                s.reader->setEnabled(true);
                return;
            }
            close(id); // the peer has gone
            return;
        }
        }
    }
}

bool Server::shakeHands(quint64 id)
{
    Session& s = *sessions_.at(id);
    QString error;
    switch (s.link->channel->handshake(&error)) {
    case Channel::Handshake::Done:
        if (s.handshaking) {
            s.handshaking = false;
            s.writer->setEnabled(false);
            s.reader->setEnabled(true);
        }
        return true;
    case Channel::Handshake::WantRead:
        s.handshaking = true;
        s.writer->setEnabled(false);
        s.reader->setEnabled(true);
        return false;
    case Channel::Handshake::WantWrite:
        s.handshaking = true;
        s.reader->setEnabled(false);
        s.writer->setEnabled(true);
        return false;
    case Channel::Handshake::Failed:
        break;
    }
    logLine(QStringLiteral("connection %1 from %2 closed: TLS handshake failed: %3")
                .arg(QString::number(s.state->id), s.state->peer, error));
    close(id);
    return false;
}

void Server::submit(Session& session, QByteArray body)
{
    session.link->phase.store(Link::Busy, std::memory_order_release);
    const quint64 id = session.state->id;
    std::shared_ptr<SessionState> state = session.state;
    std::shared_ptr<Link> link = session.link;
    // Bytes of a next frame already read: only the loop can go on with them.
    const bool more = readAhead(session);
    pool_.submit([this, id, state, link, more, body = std::move(body)](WorkerContext& worker) {
        std::optional<CallRequest> call;
        Outcome outcome = guarded(*state, [&] { return process(*state, link, body, &call); });
        if (call && limitedCalls_ && limitedCalls_(*call)) {
            // Run here while the limited share has room: handing it on would cost a thread wake.
            if (pool_.enterLimited()) {
                outcome = guarded(*state, [&] { return run(*state, worker, *call, *link); });
                pool_.leaveLimited();
                answer(id, link, more, std::move(outcome));
                return;
            }
            // Waits for a thread of the limited share; this one goes on to other sessions.
            pool_.submitLimited([this, id, state, link, more, call = std::move(*call)](WorkerContext& other) {
                answer(id, link, more, guarded(*state, [&] { return run(*state, other, call, *link); }));
            });
            return;
        }
        if (call)
            outcome = guarded(*state, [&] { return run(*state, worker, *call, *link); });
        answer(id, link, more, std::move(outcome));
    });
}

Server::Outcome Server::guarded(const SessionState& state, const std::function<Outcome()>& step) const
{
    try {
        return step();
    } catch (...) {
        // Out of memory or worse: end this session rather than leave it waiting for ever.
        logLine(QStringLiteral("connection %1 from %2 closed: the call could not be processed")
                    .arg(QString::number(state.id), state.peer));
        return {{}, true};
    }
}

void Server::answer(quint64 id, const std::shared_ptr<Link>& link, bool more, Outcome outcome)
{
    // Written from here at once: through the event loop the answer would wait for a wake-up
    // and another pass. The loop gets what the socket did not take.
    if (!outcome.frame.isEmpty())
        outcome.sent = link->send(outcome.frame);
    // An opening goes back through the loop: it raises the frame limit and may have to let go of
    // the connection id of a session closed meanwhile.
    const bool done =
        !more && !outcome.close && !outcome.opening && outcome.sent >= 0 && outcome.frame.isEmpty();
    if (done && link->phase.exchange(Link::Idle, std::memory_order_acq_rel) == Link::Busy)
        return;
    QMetaObject::invokeMethod(
        this, [this, id, outcome = std::move(outcome)]() mutable { finish(id, std::move(outcome)); },
        Qt::QueuedConnection);
}

void Server::finish(quint64 id, Outcome outcome)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        // Closed while its opening was being accepted.
        releaseConnectionId(id);
        return;
    }
    Session& s = *it->second;
    s.link->phase.store(Link::Idle, std::memory_order_release);
    s.reader->setEnabled(true);
    if (!s.opened && s.state->opened)
        s.decoder.setLimit(config_.frameLimit);
    s.opened = s.state->opened;
    if (outcome.sent < 0) {
        close(id);
        return;
    }
    if (s.opened && !outcome.close) {
        if (!outcome.frame.isEmpty())
            s.unsent = std::move(outcome.frame);
        handOver(id);
        return;
    }
    if (!outcome.frame.isEmpty()) {
        s.unsent = std::move(outcome.frame);
        s.closeWhenSent = outcome.close;
        s.reader->setEnabled(false);
        s.writer->setEnabled(true);
        return;
    }
    if (outcome.close) {
        close(id);
        return;
    }
    pump(id);
}

void Server::writeRest(quint64 id)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return;
    }
    Session& s = *it->second;
    if (s.handshaking) {
        pump(id);
        return;
    }
    if (s.link->send(s.unsent) < 0) {
        close(id);
        return;
    }
    if (!s.unsent.isEmpty()) {
        return;
    }
    s.writer->setEnabled(false);
    s.reader->setEnabled(true);
    if (s.closeWhenSent) {
        close(id);
        return;
    }
    pump(id);
}

QByteArray Server::frameOf(const QCborMap& message) const
{
    if (std::optional<QByteArray> frame = encodeFrame(message, config_.answerLimit)) {
        return *frame;
    }
    return *encodeFrame(errorAnswer(overFrameLimitText(config_.answerLimit)));
}

Server::Outcome Server::process(SessionState& state, const std::shared_ptr<Link>& link,
                                const QByteArray& body, std::optional<CallRequest>* call)
{
    // Made only for a log line: most calls write none.
    const auto who = [&state] {
        return QStringLiteral("connection %1 from %2").arg(QString::number(state.id), state.peer);
    };
    QString error;
    const std::optional<QCborMap> message = decodeMessage(body, &error);
    if (!message) {
        logLine(QStringLiteral("%1 closed: %2").arg(who(), error));
        return {{}, true};
    }
    if (!state.opened) {
        const std::optional<OpenRequest> request = readOpen(*message, &error);
        if (request) {
            error = checkOpening(*request, config_.password);
        }
        // Another client run would take over this one's login and its session record.
        if (error.isEmpty() && !claimConnectionId(state.id, link, request->user)) {
            error = QStringLiteral("the connection id is in use by another connection");
        }
        if (!error.isEmpty()) {
            logLine(QStringLiteral("%1 refused: %2").arg(who(), error));
            return {frameOf(openRefused(error)), true};
        }
        state.opened = true;
        state.connectionId = request->user;
        state.presentedSecret = request->session;
        state.takesPieces = request->pieces;
        logLine(QStringLiteral("%1 opened by %2").arg(who(), connectionTag(state.connectionId)));
        return {frameOf(openAccepted()), false, 0, true};
    }
    *call = readCall(*message, &error);
    if (!*call) {
        logLine(QStringLiteral("%1: %2").arg(who(), printable(withoutValues(error))));
        return {frameOf(errorAnswer(error)), false};
    }
    return {};
}

Server::Outcome Server::run(SessionState& state, WorkerContext& worker, const CallRequest& request,
                            Link& link) const
{
    const CallRequest* call = &request;
    LinkStream stream(link);
    CallContext context{worker, state, config_.answerLimit, helpers_.get(),
                        state.takesPieces ? &stream : nullptr};
    CallOutcome outcome;
    try {
        outcome = handler_(context, *call);
    } catch (const std::exception& e) {
        outcome = {
            errorAnswer(QStringLiteral("%1 failed: %2").arg(call->method, QString::fromUtf8(e.what()))),
            QString::fromUtf8(e.what())};
    } catch (...) {
        outcome = {errorAnswer(QStringLiteral("%1 failed").arg(call->method)),
                   QStringLiteral("unknown exception")};
    }
    if (!outcome.failure.isEmpty()) {
        // One arg() for all: a '%' in the client's text must not take the next argument. The
        // reason may quote values of the shop's data; the log gets it without them.
        logLine(QStringLiteral("call %1 on connection %2 (%3) failed: %4")
                    .arg(printable(call->method), QString::number(state.id),
                         connectionTag(state.connectionId), printable(withoutValues(outcome.failure))));
    }
    // An answer begun while the call ran goes on from what the socket has not taken; one that
    // cannot go on as the dispatcher made it (an error raised after it began) voids what went.
    ByteChain frame = stream.takePending();
    const bool began = stream.began();
    const auto whole = [&](const QCborMap& message) {
        if (began)
            frame.append(PiecesWriter::voided());
        frame.append(frameOf(message));
        return Outcome{std::move(frame), false};
    };
    if (!outcome.frame.isEmpty()) {
        // The dispatcher has voided or ended the frame it began: its size was kept within the
        // limit as it went.
        if (began || outcome.frame.size() - kFrameHeaderSize <= config_.answerLimit) {
            for (const QByteArray& piece : outcome.frame.pieces())
                frame.append(piece);
            return {std::move(frame), false};
        }
        outcome.frame = ByteChain(); // let it go before the error answer is made
        return whole(errorAnswer(overFrameLimitText(config_.answerLimit)));
    }
    return whole(outcome.answer);
}

} // namespace zd::server
