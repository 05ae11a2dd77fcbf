/*
 * Loads the TLS files of the simulators and feeds them commands from standard input. Startup
 * problems end the process through fail with exit code 2, so callers of simulatorFile and
 * simulatorTls need no error handling. watchControlLines relies on the Qt event loop: a command
 * runs between other events, not in a thread of its own.
 */
#include "tools/sim_support/SimulatorSupport.h"

#include <QFile>
#include <QSocketNotifier>
#include <QSslKey>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* program, const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", program, message.toLocal8Bit().constData());
    std::exit(2);
}

} // namespace

QByteArray simulatorFile(const QString& path, const char* program)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(program, QStringLiteral("cannot read ") + path);
    }
    return file.readAll();
}

QSslConfiguration simulatorTls(const QString& certPath, const QString& keyPath, const char* program)
{
    const QList<QSslCertificate> chain =
        QSslCertificate::fromData(simulatorFile(certPath, program), QSsl::Pem);
    const QByteArray keyBytes = simulatorFile(keyPath, program);
    // QSslKey must be told the algorithm, so the bytes are tried as RSA first and as EC when that
    // gives a null key.
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) {
        key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    }
    if (chain.isEmpty() || key.isNull()) {
        fail(program, QStringLiteral("no certificate or key"));
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    return config;
}

void watchControlLines(QObject* context, std::function<bool(const QString&)> control)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, context, [input, pending, control] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so the notifier would fire without
            // end if left on.
            input->setEnabled(false);
            return;
        }
        pending->append(buffer, n);
        // A read may stop in the middle of a line: after "a\nb" the command a runs and b waits for
        // the rest.
        for (qsizetype end = pending->indexOf('\n'); end >= 0; end = pending->indexOf('\n')) {
            const QString command = QString::fromUtf8(pending->left(end)).trimmed();
            pending->remove(0, end + 1);
            const bool ok = control(command);
            std::fprintf(stderr, "%s %s\n", ok ? "done" : "unknown", command.toUtf8().constData());
        }
    });
}
