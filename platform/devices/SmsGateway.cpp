/*
 * Sends requests to an SMS gateway as CBOR frames over TLS and turns the answers into result
 * codes. Each public operation locks m_mutex, builds a map, and passes it to request(), which
 * tries the endpoints through exchange() until one gives an answer with a code. login() fills
 * m_endpoints and m_session, which the later operations depend on; without a session they return
 * before any network traffic. The lock is held through the whole exchange, so a slow gateway also
 * delays callers in other threads.
 */
#include "platform/devices/SmsGateway.h"

#include "platform/devices/SmsProtocol.h"
#include "platform/wire/Frame.h"

#include <QCborArray>
#include <QCborMap>
#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <utility>

namespace zd {

namespace {

QCborMap sessionRequest(const char* op, const QByteArray& session)
{
    QCborMap message;
    message.insert(QLatin1String(sms::kOp), QLatin1String(op));
    message.insert(QLatin1String(sms::kSession), session);
    return message;
}

// The gateway's code, or nothing when the answer carries none.
std::optional<int> codeOf(const QCborMap& answer)
{
    // A missing key gives an undefined value, which is not an integer, so it ends up the same as a
    // code of the wrong type.
    const QCborValue code = answer.value(QLatin1String(sms::kCode));
    if (!code.isInteger()) {
        return std::nullopt;
    }
    return int(code.toInteger());
}

} // namespace

SmsGateway& SmsGateway::instance()
{
    static SmsGateway gateway;
    return gateway;
}

void SmsGateway::setCaCertificatesFile(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_caFile = path;
    m_caCertificates.clear();
    m_caUnusable = false;
    if (!path.isEmpty()) {
        // FixedString takes the path literally, so characters such as * or [ in it are not read as
        // a pattern.
        m_caCertificates =
            QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        // Kept apart from the empty list because exchange() must tell "no file named", which uses
        // the system's certificates, from "file named but nothing loaded", which refuses to
        // connect.
        m_caUnusable = m_caCertificates.isEmpty();
    }
}

void SmsGateway::setLimits(const Limits& limits)
{
    std::lock_guard lock(m_mutex);
    m_limits = limits;
}

bool SmsGateway::loggedIn() const
{
    // This waits for a running operation to finish, up to its full network time.
    std::lock_guard lock(m_mutex);
    return !m_session.isEmpty();
}

QList<SmsGateway::Endpoint> SmsGateway::parseEndpoints(const QByteArray& text)
{
    QList<Endpoint> endpoints;
    for (const QByteArray& part : text.split(';')) {
        const QByteArray item = part.trimmed();
        // The last colon separates the port, so an IPv6 host keeps its own: "[::1]:9902" splits
        // into "[::1]" and "9902", and the brackets are then removed to leave "::1".
        const qsizetype colon = item.lastIndexOf(':');
        if (colon <= 0) {
            continue;
        }
        QByteArray host = item.left(colon).trimmed();
        if (host.startsWith('[') && host.endsWith(']')) {
            host = host.mid(1, host.size() - 2);
        }
        bool ok = false;
        const uint port = item.mid(colon + 1).trimmed().toUInt(&ok);
        // A malformed item is skipped and the rest stay usable; if none is left, the list is empty
        // and request() reports no answer.
        if (!ok || port == 0 || port > 65535 || host.isEmpty()) {
            continue;
        }
        endpoints.append({QString::fromLatin1(host), quint16(port)});
    }
    return endpoints;
}

// Makes one connection, sends one frame and reads one answer; any failure gives nullopt. The
// caller must hold m_mutex, since the limits and certificates are read here without locking.
std::optional<QCborMap> SmsGateway::exchange(const Endpoint& endpoint, const QCborMap& message) const
{
    if (m_caUnusable || !QSslSocket::supportsSsl()) {
        return std::nullopt;
    }
    const std::optional<QByteArray> frame = encodeFrame(message, sms::kFrameLimit);
    if (!frame) {
        return std::nullopt;
    }

    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    if (!m_caFile.isEmpty()) {
        config.setCaCertificates(m_caCertificates);
    }
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted(endpoint.host, endpoint.port);
    // With VerifyPeer and no call that ignores errors, a certificate that is not accepted fails
    // here, before any part of the request is sent.
    if (!socket.waitForEncrypted(int(m_limits.connect.count()))) {
        return std::nullopt;
    }

    // One deadline covers both sending and reading, so an answer that trickles in cannot extend
    // the wait with each piece.
    const QDeadlineTimer deadline(m_limits.answer);
    socket.write(*frame);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime()))) {
            return std::nullopt;
        }
    }
    FrameDecoder decoder(sms::kFrameLimit);
    for (;;) {
        // Reading comes before waiting because bytes may already be buffered, and
        // waitForReadyRead() reports only new ones. An answer may arrive in several pieces, which
        // the decoder collects.
        decoder.append(socket.readAll());
        QCborMap answer;
        switch (decoder.take(&answer)) {
        case FrameDecoder::Status::Frame:
            socket.disconnectFromHost();
            return answer;
        case FrameDecoder::Status::Error:
            return std::nullopt;
        case FrameDecoder::Status::NeedMore:
            // This leaves the switch only; the loop goes on to wait for more bytes.
            break;
        }
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            return std::nullopt;
        }
    }
}

