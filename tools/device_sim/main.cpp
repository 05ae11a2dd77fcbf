// The counter-device simulator: a caller-ID box or a card reader on a new pseudo-terminal.
//
//   device_sim callerid [--lines N]
//   device_sim cardreader [--card 4442|M1:PASSWORD:NUMBER]
//
// Prints "device <path>" to standard error once the device stands: point the client's setting
// at that path ("Sys_Setup.ini" [Telephone] Device, or [IC] COM1 … USB). Control lines on
// standard input (see CallerIdSimulator::control and CardReaderSimulator::control) ring a number
// or put a card on the reader; each is confirmed with "done <line>" on standard error.
#include "tools/device_sim/DeviceSimulators.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <stdlib.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* message)
{
    std::fprintf(stderr, "device_sim: %s\n", message);
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("kind", "callerid or cardreader");
    const QCommandLineOption linesOption("lines", "Lines of the caller-ID box.", "n", "1");
    const QCommandLineOption cardOption("card", "A card on the reader: kind:password:number.", "spec");
    parser.addOptions({linesOption, cardOption});
    parser.process(app);
    const QString kind = parser.positionalArguments().value(0);

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        fail("no pseudo-terminal");
    }
    const QByteArray slave = ptsname(master);
    // Held open, so that the line stays up while the client closes and opens it again.
    const int hold = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (hold < 0) {
        fail("cannot open the pseudo-terminal's slave");
    }

    std::function<bool(const QString&)> control;
    std::unique_ptr<QObject> device;
    if (kind == QLatin1String("callerid")) {
        auto box = std::make_unique<CallerIdSimulator>(master, parser.value(linesOption).toInt());
        control = [sim = box.get()](const QString& line) { return sim->control(line); };
        device = std::move(box);
    } else if (kind == QLatin1String("cardreader")) {
        auto reader = std::make_unique<CardReaderSimulator>(master);
        if (parser.isSet(cardOption)) {
            const QStringList parts = parser.value(cardOption).split(u':');
            if (parts.size() != 3 || !reader->control(QStringLiteral("card ") + parts.join(u' '))) {
                fail("bad --card");
            }
        }
        control = [sim = reader.get()](const QString& line) { return sim->control(line); };
        device = std::move(reader);
    } else {
        parser.showHelp(2);
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString command = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const bool ok = control(command);
            std::fprintf(stderr, "%s %s\n", ok ? "done" : "unknown", command.toUtf8().constData());
        }
    });

    std::fprintf(stderr, "device %s\n", slave.constData());
    const int code = app.exec();
    ::close(hold);
    ::close(master);
    return code;
}
