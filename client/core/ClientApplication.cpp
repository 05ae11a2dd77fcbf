#include "client/core/ClientApplication.h"

#include "platform/ui/MessageBox.h"
#include "platform/wire/WireError.h"

#include <cstdio>

namespace {

// Raised when a field is written outside edit or insert state, typically by a grid's editor
// after its dataset moved on; nothing the operator could act on.
const char kDatasetStateError[] = "Dataset not in edit or insert mode";

} // namespace

ClientApplication::ClientApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ClientApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const zd::WireError& e) {
        reportUnhandledError(e.message());
    } catch (const zd::ServerError& e) {
        reportUnhandledError(e.message());
    } catch (const std::exception& e) {
        reportUnhandledError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportUnhandledError(QStringLiteral("未知错误"));
    }
    return false;
}

void ClientApplication::reportUnhandledError(const QString& message)
{
    if (message.contains(QLatin1String(kDatasetStateError))) {
        std::fprintf(stderr, "dropped: %s\n", message.toUtf8().constData());
        std::fflush(stderr);
        return;
    }
    zd::MessageBox::showError(message);
}