// The caller must hold m_mutex, which is not recursive, so this must not lock it again. Only
// answers that carry a code are returned, which is why the operations dereference codeOf()
// unchecked.
std::optional<QCborMap> SmsGateway::request(const QCborMap& message)
{
    const qsizetype count = m_endpoints.size();
    for (qsizetype i = 0; i < count; ++i) {
        // With three endpoints and m_current = 2 the order is 2, 0, 1. An empty list never enters
        // the loop, so the modulo never sees zero.
        const qsizetype at = (m_current + i) % count;
        if (std::optional<QCborMap> answer = exchange(m_endpoints[at], message)) {
            if (codeOf(*answer)) {
                m_current = at;
                return answer;
            }
        }
    }
    return std::nullopt;
}

void SmsGateway::logout()
{
    std::lock_guard lock(m_mutex);
    if (m_session.isEmpty()) {
        return;
    }
    // The answer is ignored: the login is dropped here even when the gateway cannot be reached.
    request(sessionRequest(sms::kOpLogout, m_session));
    m_session.clear();
}

int SmsGateway::login(const QByteArray& endpoints, const QByteArray& account, const QByteArray& password)
{
    std::lock_guard lock(m_mutex);
    // Other threads wait for the whole exchange, so they see the old login or the new one,
    // never a moment without either.
    const QByteArray previous = std::exchange(m_session, QByteArray());
    // The old session is already out of m_session, so a failed login leaves the object logged out.
    m_endpoints = parseEndpoints(endpoints);
    m_current = 0;
    QCborMap message;
    message.insert(QLatin1String(sms::kOp), QLatin1String(sms::kOpLogin));
    message.insert(QLatin1String(sms::kAccount), account);
    message.insert(QLatin1String(sms::kPassword), password);
    const std::optional<QCborMap> answer = request(message);
    // The old session is ended only after the new login has been tried, and the result of that
    // logout does not affect the returned code.
    if (!previous.isEmpty()) {
        request(sessionRequest(sms::kOpLogout, previous));
    }
    if (!answer) {
        return SmsCode::NetworkError;
    }
    const int code = *codeOf(*answer);
    if (code == SmsCode::Ok) {
        m_session = answer->value(QLatin1String(sms::kSession)).toByteArray();
        // A code of 0 without a session is treated as a failure, because an empty m_session means
        // logged out everywhere else.
        if (m_session.isEmpty()) {
            return SmsCode::NetworkError;
        }
    }
    return code;
}

int SmsGateway::queryBalance(int* tenths)
{
    std::lock_guard lock(m_mutex);
    if (m_session.isEmpty()) {
        return SmsCode::NotLoggedIn;
    }
    const std::optional<QCborMap> answer = request(sessionRequest(sms::kOpBalance, m_session));
    if (!answer) {
        return SmsCode::NetworkError;
    }
    const int code = *codeOf(*answer);
    // The output is left untouched on any other code, so callers must check the result before
    // reading it.
    if (code == SmsCode::Ok && tenths) {
        *tenths = int(answer->value(QLatin1String(sms::kBalance)).toInteger());
    }
    return code;
}

int SmsGateway::checkContent(const QByteArray& message, QByteArray* reason)
{
    std::lock_guard lock(m_mutex);
    if (reason) {
        reason->clear();
    }
    if (m_session.isEmpty()) {
        return SmsCode::NotLoggedIn;
    }
    QCborMap request = sessionRequest(sms::kOpCheck, m_session);
    request.insert(QLatin1String(sms::kText), message);
    // The local map hides the method of the same name, hence the explicit this.
    const std::optional<QCborMap> answer = this->request(request);
    if (!answer) {
        return SmsCode::NetworkError;
    }
    if (reason) {
        *reason = answer->value(QLatin1String(sms::kReason)).toByteArray();
    }
    return *codeOf(*answer);
}

int SmsGateway::changePassword(const QByteArray& newPassword)
{
    std::lock_guard lock(m_mutex);
    if (m_session.isEmpty()) {
        return SmsCode::NotLoggedIn;
    }
    QCborMap request = sessionRequest(sms::kOpPassword, m_session);
    request.insert(QLatin1String(sms::kPassword), newPassword);
    const std::optional<QCborMap> answer = this->request(request);
    return answer ? *codeOf(*answer) : SmsCode::NetworkError;
}

int SmsGateway::multiSend(const QByteArray& numbers, const QByteArray& message, QList<QByteArray>* failed)
{
    std::lock_guard lock(m_mutex);
    if (failed) {
        failed->clear();
    }
    QCborArray list;
    // "111\r\n\n222" gives the two entries 111 and 222: trimming removes the CR and blank lines
    // are dropped.
    for (const QByteArray& line : numbers.split('\n')) {
        const QByteArray number = line.trimmed();
        if (!number.isEmpty()) {
            list.append(number);
        }
    }
    // Tested before the session, so an empty list or blank text gives NothingToSend even when
    // logged out.
    if (list.isEmpty() || message.trimmed().isEmpty()) {
        return SmsCode::NothingToSend;
    }
    if (m_session.isEmpty()) {
        return SmsCode::SendNotLoggedIn;
    }
    QCborMap request = sessionRequest(sms::kOpSend, m_session);
    request.insert(QLatin1String(sms::kNumbers), list);
    request.insert(QLatin1String(sms::kText), message);
    const std::optional<QCborMap> answer = this->request(request);
    if (!answer) {
        return SmsCode::NetworkError;
    }
    // The list is filled whatever the code, so a refusal can still name the numbers concerned; an
    // answer without the key leaves it empty.
    if (failed) {
        for (const QCborValue& number : answer->value(QLatin1String(sms::kFailed)).toArray()) {
            failed->append(number.toByteArray());
        }
    }
    return *codeOf(*answer);
}

} // namespace zd
