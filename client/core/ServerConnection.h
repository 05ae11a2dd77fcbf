#pragma once

#include "platform/wire/ClientTransport.h"

#include <QCborArray>
#include <QString>
#include <atomic>
#include <mutex>

// The data module's connection object: the endpoint, the connection id and the connection
// password in force, over the one transport. Any thread may call; calls run one at a time.
class ServerConnection
{
public:
    ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Kept for the next open(); the port is text as the settings file holds it.
    void setParams(const QString& hostName, const QString& port, const QString& user,
                   const QString& password);
    QString hostName() const;
    QString port() const;
    QString user() const;

    // Connects with the parameters in force; raises zd::WireError when the endpoint is unusable,
    // unreachable or refuses.
    void open();
    void close();
    bool connected() const { return transport_.isOpen(); }

    // One call on the open connection, with its request id when it has one; raises
    // zd::WireError or zd::ServerError.
    zd::CallAnswer call(const QString& method, const QCborArray& params, const QString& request = {});
    // The same with parameter `keep` of the answer left as its bytes in *kept.
    zd::CallAnswer call(const QString& method, const QCborArray& params, const QString& request,
                        qsizetype keep, zd::EncodedValue* kept);

    zd::ClientTransport& transport() { return transport_; }

    // True once since the last answer that said the server no longer admits this run's login
    // (idle end, restart, password change); the flag is taken by reading it.
    bool takeNotAdmitted() { return notAdmitted_.exchange(false); }
    // After a logout: the secret admits nobody any more.
    void forgetSession();

private:
    zd::CallAnswer keepSession(zd::CallAnswer answer);

    mutable std::mutex mutex_;
    QString hostName_;
    QString port_;
    QString user_;
    QString password_;
    // The secret of the run's login: in memory only, presented when the link is opened again.
    QString session_;
    std::atomic<bool> notAdmitted_{false};
    zd::ClientTransport transport_;
};
