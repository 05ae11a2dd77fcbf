/*
 * Builds the stream factory the transport connects with and decides which server certificate is
 * accepted. At each TLS connect the factory installs one check in the trust settings: against the
 * configured fingerprint if there is one, otherwise against the local server's certificate file
 * and then the list of known servers. A check accepts by returning and refuses by throwing.
 * Fingerprints are compared through normalised(), so their notation does not matter.
 */
#include "client/core/ServerTrust.h"

#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/wire/TcpStream.h"
#include "platform/wire/TlsStream.h"
#include "platform/wire/WireError.h"

#include <QCoreApplication>
#include <QDir>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_plainWire{false};

// Judges the text alone, without a name lookup: a host name other than "localhost" is not
// loopback, even if it resolves to 127.0.0.1.
bool isLoopback(const QString& host)
{
    const QString name = host.trimmed();
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = name.toLatin1();
    in_addr v4{};
    in6_addr v6{};
    return (::inet_pton(AF_INET, text.constData(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) ||
           (::inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6));
}

// The fingerprint of the certificate the local server made, or empty.
QString localServerFingerprint()
{
    const QString folder = zd::SettingsDir::folderOf(QCoreApplication::applicationDirPath());
    return zd::certificateFileFingerprint(
        QDir(folder).filePath(QString::fromLatin1(kLocalServerCertificate)));
}

// Brings both notations to one form: "ab:cd 01" becomes "ABCD01".
QString normalised(const QString& fingerprint)
{
    QString hex = fingerprint.trimmed().toUpper();
    hex.remove(u':');
    hex.remove(u' ');
    return hex;
}

void refuse(const QString& where, const QString& shown, const QString& trusted, const QString& how)
{
    throw zd::TrustRefused(QStringLiteral("the server at %1 shows a certificate other than the trusted one "
                                          "(SHA-256 %2, trusted %3): the connection is refused. %4")
                               .arg(where, shown, trusted, how));
}

// Trust on first use, kept per address and port; two threads connecting at once agree on one pin.
void checkKnownServer(const QString& where, const zd::PeerCertificate& peer)
{
    // Held from the read to the write; otherwise two first connects could both find no entry and
    // each store its own pin.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    zd::IniFile known(zd::SettingsDir::filePath(QString::fromLatin1(kKnownServers)));
    const QString section = QString::fromLatin1(kKnownServersSection);
    const QString trusted = known.readString(section, where).trimmed();
    // A blank entry counts as a first contact. The fingerprint must be stored before the server is
    // accepted: if the write failed silently, the next connect would be a first contact again and
    // accept whatever it is shown.
    if (trusted.isEmpty()) {
        if (!known.writeString(section, where, peer.fingerprint))
            throw zd::WireError(QStringLiteral("cannot keep the certificate of the server at %1: %2")
                                    .arg(where, known.errorString()));
        return;
    }
    if (normalised(trusted) != normalised(peer.fingerprint))
        refuse(
            where, peer.fingerprint, trusted,
            QStringLiteral("If the server's certificate was renewed on purpose, remove the line %1 from %2.")
                .arg(where, QString::fromLatin1(kKnownServers)));
}

} // namespace

bool setPlainWireForTests(bool plain)
{
    return g_plainWire.exchange(plain);
}

zd::ClientTransport::StreamFactory serverStreamFactory()
{
    return [](const QString& host, quint16 port, zd::Deadline deadline) -> std::unique_ptr<zd::ByteStream> {
        const zd::IniFile setup(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)));
        const QString section = QString::fromLatin1(zd::SettingsDir::kUserSection);
        if (g_plainWire)
            return zd::TcpStream::connect(host, port, deadline);
        const QString where = host.trimmed() + u':' + QString::number(port);
        zd::TlsTrust trust;
        trust.caFile = setup.readString(section, QStringLiteral("tls_ca_file")).trimmed();
        const QString given = setup.readString(section, QStringLiteral("tls_fingerprint")).trimmed();
        if (!given.isEmpty()) {
            // A configured fingerprint decides alone; neither the local certificate file nor the
            // known servers are consulted.
            trust.pinned = [where, given](const zd::PeerCertificate& peer) {
                if (normalised(peer.fingerprint) != normalised(given))
                    refuse(where, peer.fingerprint, given,
                           QStringLiteral("Check tls_fingerprint in SysSetup.ini."));
            };
        } else {
            const QString local = isLoopback(host) ? localServerFingerprint() : QString();
            trust.pinned = [where, local](const zd::PeerCertificate& peer) {
                // The shop's own server, started by this client from the same folder.
                if (!local.isEmpty() && normalised(peer.fingerprint) == normalised(local))
                    return;
                checkKnownServer(where, peer);
            };
        }
        return zd::TlsStream::connect(host, port, trust, deadline);
    };
}
