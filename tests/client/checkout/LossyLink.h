#pragma once

#include <QList>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace zd::test {

// A relay on the loopback address between the client and a server, for the link failures that
// matter to money calls: it passes every frame through, records the calls, and can lose the
// answer of a call after the server has done it, breaking the client's connection as a dropped
// network would.
class LossyLink
{
public:
    explicit LossyLink(quint16 serverPort);
    ~LossyLink();
    LossyLink(const LossyLink&) = delete;
    LossyLink& operator=(const LossyLink&) = delete;

    quint16 port() const { return m_port; }

    // The answer of the next call of the method ("Update_Save_Consumption") does not come back.
    void loseNextAnswerOf(const QString& method);

    struct Call
    {
        QString method;  // without the class name
        QString request; // the request id; empty when the call carried none
    };
    // Every call passed on so far, oldest first.
    QList<Call> calls() const;
    // The request ids of the calls of one method, oldest first.
    QStringList requestsOf(const QString& method) const;

private:
    void acceptLoop();
    void relay(int client);

    int m_listen = -1;
    quint16 m_port = 0;
    quint16 m_serverPort;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_relays;
    mutable std::mutex m_mutex;
    QString m_lose;
    QList<Call> m_calls;
};

} // namespace zd::test
