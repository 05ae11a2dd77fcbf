// The SMS gateway simulator: serves the gateway protocol over TLS on a local port.
//
//   sms_sim --cert server.pem --key server.key [--port 9902] [--listen 127.0.0.1]
//           [--account NAME:PASSWORD[:TENTHS]]... [--ban WORD]... [--fail NUMBER]...
//           [--send-result CODE] [--journal FILE]
//
// Prints "listening on <port>" to standard error once it accepts connections (port 0 picks a
// free one). Control lines on standard input (see SmsSimulator::control) change its state; each
// is confirmed with "done <line>" on standard error.
#include "platform/data/GbkText.h"
#include "platform/devices/SmsProtocol.h"
#include "tools/sms_sim/SmsSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslKey>

#include <cstdio>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "sms_sim: %s\n", message.toLocal8Bit().constData());
    std::exit(2);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + path);
    }
    return file.readAll();
}

QSslConfiguration tlsConfiguration(const QString& certPath, const QString& keyPath)
{
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readFile(certPath), QSsl::Pem);
    QSslKey key(readFile(keyPath), QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) {
        key = QSslKey(readFile(keyPath), QSsl::Ec, QSsl::Pem);
    }
    if (chain.isEmpty() || key.isNull()) {
        fail(QStringLiteral("no certificate or key"));
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    return config;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption certOption("cert", "Server certificate chain (PEM).", "file");
    const QCommandLineOption keyOption("key", "Private key of the certificate (PEM).", "file");
    const QCommandLineOption portOption("port", "Port to listen on; 0 picks one.", "port",
                                        QString::number(zd::sms::kDefaultPort));
    const QCommandLineOption listenOption("listen", "Address to listen on.", "address", "127.0.0.1");
    const QCommandLineOption accountOption("account", "An account: name:password[:tenths].", "spec");
    const QCommandLineOption banOption("ban", "A word the gateway refuses.", "word");
    const QCommandLineOption failOption("fail", "A number whose messages are refused.", "number");
    const QCommandLineOption resultOption("send-result", "Answer every send with this code.", "code");
    const QCommandLineOption journalOption("journal", "File that records every request.", "file");
    parser.addOptions({certOption, keyOption, portOption, listenOption, accountOption, banOption, failOption,
                       resultOption, journalOption});
    parser.process(app);
    if (!parser.isSet(certOption) || !parser.isSet(keyOption)) {
        fail(QStringLiteral("--cert and --key are required"));
    }

    SmsSimulator simulator;
    simulator.setTls(tlsConfiguration(parser.value(certOption), parser.value(keyOption)));
    for (const QString& spec : parser.values(accountOption)) {
        const QStringList parts = spec.split(u':');
        if (parts.size() < 2 || parts.size() > 3 || parts[0].isEmpty()) {
            fail(QStringLiteral("bad account ") + parts.value(0));
        }
        bool ok = true;
        const qint64 tenths = parts.size() == 3 ? parts[2].toLongLong(&ok) : 1000;
        if (!ok) {
            fail(QStringLiteral("bad balance for ") + parts[0]);
        }
        simulator.addAccount(zd::toGbk(parts[0]), {zd::toGbk(parts[1]), tenths});
    }
    for (const QString& word : parser.values(banOption)) {
        simulator.ban(word);
    }
    for (const QString& number : parser.values(failOption)) {
        simulator.failNumber(number.toLatin1());
    }
    if (parser.isSet(resultOption)) {
        simulator.forceSendResult(parser.value(resultOption).toInt());
    }
    if (parser.isSet(journalOption) && !simulator.openJournal(parser.value(journalOption))) {
        fail(QStringLiteral("cannot open the journal"));
    }
    if (!simulator.listen(parser.value(listenOption), quint16(parser.value(portOption).toUInt()))) {
        fail(QStringLiteral("cannot listen"));
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString command = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const bool ok = simulator.control(command);
            std::fprintf(stderr, "%s %s\n", ok ? "done" : "unknown", command.toUtf8().constData());
        }
    });

    std::fprintf(stderr, "listening on %u\n", unsigned(simulator.port()));
    return app.exec();
}
