#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>
#include <optional>

class QSslServer;
class QTcpSocket;

// A payment service for tests and demos, speaking HTTPS with JSON bodies as
// zd::HttpsPaymentGateway expects. What a pay code does is scripted: "paid", "declined",
// "slow" (paid, but the answer comes late), "pending" (paid once the customer confirms: after
// some queries), "error" (the service refuses the request). An order number is charged at most
// once: paying a paid order again answers paid without a new charge. Every request is written to
// a journal, one tab-separated line each.
class PaySimulator : public QObject
{
    Q_OBJECT
public:
    enum class Script
    {
        Paid,
        Declined,
        Slow,
        Pending,
        Error
    };
    static std::optional<Script> scriptNamed(const QString& name);

    explicit PaySimulator(QObject* parent = nullptr);

    void setTls(const QSslConfiguration& config) { m_tls = config; }
    // Signatures are checked only for a channel whose key is set.
    void setWeChatKey(const QByteArray& key) { m_weChatKey = key; }
    void setAlipayPublicKey(const QByteArray& pem) { m_alipayPublicKey = pem; }
    void script(const QString& code, Script script) { m_scripts.insert(code, script); }
    void setDefaultScript(Script script) { m_defaultScript = script; }
    void setSlowMs(int ms) { m_slowMs = ms; }
    // How many queries a pending order answers "pending" before it is paid.
    void setPendingQueries(int n) { m_pendingQueries = n; }
    bool openJournal(const QString& path);

    bool listen(const QString& address, quint16 port);
    quint16 port() const;

    // One control line: "script <code> <kind>", "default <kind>", "slow-ms <ms>",
    // "pending-queries <n>". False when unknown.
    bool control(const QString& line);

private:
    struct Order
    {
        QString channel;
        QString code;
        qint64 amountFen = 0;
        enum State
        {
            Paid,
            Declined,
            Pending
        } state = Paid;
        int queriesLeft = 0;
    };
    struct Reply
    {
        int status = 200;
        QJsonObject body;
        int delayMs = 0;
    };

    void accept();
    void serve(QTcpSocket* socket);
    Reply handle(const QByteArray& path, const QByteArray& signature, const QByteArray& body);
    Reply pay(const QJsonObject& request);
    Reply query(const QJsonObject& request);
    bool signatureHolds(const QString& channel, const QByteArray& signature, const QByteArray& body) const;
    void journal(const QList<QString>& fields);

    QSslServer* m_server;
    QSslConfiguration m_tls;
    QByteArray m_weChatKey;
    QByteArray m_alipayPublicKey;
    QHash<QString, Script> m_scripts;
    Script m_defaultScript = Script::Paid;
    int m_slowMs = 3000;
    int m_pendingQueries = 1;
    QHash<QString, Order> m_orders; // by channel and order number
    QFile m_journal;
};
