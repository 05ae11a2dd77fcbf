/*
 * Answers payment requests over TLS from an in-memory table of orders. accept hands a connection
 * to serve, which gathers bytes until parseRequest finds a whole POST; handle then checks the
 * channel, order number and signature and passes the request to pay or query. pay picks an outcome
 * by pay code and stores the order; query reads the same table and moves a pending order on to
 * paid. Results are journalled before the answer goes out, and a timer delays a late answer so
 * that other connections are served meanwhile.
 */
#include "tools/pay_sim/PaySimulator.h"

#include "platform/devices/PaySignature.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

namespace {

constexpr int kHandshakeTimeoutMs = 5000;
constexpr qsizetype kRequestLimit = 64 * 1024;

// Body for an outcome of the payment itself. Such replies carry HTTP 200 even for a declined
// payment; the 4xx and 5xx replies have no status field.
QJsonObject status(const char* status, const QString& message)
{
    return {{"status", QLatin1String(status)}, {"message", message}};
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Internal Server Error";
    }
}

// The request's path, signature header and body once all of it has come; nothing before.
struct Request
{
    QByteArray path;
    QByteArray signature;
    QByteArray body;
};

// Runs on the whole buffer again after each read. An empty result means wait for more bytes,
// unless *malformed is true; the caller must clear it beforehand, because some paths leave it
// alone.
std::optional<Request> parseRequest(const QByteArray& data, bool* malformed)
{
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        *malformed = data.size() > kRequestLimit;
        return std::nullopt;
    }
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    Request request;
    request.path = first.value(1);
    // Stays 0 without a Content-Length header; the body is then empty and handle answers 400.
    qsizetype length = 0;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "x-pay-signature")
            request.signature = value;
    }
    // Tested before waiting for the body, so a declared length over 65536 ends the connection
    // without the body being gathered first.
    if (first.value(0) != "POST" || length < 0 || length > kRequestLimit) {
        *malformed = true;
        return std::nullopt;
    }
    // The 4 is the length of the \r\n\r\n after the head. With headEnd 100, 150 bytes received and
    // a length of 50, 46 body bytes are here and 4 are still to come.
    if (data.size() - headEnd - 4 < length)
        return std::nullopt;
    request.body = data.mid(headEnd + 4, length);
    return request;
}

} // namespace

std::optional<PaySimulator::Script> PaySimulator::scriptNamed(const QString& name)
{
    static const QHash<QString, Script> names = {{"paid", Script::Paid},
                                                 {"declined", Script::Declined},
                                                 {"slow", Script::Slow},
                                                 {"pending", Script::Pending},
                                                 {"error", Script::Error}};
    const auto it = names.constFind(name);
    return it == names.constEnd() ? std::nullopt : std::optional<Script>(*it);
}

PaySimulator::PaySimulator(QObject* parent) : QObject(parent), m_server(new QSslServer(this))
{
    m_server->setHandshakeTimeout(kHandshakeTimeoutMs);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &PaySimulator::accept);
}

bool PaySimulator::openJournal(const QString& path)
{
    m_journal.setFileName(path);
    return m_journal.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool PaySimulator::listen(const QString& address, quint16 port)
{
    // The server takes its own copy of the settings here, so setTls must be called before listen.
    m_server->setSslConfiguration(m_tls);
    return m_server->listen(QHostAddress(address), port);
}

quint16 PaySimulator::port() const
{
    return m_server->serverPort();
}

bool PaySimulator::control(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    bool ok = true;
    if (words.size() == 3 && words[0] == u"script" && scriptNamed(words[2])) {
        script(words[1], *scriptNamed(words[2]));
    } else if (words.size() == 2 && words[0] == u"default" && scriptNamed(words[1])) {
        setDefaultScript(*scriptNamed(words[1]));
    } else if (words.size() == 2 && words[0] == u"slow-ms") {
        setSlowMs(words[1].toInt(&ok));
    } else if (words.size() == 2 && words[0] == u"pending-queries") {
        setPendingQueries(words[1].toInt(&ok));
    } else {
        return false;
    }
    return ok;
}

void PaySimulator::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        serve(socket);
}

