#include "platform/settings/SettingsDir.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/operators.h"
#include "server/net/Log.h"
#include "server/net/Server.h"
#include "server/net/ServerConfig.h"
#include "server/store/Checkpointer.h"
#include "server/store/Connection.h"
#include "server/store/SqliteSetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <malloc.h>

#include <csignal>
#include <optional>

int main(int argc, char** argv)
{
    // A client that goes away mid-answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // A worker's page cache is dropped whenever another worker has committed, and refilled by the
    // next call: freed memory stays with the process rather than go back to the system and fault
    // in again, each return stopping every thread of the server to flush its address mappings.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    // The plain event loop: the server needs none of the desktop's, and each pass costs less.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Marovi_Zaduva_Server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Application server"));
    parser.addHelpOption();
    zd::server::addServerOptions(parser);
    // For tests and demos that book on fixed days: while the file holds a time
    // "yyyy-mm-dd hh:mm:ss", that is the server's clock; otherwise the system's.
    const QCommandLineOption clockFile(QStringLiteral("clock-file"),
                                       QStringLiteral("Take the time from this file while it holds one."),
                                       QStringLiteral("file"));
    parser.addOption(clockFile);
    parser.process(app);
    if (parser.isSet(clockFile)) {
        zd::server::setServerClock([path = parser.value(clockFile)] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QDateTime at = QDateTime::fromString(QString::fromLatin1(file.readLine(64)).trimmed(),
                                                           QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (at.isValid())
                    return at;
            }
            return QDateTime::currentDateTime();
        });
    }

    // Before SQLite is touched at all: the set-up is refused once the library has started.
    QString error = zd::store::setUpSqlite();
    if (!error.isEmpty()) {
        zd::server::logLine(error);
        return 1;
    }
    const std::optional<zd::server::ServerConfig> config =
        zd::server::loadServerConfig(parser, zd::SettingsDir::folder(), &error);
    if (!config) {
        zd::server::logLine(error);
        return 2;
    }

    // Once, before any worker opens the file: an older database is brought up to date and a new
    // one gets its tables and seeds.
    try {
        zd::server::prepareStoreAtStart(config->databasePath);
    } catch (const zd::store::StoreError& e) {
        zd::server::logLine(
            QStringLiteral("cannot prepare the database %1: %2").arg(config->databasePath, e.message()));
        return 1;
    }

    // The workers' commits leave the WAL checkpoints to it; destroyed after the server, it runs
    // the last one.
    std::optional<zd::store::Checkpointer> checkpointer;
    try {
        checkpointer.emplace(config->databasePath);
    } catch (const zd::store::StoreError& e) {
        zd::server::logLine(
            QStringLiteral("cannot start the checkpoints of %1: %2").arg(config->databasePath, e.message()));
        return 1;
    }

    zd::server::sessionBook().setIdleLimit(std::chrono::seconds(config->sessionIdleSeconds));
    zd::server::Dispatcher dispatcher;
    zd::server::registerAllMethods(dispatcher);
    zd::server::Server server(*config,
                              [&dispatcher](zd::server::CallContext& context, const zd::CallRequest& call) {
                                  return dispatcher.dispatch(context, call);
                              });
    server.setWorkerInit([valueLimit = config->sqlValueLimit](zd::server::WorkerContext& worker) {
        worker.store = zd::server::openWorkerStore(worker.databasePath, valueLimit);
    });
    server.setLimitedCalls(zd::server::isGenericSql);
    if (!server.start(&error)) {
        zd::server::logLine(error);
        return 1;
    }
    zd::server::logLine(
        QStringLiteral("database %1, %2 workers, %3")
            .arg(config->databasePath, QString::number(config->workers), zd::store::sqliteDescription()));
    if (config->plain)
        zd::server::logLine(QStringLiteral("plain TCP without TLS, as asked"));
    else
        zd::server::logLine(QStringLiteral("TLS with the certificate %1, SHA-256 %2")
                                .arg(config->certificatePath, server.certificateFingerprint()));
    zd::server::logLine(QStringLiteral("listening on %1").arg(server.port()));
    return app.exec();
}
