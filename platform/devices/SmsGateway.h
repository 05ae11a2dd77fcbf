#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <chrono>
#include <mutex>
#include <optional>

class QCborMap;

namespace zd {

// Result codes of the SMS gateway. Every operation answers NetworkError when no endpoint could
// be reached, the server's certificate was not accepted, or the answer did not come in time.
namespace SmsCode {
inline constexpr int Ok = 0;
// Login.
inline constexpr int NoSuchAccount = 7010;
inline constexpr int WrongPassword = 7011;
// Balance, content check and password change.
inline constexpr int NotLoggedIn = 10054;
// Sending.
inline constexpr int DataError = 7001;
inline constexpr int NoBalance = 7020;
inline constexpr int InvalidContent = 7035;
inline constexpr int NumbersRefused = 7061;
inline constexpr int SendNotLoggedIn = -10054;
inline constexpr int BadFormat = -3;
inline constexpr int NothingToSend = -2;
inline constexpr int NetworkError = -1;
} // namespace SmsCode

// The client of the SMS gateway. Texts are GBK bytes. The login lasts until logout() or the next
// login; the gateway may forget it sooner, and then the operations answer the not-logged-in code.
//
// Thread-safe: operations run one at a time, each on a TLS connection of its own made in the
// calling thread, so the user-interface thread and a background job may share the one object.
// Every operation ends within its time limits for each endpoint tried.
class SmsGateway
{
public:
    struct Limits
    {
        std::chrono::milliseconds connect{5000}; // connection and TLS handshake
        std::chrono::milliseconds answer{15000}; // request sent and answer read
    };

    SmsGateway() = default;
    SmsGateway(const SmsGateway&) = delete;
    SmsGateway& operator=(const SmsGateway&) = delete;

    // The one gateway of the process.
    static SmsGateway& instance();

    // The CA certificates (PEM) that the server's certificate must chain to; empty means the
    // system's. A named file that holds no certificate makes every connection fail: it never
    // falls back to the system's list. Applies from the next operation.
    void setCaCertificatesFile(const QString& path);
    void setLimits(const Limits& limits);

    // Forgets the login, telling the gateway when one is held.
    void logout();
    // endpoints: "host:port", or several joined by ";", tried in order until one answers.
    // 0 logged in; NoSuchAccount, WrongPassword; any other value a failure. Ends the login held
    // before, whatever the result.
    int login(const QByteArray& endpoints, const QByteArray& account, const QByteArray& password);
    // 0 and the balance in tenths of a message; NotLoggedIn.
    int queryBalance(int* tenths);
    // 0 when the gateway accepts the text; NotLoggedIn; any other value with the reason, in which
    // the offending word stands between "(" and ")".
    int checkContent(const QByteArray& message, QByteArray* reason);
    // 0 changed; NotLoggedIn; any other value a failure.
    int changePassword(const QByteArray& newPassword);
    // numbers: one per line. The sending codes above, or another code of the gateway; failed
    // gets the numbers the gateway refused.
    int multiSend(const QByteArray& numbers, const QByteArray& message, QList<QByteArray>* failed);

    bool loggedIn() const;

private:
    struct Endpoint
    {
        QString host;
        quint16 port = 0;
    };

    static QList<Endpoint> parseEndpoints(const QByteArray& text);
    // The answer of the first endpoint that gives one, starting with the one that answered last.
    std::optional<QCborMap> request(const QCborMap& message);
    std::optional<QCborMap> exchange(const Endpoint& endpoint, const QCborMap& message) const;

    mutable std::mutex m_mutex;
    Limits m_limits;
    QString m_caFile;
    QList<QSslCertificate> m_caCertificates;
    bool m_caUnusable = false;
    QList<Endpoint> m_endpoints;
    qsizetype m_current = 0;
    QByteArray m_session;
};

} // namespace zd