void PaySimulator::serve(QTcpSocket* socket)
{
    // Gathers a request across several readyRead signals, as TCP may split it anywhere. The
    // lambdas share this raw pointer, so it must live as long as the socket does.
    auto* data = new QByteArray;
    connect(socket, &QObject::destroyed, socket, [data] { delete data; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QIODevice::readyRead, this, [this, socket, data] {
        data->append(socket->readAll());
        bool malformed = false;
        const std::optional<Request> request = parseRequest(*data, &malformed);
        if (malformed) {
            socket->abort();
            return;
        }
        if (!request)
            return;
        data->clear();
        const Reply reply = handle(request->path, request->signature, request->body);
        const QByteArray body = QJsonDocument(reply.body).toJson(QJsonDocument::Compact);
        const QByteArray answer =
            "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) +
            "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // The client may hang up during the delay, and the socket is then deleted. The guarded
        // pointer turns null in that case and the timer does nothing.
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(reply.delayMs, this, [target, answer] {
            if (!target)
                return;
            target->write(answer);
            // Closes after the pending bytes are written, as the Connection: close header
            // announces.
            target->disconnectFromHost();
        });
    });
}

// handle has already limited the channel to wx or zfb, so what is not wx is checked with the
// Alipay key. The check covers the body bytes as received, since JSON written out anew could
// differ.
bool PaySimulator::signatureHolds(const QString& channel, const QByteArray& signature,
                                  const QByteArray& body) const
{
    if (channel == u"wx")
        return m_weChatKey.isEmpty() || zd::hmacSignature(m_weChatKey, body) == signature;
    return m_alipayPublicKey.isEmpty() || zd::publicKeyVerifies(m_alipayPublicKey, body, signature);
}

PaySimulator::Reply PaySimulator::handle(const QByteArray& path, const QByteArray& signature,
                                         const QByteArray& body)
{
    // Bytes that are not a JSON object give an empty object here, so they fail the channel test
    // and get 400.
    const QJsonObject request = QJsonDocument::fromJson(body).object();
    const QString channel = request.value("channel").toString();
    const QString orderNo = request.value("order_no").toString();
    if ((channel != u"wx" && channel != u"zfb") || orderNo.isEmpty()) {
        journal({QString::fromLatin1(path), channel, orderNo, {}, {}, QStringLiteral("bad-request")});
        return {400, {{"message", QStringLiteral("请求参数错误")}}};
    }
    if (!signatureHolds(channel, signature, body)) {
        journal({QString::fromLatin1(path), channel, orderNo, {}, {}, QStringLiteral("bad-signature")});
        return {401, {{"message", QStringLiteral("签名错误")}}};
    }
    if (path == "/v1/pay")
        return pay(request);
    if (path == "/v1/query")
        return query(request);
    journal({QString::fromLatin1(path), channel, orderNo, {}, {}, QStringLiteral("not-found")});
    return {404, {{"message", QStringLiteral("没有这个接口")}}};
}

PaySimulator::Reply PaySimulator::pay(const QJsonObject& request)
{
    const QString channel = request.value("channel").toString();
    const QString orderNo = request.value("order_no").toString();
    const QString code = request.value("auth_code").toString();
    const qint64 fen = request.value("amount_fen").toInteger();
    // Both channels may use the same order number: wx/1001 and zfb/1001 are separate orders. query
    // must build the key the same way.
    const QString key = channel + u'/' + orderNo;
    const auto logged = [&](const char* outcome) {
        journal(
            {QStringLiteral("pay"), channel, orderNo, code, QString::number(fen), QLatin1String(outcome)});
    };
    // A declined order passes this test, so the customer can try again under the same number.
    // Repeating a pending order does not use up one of its queries.
    if (const auto it = m_orders.constFind(key); it != m_orders.constEnd() && it->state != Order::Declined) {
        // The same order number again: the charge stands, nothing is taken twice.
        logged(it->state == Order::Paid ? "repeat-paid" : "repeat-pending");
        return {200, it->state == Order::Paid ? status("paid", QStringLiteral("订单已支付"))
                                              : status("pending", QStringLiteral("用户支付中，请稍候查询"))};
    }
    // A missing amount reads as 0 and is refused here, before an order is stored.
    if (fen <= 0) {
        logged("bad-amount");
        return {400, {{"message", QStringLiteral("金额错误")}}};
    }
    const Script script = m_scripts.value(code, m_defaultScript);
    Order order{channel, code, fen, Order::Paid, 0};
    switch (script) {
    case Script::Paid:
        m_orders.insert(key, order);
        logged("paid");
        return {200, status("paid", QStringLiteral("支付成功"))};
    case Script::Declined:
        order.state = Order::Declined;
        m_orders.insert(key, order);
        logged("declined");
        return {200, status("declined", QStringLiteral("付款码余额不足"))};
    // The order counts as paid at once and just the answer waits m_slowMs, so a query sent in the
    // meantime already finds it paid.
    case Script::Slow:
        m_orders.insert(key, order);
        logged("slow");
        return {200, status("paid", QStringLiteral("支付成功")), m_slowMs};
    case Script::Pending:
        order.state = Order::Pending;
        // Taken at payment time; a later pending-queries command does not change orders already
        // waiting.
        order.queriesLeft = m_pendingQueries;
        m_orders.insert(key, order);
        logged("pending");
        return {200, status("pending", QStringLiteral("用户支付中，需要输入密码"))};
    // Nothing is stored, so a query for a new order number answers not_found and a retry starts
    // afresh.
    case Script::Error:
        logged("error");
        return {500, {{"message", QStringLiteral("系统繁忙，请稍后再试")}}};
    }
    return {500, {}};
}

PaySimulator::Reply PaySimulator::query(const QJsonObject& request)
{
    const QString channel = request.value("channel").toString();
    const QString orderNo = request.value("order_no").toString();
    const auto it = m_orders.find(channel + u'/' + orderNo);
    const auto logged = [&](const char* outcome) {
        journal({QStringLiteral("query"), channel, orderNo, {}, {}, QLatin1String(outcome)});
    };
    if (it == m_orders.end()) {
        logged("not_found");
        return {200, status("not_found", QStringLiteral("订单不存在"))};
    }
    // Counts down for pending orders alone. With queriesLeft 1 the first query brings it to 0 and
    // answers pending; the second brings it to -1 and turns the order paid. With 0 the first query
    // does so.
    if (it->state == Order::Pending && --it->queriesLeft < 0)
        it->state = Order::Paid;
    switch (it->state) {
    case Order::Paid:
        logged("paid");
        return {200, status("paid", QStringLiteral("支付成功"))};
    case Order::Declined:
        logged("declined");
        return {200, status("declined", QStringLiteral("付款码余额不足"))};
    case Order::Pending:
        break;
    }
    logged("pending");
    return {200, status("pending", QStringLiteral("用户支付中，需要输入密码"))};
}

void PaySimulator::journal(const QList<QString>& fields)
{
    if (!m_journal.isOpen())
        return;
    // Tabs and line feeds become spaces, or a value from a request could add columns or lines to
    // the journal.
    QStringList clean;
    for (QString field : fields)
        clean << field.replace(u'\t', u' ').replace(u'\n', u' ');
    m_journal.write(clean.join(u'\t').toUtf8() + '\n');
    m_journal.flush();
}
