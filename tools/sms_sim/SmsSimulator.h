#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QStringList>
#include <optional>

class QSslServer;
class QTcpSocket;

// An SMS gateway for tests and demos, speaking the gateway protocol over TLS. It keeps accounts
// with their balances, refuses texts with banned words and numbers set to fail, forgets its
// logins on demand, and writes what it receives to a journal (GBK, one line per request).
class SmsSimulator : public QObject
{
    Q_OBJECT
public:
    struct Account
    {
        QByteArray password; // GBK
        qint64 balance = 0;  // tenths of a message
    };

    explicit SmsSimulator(QObject* parent = nullptr);

    void setTls(const QSslConfiguration& config) { m_tls = config; }
    void addAccount(const QByteArray& name, const Account& account) { m_accounts.insert(name, account); }
    void setBalance(const QByteArray& name, qint64 tenths);
    void ban(const QString& word) { m_banned.append(word); }
    void failNumber(const QByteArray& number) { m_failing.insert(number); }
    void clearFailingNumbers() { m_failing.clear(); }
    // Every send answers this code and delivers nothing; nothing restores normal sending.
    void forceSendResult(std::optional<int> code) { m_forcedSend = code; }
    void forgetSessions() { m_sessions.clear(); }
    void setAnswerDelay(int ms) { m_delayMs = ms; }
    bool openJournal(const QString& path);

    bool listen(const QString& address, quint16 port);
    quint16 port() const;

    // One control line: "forget-sessions", "balance <account> <tenths>", "ban <word>",
    // "fail <number>", "clear-fails", "send-result <code>|off", "delay <ms>". False when unknown.
    bool control(const QString& line);

    // The answer to one request, journalled.
    QCborMap handle(const QCborMap& request);

private:
    void accept();
    void serve(QTcpSocket* socket);
    std::optional<QByteArray> accountOf(const QCborMap& request) const;
    QCborMap login(const QCborMap& request);
    QCborMap check(const QByteArray& account, const QByteArray& text);
    QCborMap send(const QByteArray& account, const QCborMap& request);
    QString bannedWordIn(const QByteArray& text) const;
    void journal(const QList<QByteArray>& fields);

    QSslServer* m_server;
    QSslConfiguration m_tls;
    QHash<QByteArray, Account> m_accounts;
    QHash<QByteArray, QByteArray> m_sessions; // token -> account
    QStringList m_banned;
    QSet<QByteArray> m_failing;
    std::optional<int> m_forcedSend;
    int m_delayMs = 0;
    QFile m_journal;
};
