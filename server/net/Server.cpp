#include "server/net/Server.h"

#include "platform/wire/Messages.h"
#include "server/net/Log.h"
#include "server/net/Opening.h"

#include <QTcpSocket>
#include <QTimer>

namespace zd::server {

namespace {

// How much a session reads ahead of the frame it is working on; the rest waits in the kernel.
constexpr qint64 kReadAhead = 256 * 1024;

QString peerOf(const QTcpSocket* socket)
{
    return socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
}

} // namespace

struct Server::Session
{
    QTcpSocket* socket = nullptr;
    FrameDecoder decoder;
    bool busy = false;
    bool closing = false;
    // Copied from the state when a job has finished, so the event loop reads it without racing the worker.
    bool opened = false;
    std::shared_ptr<SessionState> state;

    explicit Session(qint64 frameLimit) : decoder(frameLimit) {}
};

Server::Server(ServerConfig config, CallHandler handler, QObject* parent)
    : QObject(parent), config_(std::move(config)), handler_(std::move(handler))
{
    connect(&tcp_, &QTcpServer::newConnection, this, &Server::accept);
}

Server::~Server()
{
    // Workers first: after this no job can post to a session that is going away.
    pool_.stop();
    tcp_.close();
    for (auto& [id, session] : sessions_) {
        session->socket->disconnect(this);
        session->socket->abort();
    }
}

bool Server::start(QString* error)
{
    if (!pool_.start(config_.workers, config_.databasePath, workerInit_, error)) {
        return false;
    }
    if (!tcp_.listen(QHostAddress::Any, config_.port)) {
        *error = QStringLiteral("cannot listen on port %1: %2")
                     .arg(QString::number(config_.port), tcp_.errorString());
        pool_.stop();
        return false;
    }
    return true;
}

void Server::accept()
{
    while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
        const quint64 id = nextId_++;
        auto session = std::make_unique<Session>(config_.frameLimit);
        session->socket = socket;
        session->state = std::make_shared<SessionState>();
        session->state->id = id;
        session->state->peer = peerOf(socket);
        socket->setReadBufferSize(kReadAhead);
        // Answers are single writes that the client waits for: do not hold back their last segment.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { pump(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { forget(id); });
        sessions_.emplace(id, std::move(session));
        // A peer that never opens must not hold a socket and a buffer for ever.
        QTimer::singleShot(config_.openingTimeoutSeconds * 1000, this, [this, id] { closeUnopened(id); });
        pump(id);
    }
}

void Server::closeUnopened(quint64 id)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return;
    }
    Session& s = *it->second;
    // A busy session is being opened right now; its answer decides.
    if (s.opened || s.busy || s.closing) {
        return;
    }
    logLine(QStringLiteral("connection %1 from %2 closed: not opened within %3 s")
                .arg(QString::number(s.state->id), s.state->peer,
                     QString::number(config_.openingTimeoutSeconds)));
    s.closing = true;
    s.socket->abort(); // may forget the session at once: touch nothing after this
}

void Server::forget(quint64 id)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return;
    }
    it->second->socket->deleteLater();
    sessions_.erase(it);
}

void Server::pump(quint64 id)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return;
    }
    Session& s = *it->second;
    while (!s.busy && !s.closing) {
        QByteArray body;
        switch (s.decoder.takeBody(&body)) {
        case FrameDecoder::Status::Frame:
            submit(s, std::move(body));
            return;
        case FrameDecoder::Status::Error:
            logLine(QStringLiteral("connection %1 from %2 closed: %3")
                        .arg(QString::number(s.state->id), s.state->peer, s.decoder.errorString()));
            s.closing = true;
            s.socket->abort(); // may forget the session at once: touch nothing after this
            return;
        case FrameDecoder::Status::NeedMore:
            if (s.socket->bytesAvailable() <= 0) {
                return;
            }
            s.decoder.append(s.socket->read(kReadAhead));
            break;
        }
    }
}

void Server::submit(Session& session, QByteArray body)
{
    session.busy = true;
    const quint64 id = session.state->id;
    std::shared_ptr<SessionState> state = session.state;
    pool_.submit([this, id, state, body = std::move(body)](WorkerContext& worker) {
        Outcome outcome;
        try {
            outcome = process(*state, worker, body);
        } catch (...) {
            // Out of memory or worse: end this session rather than leave it waiting for ever.
            logLine(QStringLiteral("connection %1 from %2 closed: the call could not be processed")
                        .arg(QString::number(state->id), state->peer));
            outcome = {{}, true};
        }
        QMetaObject::invokeMethod(
            this, [this, id, outcome = std::move(outcome)]() mutable { finish(id, std::move(outcome)); },
            Qt::QueuedConnection);
    });
}

void Server::finish(quint64 id, Outcome outcome)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return;
    }
    Session& s = *it->second;
    s.busy = false;
    s.opened = s.state->opened;
    if (!outcome.frame.isEmpty()) {
        s.socket->write(outcome.frame);
    }
    if (outcome.close) {
        s.closing = true;
        s.socket->disconnectFromHost(); // sends what is written, then forgets the session
        return;
    }
    pump(id);
}

QByteArray Server::frameOf(const QCborMap& message) const
{
    if (std::optional<QByteArray> frame = encodeFrame(message, config_.frameLimit)) {
        return *frame;
    }
    return *encodeFrame(errorAnswer(
        QStringLiteral("the answer is over the frame limit of %1 bytes").arg(config_.frameLimit)));
}

Server::Outcome Server::process(SessionState& state, WorkerContext& worker, const QByteArray& body) const
{
    const QString who = QStringLiteral("connection %1 from %2").arg(QString::number(state.id), state.peer);
    QString error;
    const std::optional<QCborMap> message = decodeMessage(body, &error);
    if (!message) {
        logLine(QStringLiteral("%1 closed: %2").arg(who, error));
        return {{}, true};
    }
    if (!state.opened) {
        const std::optional<OpenRequest> request = readOpen(*message, &error);
        if (request) {
            error = checkOpening(*request, config_.password);
        }
        if (!error.isEmpty()) {
            logLine(QStringLiteral("%1 refused: %2").arg(who, error));
            return {frameOf(openRefused(error)), true};
        }
        state.opened = true;
        state.connectionId = request->user;
        logLine(QStringLiteral("%1 opened by %2").arg(who, printable(state.connectionId)));
        return {frameOf(openAccepted()), false};
    }
    const std::optional<CallRequest> call = readCall(*message, &error);
    if (!call) {
        logLine(QStringLiteral("%1: %2").arg(who, error));
        return {frameOf(errorAnswer(error)), false};
    }
    CallContext context{worker, state};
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
        // One arg() for all: a '%' in the client's text must not take the next argument.
        logLine(QStringLiteral("call %1 on connection %2 (%3) failed: %4")
                    .arg(printable(call->method), QString::number(state.id), printable(state.connectionId),
                         printable(outcome.failure)));
    }
    return {frameOf(outcome.answer), false};
}

} // namespace zd::server
