#pragma once

#include "platform/data/Currency.h"

#include <QByteArray>
#include <QString>
#include <chrono>

namespace zd {

// The two services a customer pays by showing a pay code on the phone.
enum class PayService
{
    WeChat,
    Alipay
};

// What the service says about one order. Unknown means the money may have moved: ask again on
// the same order number, never take a new code for it.
enum class PayOutcome
{
    Paid,
    Declined,
    Unknown,
    Error // the request was refused or never reached the service: nothing was charged
};

struct PayAnswer
{
    PayOutcome outcome = PayOutcome::Error;
    QString message; // the service's own words, or ours when it gave none
};

// The amount in fen, rounded half away from zero: 0.015 yuan is 2 fen, never 1.
qint64 fenOf(Currency amount);

// One charge of a pay code.
struct PayOrder
{
    PayService service = PayService::WeChat;
    QString authCode; // the customer's pay code
    QString orderNo;  // the shop's order number; the same number is charged at most once
    QString operatorName;
    qint64 amountFen = 0;
};

// A payment service: charge a code, ask about an order. Implementations block the calling thread
// until the answer or their time limit, so callers run them off the user-interface thread.
class PaymentGateway
{
public:
    virtual ~PaymentGateway() = default;
    virtual PayAnswer pay(const PayOrder& order) = 0;
    virtual PayAnswer query(PayService service, const QString& orderNo) = 0;
};

// The identifiers and secrets of one channel. The WeChat requests are signed with the API key
// (HMAC-SHA256), the Alipay requests with the private key (SHA-256 with the key's own scheme);
// neither secret is ever sent.
struct PayAccount
{
    QString appId;
    QString merchantId;       // WeChat only
    QByteArray apiKey;        // WeChat only
    QByteArray privateKeyPem; // Alipay only
    QString subject;          // goods title on the customer's receipt
};

// The payment service over HTTPS with JSON bodies:
//   POST /v1/pay
//   {"channel","app_id","mch_id","order_no","auth_code","amount_fen","operator","subject","store_id","store_name"}
//   POST /v1/query {"channel","app_id","mch_id","order_no"}
// each signed in the header "X-Pay-Signature" over the exact body bytes; the answer is
// {"status": "paid"|"declined"|"pending"|"not_found", "message": ...}, or an HTTP error with a
// message. One TLS connection per request, made in the calling thread.
class HttpsPaymentGateway : public PaymentGateway
{
public:
    struct Limits
    {
        std::chrono::milliseconds connect{5000}; // connection and TLS handshake
        std::chrono::milliseconds answer{20000}; // request sent and answer read
    };
    struct Config
    {
        QString serviceUrl; // "https://host:port"
        QString caFile;     // CA certificates (PEM) the service must chain to; empty: the system's
        PayAccount weChat;
        PayAccount alipay;
        QString storeId;
        QString storeName;
        Limits limits;
    };

    explicit HttpsPaymentGateway(Config config) : m_config(std::move(config)) {}

    PayAnswer pay(const PayOrder& order) override;
    PayAnswer query(PayService service, const QString& orderNo) override;

    // The signature header's value for a body: hex HMAC-SHA256 for WeChat, base64 for Alipay;
    // empty when the key cannot be used.
    static QByteArray sign(PayService service, const PayAccount& account, const QByteArray& body);

private:
    PayAnswer post(PayService service, const QByteArray& path, const QByteArray& body);

    Config m_config;
};

// The channel's name in the requests: "wx" or "zfb".
QString serviceName(PayService service);

} // namespace zd
