#include "ClientTestSupport.h"

#include "client/core/ServerConnection.h"
#include "client/core/ServerTrust.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/MessageBox.h"
#include "platform/wire/TlsStream.h"
#include "platform/wire/WireError.h"
#include "tests/fixtures/SmsSimulatorProcess.h"

#include <QFile>
#include <QTemporaryDir>

using namespace zd::test;

namespace {

const QString kPassword = QStringLiteral("trust-pw-5");

// A TLS server whose settings, and so its certificate, are in a folder of its own: for the client
// it is a chain's server, not the local one.
class client_ServerTrust : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        setPlainWireForTests(false);
        ASSERT_TRUE(serverHome.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZADUVA_HOME"), serverHome.path());
        server = std::make_unique<ServerProcess>(
            QStringList{"--port", "0", "--db", "@DIR@/t.db", "--password", kPassword, "--workers", "2"},
            environment);
        ASSERT_TRUE(server->waitReady()) << server->log().toStdString();
    }
    void TearDown() override
    {
        server.reset();
        ClientTest::TearDown();
    }

    QString serverCertificate() const
    {
        return serverHome.filePath(QStringLiteral("Marovi_Zaduva_Server.crt"));
    }
    QString where() const { return QStringLiteral("127.0.0.1:") + QString::number(server->port()); }
    QString pinned() const { return home->read(kKnownServers, kKnownServersSection, where()); }

    // Opens a connection as the client's call layer does; the error text, empty when it opened.
    QString connectError(const QString& host = QStringLiteral("127.0.0.1"))
    {
        ServerConnection connection;
        connection.setParams(host, QString::number(server->port()), QStringLiteral("marovi-TRUST"),
                             kPassword);
        try {
            connection.open();
            connection.close();
            return {};
        } catch (const zd::WireError& e) {
            return e.message();
        }
    }

    // A server of that address that made itself a new certificate (reinstalled, or an impostor).
    void replaceCertificate()
    {
        QFile::remove(serverCertificate());
        QFile::remove(serverHome.filePath(QStringLiteral("Marovi_Zaduva_Server.key")));
        ASSERT_TRUE(server->restart()) << server->log().toStdString();
    }

    QTemporaryDir serverHome;
    std::unique_ptr<ServerProcess> server;
};

// Trust on first use: the first certificate is kept per address and port, the same one is
// trusted again, and another one is refused with a message that says what to do.
TEST_F(client_ServerTrust, FirstCertificateIsPinnedAndAChangedOneRefused)
{
    const QString fingerprint = zd::certificateFileFingerprint(serverCertificate());
    EXPECT_EQ(connectError(), QString());
    EXPECT_EQ(pinned(), fingerprint);
    EXPECT_EQ(connectError(), QString());

    replaceCertificate();
    const QString refusal = connectError();
    EXPECT_TRUE(refusal.contains(QLatin1String("refused")) && refusal.contains(kKnownServers) &&
                refusal.contains(fingerprint))
        << refusal.toStdString();
    EXPECT_EQ(pinned(), fingerprint) << "a refused certificate is not taken in its place";

    // The start-up shows the reason instead of only asking for another address.
    zd::MessageBox::clearRecords();
    GetGUID();
    EXPECT_FALSE(Load_Server(QStringLiteral("127.0.0.1"), QString::number(server->port())));
    const QList<zd::MessageBox::Record> shown = zd::MessageBox::records();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(kKnownServers)) << shown[0].text.toStdString();

    // The shop removes the old line after renewing the certificate on purpose.
    zd::IniFile(home->filePath(kKnownServers)).writeString(kKnownServersSection, where(), QString());
    EXPECT_EQ(connectError(), QString());
    EXPECT_EQ(pinned(), zd::certificateFileFingerprint(serverCertificate()));
}

TEST_F(client_ServerTrust, SettingsNameTheFingerprintOrTheCa)
{
    const QString fingerprint = zd::certificateFileFingerprint(serverCertificate());
    QString colonless = fingerprint.toLower();
    colonless.remove(u':');
    const struct
    {
        const char* what;
        const char* key;
        QString value;
        bool opens;
    } cases[] = {
        {"its fingerprint", "tls_fingerprint", fingerprint, true},
        {"its fingerprint, lower case without colons", "tls_fingerprint", colonless, true},
        {"another fingerprint", "tls_fingerprint",
         QString(fingerprint).replace(0, 2, fingerprint.startsWith("00") ? "11" : "00"), false},
        {"a CA that did not sign it", "tls_ca_file", testCertificates().caFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        home->write("SysSetup.ini", "user", c.key, c.value);
        const QString error = connectError();
        EXPECT_EQ(error.isEmpty(), c.opens) << error.toStdString();
        EXPECT_EQ(pinned(), QString()) << "a named trust keeps no first-use pin";
        home->write("SysSetup.ini", "user", c.key, "");
    }
    // A client that speaks the bare protocol is not answered at all.
    setPlainWireForTests(true);
    EXPECT_FALSE(connectError().isEmpty());
    EXPECT_EQ(pinned(), QString());
}

// The shop's own server, started by the client from the same settings folder, is trusted by the
// certificate file it keeps there, also after it made a new one: no pin to refuse it by.
TEST_F(client_ServerTrust, LocalServerIsTrustedByItsCertificateFile)
{
    ASSERT_TRUE(QFile::copy(serverCertificate(), home->filePath(kLocalServerCertificate)));
    EXPECT_EQ(connectError(), QString());
    EXPECT_EQ(pinned(), QString());

    replaceCertificate();
    QFile::remove(home->filePath(kLocalServerCertificate));
    ASSERT_TRUE(QFile::copy(serverCertificate(), home->filePath(kLocalServerCertificate)));
    EXPECT_EQ(connectError(), QString());
    EXPECT_EQ(pinned(), QString());
}

} // namespace
