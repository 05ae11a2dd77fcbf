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
#include "tools/sim_support/SimulatorSupport.h"
#include "tools/sms_sim/SmsSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Ends the process through std::exit, so main's local objects are not destroyed and callers need
// no return after it. The status 2 differs from the 1 with which QCommandLineParser::process
// leaves on an unknown option.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "sms_sim: %s\n", message.toLocal8Bit().constData());
    std::exit(2);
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
    // Handles --help and unknown options by exiting here, so the code below sees only options
    // declared above.
    parser.process(app);
    if (!parser.isSet(certOption) || !parser.isSet(keyOption)) {
        fail(QStringLiteral("--cert and --key are required"));
    }

    SmsSimulator simulator;
    simulator.setTls(simulatorTls(parser.value(certOption), parser.value(keyOption), "sms_sim"));
    for (const QString& spec : parser.values(accountOption)) {
        // A colon always separates, so neither name nor password can contain one. "demo:pw:25"
        // gives three parts and a balance of 2.5 messages; "demo:pw" gives two and gets 1000
        // tenths, which is 100 messages. An empty password passes, an empty name does not.
        const QStringList parts = spec.split(u':');
        if (parts.size() < 2 || parts.size() > 3 || parts[0].isEmpty()) {
            fail(QStringLiteral("bad account ") + parts.value(0));
        }
        // Stays true when the balance is left out, since only toLongLong writes to it; "demo:pw:"
        // has an empty third part and is refused.
        bool ok = true;
        const qint64 tenths = parts.size() == 3 ? parts[2].toLongLong(&ok) : 1000;
        if (!ok) {
            fail(QStringLiteral("bad balance for ") + parts[0]);
        }
        // Accounts are keyed by the GBK bytes of the name, and a repeated name replaces the
        // earlier entry.
        simulator.addAccount(zd::toGbk(parts[0]), {zd::toGbk(parts[1]), tenths});
    }
    for (const QString& word : parser.values(banOption)) {
        simulator.ban(word);
    }
    for (const QString& number : parser.values(failOption)) {
        simulator.failNumber(number.toLatin1());
    }
    // Tested with isSet because any code, 0 included, switches normal sending off.
    if (parser.isSet(resultOption)) {
        simulator.forceSendResult(parser.value(resultOption).toInt());
    }
    if (parser.isSet(journalOption) && !simulator.openJournal(parser.value(journalOption))) {
        fail(QStringLiteral("cannot open the journal"));
    }
    if (!simulator.listen(parser.value(listenOption), quint16(parser.value(portOption).toUInt()))) {
        fail(QStringLiteral("cannot listen"));
    }

    // The callback holds a reference to the simulator, which lives on main's stack, so it must not
    // be called after main returns.
    watchControlLines(&app, [&simulator](const QString& line) { return simulator.control(line); });

    // Asks the simulator for the port because the option may have been 0. Printing comes after the
    // control lines are hooked up, so a script that waits for this line can send them straight
    // away.
    std::fprintf(stderr, "listening on %u\n", unsigned(simulator.port()));
    return app.exec();
}
