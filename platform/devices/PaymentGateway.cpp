/*
 * Charges pay codes and asks about orders at a payment service, one HTTPS request per call. pay
 * and query build a compact JSON body and give it to post, which signs it, connects, sends it and
 * collects the answer; parseAnswer cuts the HTTP reply apart and answerOf turns it into an
 * outcome. The line between Error and Unknown runs through post: failures before the first byte is
 * written are Error, while a missing answer after that is Unknown, because the charge may have
 * gone through. Calls block for up to the configured limits.
 */
#include "platform/devices/PaymentGateway.h"

#include "platform/devices/PaySignature.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <optional>

namespace zd {

namespace {

struct HttpAnswer
{
    int status = 0;
    QByteArray body;
};

// The status line and the body of a complete answer; nothing while more is to come.
std::optional<HttpAnswer> parseAnswer(const QByteArray& data, bool closed)
{
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    // Splitting at the line feed leaves a carriage return on the lines, which the trimming below
    // removes.
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    HttpAnswer answer;
    // "HTTP/1.1 200 OK" gives 200; a line without a second word gives 0.
    answer.status = status.value(1).toInt();
    // -1 stands for no Content-Length, which differs from a stated length of 0: without one, the
    // body ends where the connection does.
    qsizetype length = -1;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    const QByteArray rest = data.mid(headEnd + 4);
    if (length >= 0) {
        // A body shorter than announced stays incomplete even once the connection is closed, so
        // post reports Unknown instead of judging half an answer.
        if (rest.size() < length)
            return std::nullopt;
        answer.body = rest.left(length);
        return answer;
    }
    if (!closed)
        return std::nullopt;
    answer.body = rest;
    return answer;
}

// A body that is not a JSON object reads as an empty one. With status 200 it therefore falls
// through to Unknown at the end, and with another status it gives the Error text made from the
// number.
PayAnswer answerOf(const HttpAnswer& http)
{
    const QJsonObject json = QJsonDocument::fromJson(http.body).object();
    const QString message = json.value(QLatin1String("message")).toString();
    if (http.status != 200)
        return {PayOutcome::Error,
                message.isEmpty() ? QStringLiteral("支付服务拒绝请求（HTTP %1）").arg(http.status) : message};
    const QString status = json.value(QLatin1String("status")).toString();
    if (status == u"paid")
        return {PayOutcome::Paid, message};
    if (status == u"declined")
        return {PayOutcome::Declined, message};
    // The service knows no such order, so this counts as a refusal and not as an open result.
    if (status == u"not_found")
        return {PayOutcome::Declined, message.isEmpty() ? QStringLiteral("支付服务没有这笔订单") : message};
    // Pending, or an answer we cannot read: the charge may have happened.
    return {PayOutcome::Unknown, message.isEmpty() ? QStringLiteral("支付结果未确认") : message};
}

const PayAccount& accountOf(const HttpsPaymentGateway::Config& config, PayService service)
{
    return service == PayService::WeChat ? config.weChat : config.alipay;
}

} // namespace

qint64 fenOf(Currency amount)
{
    // Currency keeps ten-thousandths: 100 of them are one fen.
    const qint64 raw = amount.raw();
    // Integer division drops the fraction towards zero, so half a fen is added first, and negative
    // amounts are rounded as positive ones and negated. 0.015 yuan is raw 150, and (150 + 50) /
    // 100 is 2; raw 149 gives 1; raw -150 gives -2.
    return raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
}

QString serviceName(PayService service)
{
    return service == PayService::WeChat ? QStringLiteral("wx") : QStringLiteral("zfb");
}

// Each channel uses a different secret of the account. An empty result tells post that the secret
// is missing or unusable.
QByteArray HttpsPaymentGateway::sign(PayService service, const PayAccount& account, const QByteArray& body)
{
    return service == PayService::WeChat ? hmacSignature(account.apiKey, body)
                                         : privateKeySignature(account.privateKeyPem, body);
}

PayAnswer HttpsPaymentGateway::pay(const PayOrder& order)
{
    const PayAccount& account = accountOf(m_config, order.service);
    QJsonObject json{{"channel", serviceName(order.service)}, {"app_id", account.appId},
                     {"mch_id", account.merchantId},          {"order_no", order.orderNo},
                     {"auth_code", order.authCode},           {"amount_fen", order.amountFen},
                     {"operator", order.operatorName},        {"subject", account.subject},
                     {"store_id", m_config.storeId},          {"store_name", m_config.storeName}};
    // Serialised once: post signs and sends these same bytes. Building the JSON again for either
    // step could break the match between signature and body.
    return post(order.service, "/v1/pay", QJsonDocument(json).toJson(QJsonDocument::Compact));
}

PayAnswer HttpsPaymentGateway::query(PayService service, const QString& orderNo)
{
    const PayAccount& account = accountOf(m_config, service);
    // No pay code or amount goes along; the order number alone identifies the charge, so asking
    // again cannot start a new one.
    QJsonObject json{{"channel", serviceName(service)},
                     {"app_id", account.appId},
                     {"mch_id", account.merchantId},
                     {"order_no", orderNo}};
    return post(service, "/v1/query", QJsonDocument(json).toJson(QJsonDocument::Compact));
}

PayAnswer HttpsPaymentGateway::post(PayService service, const QByteArray& path, const QByteArray& body)
{
    const QUrl url(m_config.serviceUrl);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        return {PayOutcome::Error, QStringLiteral("支付服务地址未设置或不是https地址！")};
    // Signed before connecting, so an unusable key is reported without any network traffic.
    const QByteArray signature = sign(service, accountOf(m_config, service), body);
    if (signature.isEmpty())
        return {PayOutcome::Error, service == PayService::WeChat
                                       ? QStringLiteral("微信支付密钥未设置！")
                                       : QStringLiteral("支付宝私钥文件无法读取！")};
    if (!QSslSocket::supportsSsl())
        return {PayOutcome::Error, QStringLiteral("本机缺少TLS支持，无法连接支付服务！")};

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The handshake fails unless the certificate chains to an accepted CA and fits the host name.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    if (!m_config.caFile.isEmpty()) {
        // FixedString takes the path literally, so characters such as * or [ in a file name are
        // not treated as a pattern.
        const QList<QSslCertificate> cas = QSslCertificate::fromPath(
            m_config.caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (cas.isEmpty())
            return {PayOutcome::Error, QStringLiteral("支付服务的CA证书文件无法读取！")};
        // Replaces the system's CA list instead of adding to it: with a caFile set, only its
        // certificates can vouch for the service.
        tls.setCaCertificates(cas);
    }
    QSslSocket socket;
    socket.setSslConfiguration(tls);
    const quint16 port = quint16(url.port(443));
    socket.connectToHostEncrypted(url.host(), port);
    // Covers both the TCP connection and the TLS handshake. No part of the request has been
    // written yet, so a failure here is an Error.
    if (!socket.waitForEncrypted(int(m_config.limits.connect.count())))
        return {PayOutcome::Error, QStringLiteral("无法连接支付服务：") + socket.errorString()};

    // Connection: close makes the service end the connection after its answer, which marks the end
    // of a body sent without a length. Content-Length counts the bytes of the UTF-8 body, not its
    // characters.
    const QByteArray head =
        "POST " + path + " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':' + QByteArray::number(port) +
        "\r\nContent-Type: application/json\r\nConnection: close\r\nX-Pay-Signature: " + signature +
        "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    // From here on the service may have the request: a missing answer is not a refusal.
    const QDeadlineTimer deadline(m_config.limits.answer);
    const PayAnswer noAnswer{PayOutcome::Unknown, QStringLiteral("支付服务未及时应答，支付结果未确认")};
    socket.write(head + body);
    // Sending and reading share one deadline, so time spent here is taken from the wait for the
    // answer.
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return noAnswer;
    QByteArray data;
    for (;;) {
        data += socket.readAll();
        const bool closed = socket.state() != QAbstractSocket::ConnectedState;
        // Parsing starts again from the first byte on each pass, so it does not matter where the
        // reads split the head or the body.
        if (const std::optional<HttpAnswer> http = parseAnswer(data, closed))
            return answerOf(*http);
        if (closed || deadline.hasExpired())
            return noAnswer;
        // The result is not needed: after a timeout or a close, the next pass first takes in what
        // has arrived, then parses it, and only then gives up.
        socket.waitForReadyRead(int(deadline.remainingTime()));
    }
}

} // namespace zd
