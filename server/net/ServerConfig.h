#pragma once

#include "platform/wire/Frame.h"
#include "platform/wire/Messages.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QString>
#include <optional>

namespace zd::server {

inline constexpr char kServerIni[] = "Marovi_Zaduva_Server.ini";
inline constexpr char kServerSection[] = "server";
inline constexpr char kDefaultDatabase[] = "Marovi_Zaduva.db";
// The certificate and key the server makes on its first start, in its settings folder.
inline constexpr char kServerCertificate[] = "Marovi_Zaduva_Server.crt";
inline constexpr char kServerKey[] = "Marovi_Zaduva_Server.key";
// The default bound of a text or blob written through client SQL: far above any remark or
// template; pictures go through their own method, under the store's general value limit.
inline constexpr qint64 kDefaultSqlValueLimit = 1024 * 1024;

struct ServerConfig
{
    quint16 port = kDefaultPort; // 0: any free port
    // Every address by default, as a chain's server needs; 127.0.0.1 for a server of one machine.
    QHostAddress listenAddress = QHostAddress(QHostAddress::Any);
    QString databasePath;
    QString password = QString::fromLatin1(kDefaultConnectionPassword);
    int workers = 0;
    // The longest frame a client may send.
    qint64 frameLimit = kDefaultFrameLimit;
    // The longest answer this server sends: a report over all days of a large shop is far longer
    // than anything a client sends, and a client accepts that much from its own server.
    qint64 answerLimit = kDefaultAnswerLimit;
    // A connection that has not opened within this time is closed.
    int openingTimeoutSeconds = 30;
    // Connections one peer address may hold at once; a branch behind one address has a few desks.
    int connectionsPerPeer = 64;
    // The longest text or blob, in bytes, that one value written through client SQL may hold.
    qint64 sqlValueLimit = kDefaultSqlValueLimit;
    // A login unused for this long ends; its client logs in again.
    qint64 sessionIdleSeconds = 12 * 3600;
    // TLS with this certificate and key (PEM); plain TCP only when asked for by name.
    QString certificatePath;
    QString keyPath;
    bool makeCertificate = true; // neither was named: made on the first start
    bool plain = false;
};

// One more than the processors this process may use, at least 2.
int defaultWorkers();

void addServerOptions(QCommandLineParser& parser);

// The INI file kServerIni in folder, section [server] (port, listen, database, password, workers,
// frame_limit, answer_limit, opening_timeout in seconds, peer_connections, sql_value_limit in bytes,
// session_idle in seconds, tls_certificate and tls_key, plain), then the options of the parsed command line
// over it. A relative database in the INI is taken from folder, one on the command line from the working
// folder. Nothing, and *error, when a value is out of range.
std::optional<ServerConfig> loadServerConfig(const QCommandLineParser& parser, const QString& folder,
                                             QString* error);

} // namespace zd::server
