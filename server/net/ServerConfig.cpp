/*
 * Turns the server's INI section and the parsed command line into one checked ServerConfig. The
 * caller registers the options with addServerOptions, lets the parser parse, then calls
 * loadServerConfig. That starts from the defaults of the struct and replaces a field only after
 * its text has passed its check. The first bad value ends the load with a message in *error, so a
 * half-filled configuration never reaches the caller. Some limits and the TLS files are read from
 * the INI alone and have no option.
 */
#include "server/net/ServerConfig.h"

#include "platform/settings/IniFile.h"

#include <QDir>
#include <QThread>

namespace zd::server {

namespace {

constexpr int kMaxWorkers = 256;
constexpr qint64 kMinFrameLimit = 1024;
// 4294967295, the largest unsigned 32-bit number. It does not fit an int, so the limits are
// handled as qint64 throughout.
constexpr qint64 kMaxFrameLimit = 0xFFFFFFFFLL;

// Built on the first call and shared afterwards, as are the options below: addServerOptions
// registers the same object that loadServerConfig later looks up, so the names cannot drift apart.
const QCommandLineOption& portOption()
{
    static const QCommandLineOption o(QStringLiteral("port"),
                                      QStringLiteral("TCP port to listen on (0: any free port)."),
                                      QStringLiteral("N"));
    return o;
}

const QCommandLineOption& listenOption()
{
    static const QCommandLineOption o(QStringLiteral("listen"),
                                      QStringLiteral("Address to listen on (default: every address)."),
                                      QStringLiteral("ADDRESS"));
    return o;
}

const QCommandLineOption& dbOption()
{
    static const QCommandLineOption o(QStringLiteral("db"), QStringLiteral("Database file."),
                                      QStringLiteral("FILE"));
    return o;
}

const QCommandLineOption& passwordOption()
{
    static const QCommandLineOption o(QStringLiteral("password"), QStringLiteral("Connection password."),
                                      QStringLiteral("TEXT"));
    return o;
}

const QCommandLineOption& workersOption()
{
    static const QCommandLineOption o(QStringLiteral("workers"), QStringLiteral("Worker threads."),
                                      QStringLiteral("N"));
    return o;
}

const QCommandLineOption& sessionIdleOption()
{
    static const QCommandLineOption o(QStringLiteral("session-idle"),
                                      QStringLiteral("Seconds an unused login lasts."), QStringLiteral("S"));
    return o;
}

const QCommandLineOption& plainOption()
{
    static const QCommandLineOption o(QStringLiteral("plain"),
                                      QStringLiteral("Plain TCP without TLS (tests of the bare protocol)."));
    return o;
}

// Parses a whole decimal number within low and high, both included. Surrounding blanks are
// dropped, so " 8080 " gives 8080, while an empty text, "80a", "0x50" or a number too large for
// qint64 gives nothing.
std::optional<qint64> number(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    // ok must be tested as well: a failed conversion yields 0, which would pass wherever low is 0,
    // as for port and workers.
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// With 8 processors this gives 9; with one, or when Qt cannot detect the number and reports 1, it
// gives 2.
int defaultWorkers()
{
    // One more than processors: a worker that waits for a lock leaves its processor to the next.
    return std::max(2, QThread::idealThreadCount() + 1);
}

void addServerOptions(QCommandLineParser& parser)
{
    // Must run before the parser parses, or these options would be rejected as unknown.
    parser.addOptions({portOption(), listenOption(), dbOption(), passwordOption(), workersOption(),
                       sessionIdleOption(), plainOption()});
}

std::optional<ServerConfig> loadServerConfig(const QCommandLineParser& parser, const QString& folder,
                                             QString* error)
{
    const QDir dir(folder);
    const IniFile ini(dir.filePath(QString::fromLatin1(kServerIni)));
    const QString section = QString::fromLatin1(kServerSection);
    ServerConfig config;

    // Nothing comes back only when neither source names the setting, and the default then stays.
    // An option given with an empty value still counts as set. When the option is set the INI is
    // not consulted, so a bad INI value behind it raises no error.
    auto setting = [&](const char* key, const QCommandLineOption& option) -> std::optional<QString> {
        if (parser.isSet(option)) {
            return parser.value(option);
        }
        if (ini.valueExists(section, QString::fromLatin1(key))) {
            return ini.readString(section, QString::fromLatin1(key));
        }
        return std::nullopt;
    };
    // Returns the bare nullopt, which converts to the result type of the function, so each check
    // can report and leave in one statement. error is written without a null check and must point
    // to a string.
    auto bad = [&](const QString& what) {
        *error = what;
        return std::nullopt;
    };

    if (const auto text = setting("port", portOption())) {
        const auto value = number(*text, 0, 65535);
        if (!value) {
            return bad(QStringLiteral("port must be a number from 0 to 65535, not \"%1\"").arg(*text));
        }
        // The range check above makes this narrowing lossless.
        config.port = quint16(*value);
    }
    if (const auto text = setting("listen", listenOption())) {
        // Parses a literal address and looks up no names, so "localhost" is refused.
        if (!config.listenAddress.setAddress(text->trimmed())) {
            return bad(QStringLiteral("listen must be an IP address of this machine, not \"%1\"").arg(*text));
        }
    }
    if (const auto text = setting("workers", workersOption())) {
        const auto value = number(*text, 0, kMaxWorkers);
        if (!value) {
            return bad(QStringLiteral("workers must be a number from 0 to %1, not \"%2\"")
                           .arg(QString::number(kMaxWorkers), *text));
        }
        config.workers = int(*value);
    }
    // Reached by the default of the struct as well as by an explicit 0: both mean a count chosen
    // from the processors.
    if (config.workers == 0) {
        config.workers = defaultWorkers();
    }
    if (ini.valueExists(section, QStringLiteral("frame_limit"))) {
        const QString text = ini.readString(section, QStringLiteral("frame_limit"));
        const auto value = number(text, kMinFrameLimit, kMaxFrameLimit);
        if (!value) {
            return bad(QStringLiteral("frame_limit must be a number from %1 to %2, not \"%3\"")
                           .arg(QString::number(kMinFrameLimit), QString::number(kMaxFrameLimit), text));
        }
        config.frameLimit = *value;
    }
    if (ini.valueExists(section, QStringLiteral("answer_limit"))) {
        const QString text = ini.readString(section, QStringLiteral("answer_limit"));
        // Shares the bounds of frame_limit, but the two are independent: neither is compared with
        // the other.
        const auto value = number(text, kMinFrameLimit, kMaxFrameLimit);
        if (!value) {
            return bad(QStringLiteral("answer_limit must be a number from %1 to %2, not \"%3\"")
                           .arg(QString::number(kMinFrameLimit), QString::number(kMaxFrameLimit), text));
        }
        config.answerLimit = *value;
    }
    if (ini.valueExists(section, QStringLiteral("opening_timeout"))) {
        const QString text = ini.readString(section, QStringLiteral("opening_timeout"));
        // The lower bound of 1 means the timeout cannot be switched off with 0.
        const auto value = number(text, 1, 3600);
        if (!value) {
            return bad(
                QStringLiteral("opening_timeout must be a number of seconds from 1 to 3600, not \"%1\"")
                    .arg(text));
        }
        config.openingTimeoutSeconds = int(*value);
    }
    if (ini.valueExists(section, QStringLiteral("peer_connections"))) {
        const QString text = ini.readString(section, QStringLiteral("peer_connections"));
        const auto value = number(text, 1, 100000);
        if (!value) {
            return bad(
                QStringLiteral("peer_connections must be a number from 1 to 100000, not \"%1\"").arg(text));
        }
        config.connectionsPerPeer = int(*value);
    }
    if (ini.valueExists(section, QStringLiteral("sql_value_limit"))) {
        const QString text = ini.readString(section, QStringLiteral("sql_value_limit"));
        // The product is computed as int and 67108864 fits; a bound of 2 GiB or more would need a
        // qint64 factor. The message repeats the figure as text, so change both together.
        const auto value = number(text, 1024, 64 * 1024 * 1024);
        if (!value) {
            return bad(
                QStringLiteral("sql_value_limit must be a number of bytes from 1024 to 67108864, not \"%1\"")
                    .arg(text));
        }
        config.sqlValueLimit = *value;
    }
    // The INI key has an underscore, the option a hyphen: session_idle and --session-idle.
    if (const auto text = setting("session_idle", sessionIdleOption())) {
        const auto value = number(*text, 1, 366 * 86400);
        if (!value) {
            return bad(
                QStringLiteral("session_idle must be a number of seconds from 1 to 31622400, not \"%1\"")
                    .arg(*text));
        }
        config.sessionIdleSeconds = *value;
    }
    if (const auto text = setting("password", passwordOption())) {
        // Nothing is trimmed here, unlike the numbers and the address: blanks in the text passed
        // on are part of the password.
        if (text->isEmpty()) {
            return bad(QStringLiteral("the connection password must not be empty"));
        }
        config.password = *text;
    }
    if (parser.isSet(dbOption())) {
        // absoluteFilePath would turn an empty name into the working folder itself, so it is
        // refused. An empty name in the INI falls back to the default file instead.
        if (parser.value(dbOption()).isEmpty()) {
            return bad(QStringLiteral("the database file must not be empty"));
        }
        config.databasePath = QDir::current().absoluteFilePath(parser.value(dbOption()));
    } else {
        const QString file =
            ini.readString(section, QStringLiteral("database"), QString::fromLatin1(kDefaultDatabase));
        config.databasePath =
            dir.absoluteFilePath(file.isEmpty() ? QString::fromLatin1(kDefaultDatabase) : file);
    }
    // Either source can turn plain TCP on, but the command line cannot turn off what the INI asks
    // for. The certificate settings below are checked in both cases.
    config.plain = parser.isSet(plainOption()) || ini.readBool(section, QStringLiteral("plain"), false);
    const QString certificate = ini.readString(section, QStringLiteral("tls_certificate")).trimmed();
    const QString key = ini.readString(section, QStringLiteral("tls_key")).trimmed();
    // Differs when exactly one of the two is named. Both were trimmed, so a value of blanks counts
    // as not named.
    if (certificate.isEmpty() != key.isEmpty()) {
        return bad(QStringLiteral("tls_certificate and tls_key go together: name both or neither"));
    }
    // The pair check above lets the certificate alone decide this for the key too.
    config.makeCertificate = certificate.isEmpty();
    config.certificatePath =
        dir.absoluteFilePath(certificate.isEmpty() ? QString::fromLatin1(kServerCertificate) : certificate);
    config.keyPath = dir.absoluteFilePath(key.isEmpty() ? QString::fromLatin1(kServerKey) : key);
    return config;
}

} // namespace zd::server
