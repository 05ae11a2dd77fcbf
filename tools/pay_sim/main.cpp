// The payment service simulator: serves the payment service's HTTPS interface on a local port.
//
//   pay_sim --cert server.pem --key server.key [--port 9910] [--listen 127.0.0.1]
//           [--wx-key KEY] [--zfb-public-key FILE] [--script CODE=KIND]... [--default KIND]
//           [--slow-ms MS] [--pending-queries N] [--journal FILE]
//
// KIND is paid, declined, slow, pending or error. Prints "listening on <port>" to standard error
// once it accepts connections (port 0 picks a free one). Control lines on standard input (see
// PaySimulator::control) change its scripts; each is confirmed with "done <line>".
#include "tools/pay_sim/PaySimulator.h"
#include "tools/sim_support/SimulatorSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "pay_sim: %s\n", message.toLocal8Bit().constData());
    std::exit(2);
}

PaySimulator::Script scriptOrFail(const QString& name)
{
    const std::optional<PaySimulator::Script> script = PaySimulator::scriptNamed(name);
    if (!script)
        fail(QStringLiteral("unknown outcome ") + name);
    return *script;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption certOption("cert", "Server certificate chain (PEM).", "file");
    const QCommandLineOption keyOption("key", "Private key of the certificate (PEM).", "file");
    const QCommandLineOption portOption("port", "Port to listen on; 0 picks one.", "port", "9910");
    const QCommandLineOption listenOption("listen", "Address to listen on.", "address", "127.0.0.1");
    const QCommandLineOption wxKeyOption("wx-key", "WeChat API key the requests are signed with.", "key");
    const QCommandLineOption zfbKeyOption("zfb-public-key", "Public key of the Alipay signatures (PEM).",
                                          "file");
    const QCommandLineOption scriptOption("script", "What a pay code does: CODE=KIND.", "spec");
    const QCommandLineOption defaultOption("default", "What other pay codes do.", "kind", "paid");
    const QCommandLineOption slowOption("slow-ms", "How late a slow code is answered.", "ms", "3000");
    const QCommandLineOption pendingOption("pending-queries", "Queries a pending order stays pending.", "n",
                                           "1");
    const QCommandLineOption journalOption("journal", "File that records every request.", "file");
    parser.addOptions({certOption, keyOption, portOption, listenOption, wxKeyOption, zfbKeyOption,
                       scriptOption, defaultOption, slowOption, pendingOption, journalOption});
    parser.process(app);
    if (!parser.isSet(certOption) || !parser.isSet(keyOption))
        fail(QStringLiteral("--cert and --key are required"));

    PaySimulator simulator;
    simulator.setTls(simulatorTls(parser.value(certOption), parser.value(keyOption), "pay_sim"));
    simulator.setWeChatKey(parser.value(wxKeyOption).toUtf8());
    if (parser.isSet(zfbKeyOption))
        simulator.setAlipayPublicKey(simulatorFile(parser.value(zfbKeyOption), "pay_sim"));
    for (const QString& spec : parser.values(scriptOption)) {
        const qsizetype eq = spec.indexOf(u'=');
        if (eq <= 0)
            fail(QStringLiteral("bad script ") + spec);
        simulator.script(spec.left(eq), scriptOrFail(spec.mid(eq + 1)));
    }
    simulator.setDefaultScript(scriptOrFail(parser.value(defaultOption)));
    simulator.setSlowMs(parser.value(slowOption).toInt());
    simulator.setPendingQueries(parser.value(pendingOption).toInt());
    if (parser.isSet(journalOption) && !simulator.openJournal(parser.value(journalOption)))
        fail(QStringLiteral("cannot open the journal"));
    if (!simulator.listen(parser.value(listenOption), quint16(parser.value(portOption).toUInt())))
        fail(QStringLiteral("cannot listen"));

    watchControlLines(&app, [&simulator](const QString& line) { return simulator.control(line); });

    std::fprintf(stderr, "listening on %u\n", unsigned(simulator.port()));
    return app.exec();
}
