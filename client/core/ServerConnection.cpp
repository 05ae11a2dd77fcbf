/*
 * Holds the endpoint and login values behind a mutex and drives one transport with them. open()
 * takes the values last given to setParams(), checks them and hands them to the transport. Each
 * answer then passes through keepSession(), which stores the session secret that the next open()
 * presents.
 */
#include "client/core/ServerConnection.h"

#include "client/core/ServerTrust.h"

#include "platform/wire/WireError.h"

ServerConnection::ServerConnection() : transport_(serverStreamFactory()) {}

void ServerConnection::setParams(const QString& hostName, const QString& port, const QString& user,
                                 const QString& password)
{
    std::lock_guard lock(mutex_);
    hostName_ = hostName;
    port_ = port;
    user_ = user;
    password_ = password;
    // Another endpoint or run: the login's secret was for the old one.
    session_.clear();
}

QString ServerConnection::hostName() const
{
    std::lock_guard lock(mutex_);
    return hostName_;
}

QString ServerConnection::port() const
{
    std::lock_guard lock(mutex_);
    return port_;
}

QString ServerConnection::user() const
{
    std::lock_guard lock(mutex_);
    return user_;
}

void ServerConnection::open()
{
    QString host;
    QString portText;
    QString user;
    QString password;
    QString session;
    {
        // Copied under the lock and used after its release, so a slow connect does not hold up the
        // getters or setParams().
        std::lock_guard lock(mutex_);
        host = hostName_.trimmed();
        portText = port_.trimmed();
        user = user_;
        password = password_;
        session = session_;
    }
    if (host.isEmpty()) {
        throw zd::WireError(QStringLiteral("no server address"));
    }
    // Empty or non-numeric text leaves ok false. The range is checked before the cast to quint16,
    // which would turn 65536 into 0.
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        throw zd::WireError(QStringLiteral("the port \"%1\" is not a TCP port").arg(portText));
    }
    transport_.open(host, quint16(port), user, password, session);
}

void ServerConnection::forgetSession()
{
    std::lock_guard lock(mutex_);
    session_.clear();
}

void ServerConnection::close()
{
    transport_.close();
}

zd::CallAnswer ServerConnection::call(const QString& method, const QCborArray& params, const QString& request)
{
    return keepSession(transport_.call(method, params, request));
}

zd::CallAnswer ServerConnection::call(const QString& method, const QCborArray& params, const QString& request,
                                      qsizetype keep, zd::EncodedValue* kept)
{
    return keepSession(transport_.call(method, params, request, keep, kept));
}

zd::CallAnswer ServerConnection::keepSession(zd::CallAnswer answer)
{
    // An answer without a session leaves the stored secret as it is.
    if (!answer.session.isEmpty()) {
        std::lock_guard lock(mutex_);
        session_ = answer.session;
    }
    // The flag is set here but not cleared by a later good answer; it stays until
    // takeNotAdmitted() reads it.
    if (answer.notAdmitted)
        notAdmitted_ = true;
    return answer;
}
