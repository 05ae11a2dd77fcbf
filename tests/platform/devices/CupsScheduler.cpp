/*
 * Runs a private cupsd for tests. start picks an unused loopback port, writes the two
 * configuration files into a temporary folder, launches the daemon and probes the port until it
 * accepts a connection; only then do m_port and the CUPS client library point to it. addRawQueue
 * needs that server address, so it comes after a successful start. Failures leave their reason in
 * m_error, and the destructor stops the daemon before the folder is removed.
 */
#include "tests/platform/devices/CupsScheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zd::test {

namespace {

// A port nobody listens on just now.
quint16 freePort()
{
    // The zeroed port in the address makes the kernel choose one at bind, and getsockname reads it
    // back. The socket is closed before returning so that cupsd can bind the same port; 0 means
    // that no port was found.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool writeFile(const QString& path, const QString& text)
{
    // Truncating matters because a second start attempt writes the same files again with another
    // port.
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

} // namespace

// QTemporaryDir makes its folder for the owner alone; this widens the mode to 0755 before cupsd
// first runs.
CupsScheduler::CupsScheduler()
{
    // The backends run as the scheduler's unprivileged user and must reach the spool.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
}

// Asks cupsd to end, and kills it after five seconds without success. The null server then brings
// back the library's default. CUPS keeps the server name per thread, so this belongs on the thread
// that called start.
CupsScheduler::~CupsScheduler()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
    cupsSetServer(nullptr);
}

// Holds port 0 until startOnce has reached the daemon.
QString CupsScheduler::server() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(m_port);
}

// Runs once for each start attempt; mkpath also succeeds for folders left by the attempt before.
bool CupsScheduler::writeConfiguration(quint16 port)
{
    const QString root = m_dir.path();
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "ppd"}) {
        if (!QDir(root).mkpath(QString::fromLatin1(sub))) {
            m_error = QStringLiteral("cannot make the scheduler's folders in ") + root;
            return false;
        }
    }
    const QString conf = QStringLiteral("Listen 127.0.0.1:") + QString::number(port) +
                         QStringLiteral("\n"
                                        "LogLevel warn\n"
                                        "Browsing No\n"
                                        "WebInterface No\n"
                                        "DefaultAuthType None\n"
                                        "<Location />\n  Order allow,deny\n  Allow from all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                        "    Allow from all\n  </Limit>\n</Policy>\n");
    // cupsd takes its locations from cups-files.conf, apart from cupsd.conf. Each path gets the
    // temporary folder in front, so the spool becomes that folder plus /spool; a key left out
    // would fall back to the system's own place.
    const struct
    {
        const char* key;
        const char* path;
    } places[] = {{"ServerRoot", ""},
                  {"RequestRoot", "/spool"},
                  {"TempDir", "/tmp"},
                  {"CacheDir", "/cache"},
                  {"StateDir", "/state"},
                  {"AccessLog", "/log/access_log"},
                  {"ErrorLog", "/log/error_log"},
                  {"PageLog", "/log/page_log"}};
    QString files;
    for (const auto& p : places)
        files += QString::fromLatin1(p.key) + u' ' + root + QString::fromLatin1(p.path) + u'\n';
    if (!writeFile(root + QStringLiteral("/cupsd.conf"), conf) ||
        !writeFile(root + QStringLiteral("/cups-files.conf"), files)) {
        m_error = QStringLiteral("cannot write the scheduler's configuration in ") + root;
        return false;
    }
    return true;
}

// Gives the last 2000 bytes of the error log, or nothing while there is no log. Messages carry
// this text because the log goes away with the temporary folder.
QString CupsScheduler::logTail() const
{
    QFile log(m_dir.filePath(QStringLiteral("log/error_log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll().right(2000));
}

bool CupsScheduler::startOnce(quint16 port)
{
    if (!writeConfiguration(port))
        return false;
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // With -f the daemon stays in the foreground; otherwise it would detach and m_cupsd would lose
    // hold of the real process.
    m_cupsd.start(QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/usr/local/sbin"}),
                  {QStringLiteral("-f"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("cupsd.conf")),
                   QStringLiteral("-s"), m_dir.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(5000)) {
        m_error = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        if (m_cupsd.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("cupsd ended at once: ") + QString::fromLocal8Bit(m_cupsd.readAll()) +
                      logTail();
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (probe.waitForConnected(200)) {
            // server() builds its text from m_port, so the port must be set before the library is
            // given the address.
            m_port = port;
            cupsSetServer(server().toUtf8().constData());
            return true;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("cupsd did not answer on port ") + QString::number(port) + logTail();
    // Waiting after the kill matters, since the same QProcess cannot be started again for the next
    // attempt while it still runs.
    m_cupsd.kill();
    m_cupsd.waitForFinished(5000);
    return false;
}

bool CupsScheduler::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the scheduler");
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/usr/local/sbin"}).isEmpty()) {
        m_error = QStringLiteral("cupsd is not installed (scripts/deps.sh installs it)");
        return false;
    }
    // The free port may be taken between the probe and the scheduler's bind: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt gets a new port; after three failures m_error holds the reason of the last
        // one.
        if (startOnce(freePort()))
            return true;
    }
    return false;
}

bool CupsScheduler::addRawQueue(const QString& name, const QString& deviceUri)
{
    QProcess lpadmin;
    lpadmin.setProcessChannelMode(QProcess::MergedChannels);
    // The position of -E counts: after -p it enables the queue and lets it accept jobs, while
    // before it lpadmin would ask for encryption. Naming no driver is what makes the queue raw.
    lpadmin.start(QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin", "/usr/bin"}),
                  {QStringLiteral("-h"), server(), QStringLiteral("-p"), name, QStringLiteral("-E"),
                   QStringLiteral("-v"), deviceUri});
    // The exit code means something only after a normal exit, so a crash is tested first.
    // waitForFinished is also false when lpadmin could not be started at all.
    if (!lpadmin.waitForFinished(30000) || lpadmin.exitStatus() != QProcess::NormalExit ||
        lpadmin.exitCode() != 0) {
        m_error = QStringLiteral("lpadmin failed: ") + QString::fromLocal8Bit(lpadmin.readAll()) +
                  lpadmin.errorString() + logTail();
        return false;
    }
    return true;
}

} // namespace zd::test
