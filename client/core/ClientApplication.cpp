/*
 * Applies the client's style sheet and Enter key handling, and wraps event delivery so that
 * escaping exceptions are caught in one place. Key presses for date pickers pass through
 * deliverDateKey, which may call back into the normal delivery; other events go straight there. A
 * caught exception ends as an error box or a line on stderr.
 */
#include "client/core/ClientApplication.h"

#include "client/core/ControlKeys.h"
#include "client/core/WindowKit.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageBox.h"
#include "platform/wire/WireError.h"

#include <QDateTimeEdit>
#include <QKeyEvent>

#include <cstdio>

ClientApplication::ClientApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setStyleSheet(applicationStyleSheet());
    pressButtonsOnEnter(this);
}

bool ClientApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        // deliverDateKey calls the lambda at most once and before it returns, so the captured
        // references stay valid.
        if (event->type() == QEvent::KeyPress)
            if (auto* picker = qobject_cast<QDateTimeEdit*>(receiver))
                return deliverDateKey(picker, static_cast<QKeyEvent*>(event),
                                      [&] { return QApplication::notify(receiver, event); });
        return QApplication::notify(receiver, event);
    } catch (const zd::DataSetStateError& e) {
        // Nothing the operator could act on: a grid's editor finishing after its dataset moved on.
        std::fprintf(stderr, "dropped: %s\n", e.what());
        std::fflush(stderr);
    } catch (const zd::WireError& e) {
        reportUnhandledError(e.message());
    } catch (const zd::ServerError& e) {
        reportUnhandledError(e.message());
    } catch (const std::exception& e) {
        reportUnhandledError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportUnhandledError(QStringLiteral("未知错误"));
    }
    // Reached only after a caught exception; the event then counts as not handled.
    return false;
}

void ClientApplication::reportUnhandledError(const QString& message)
{
    zd::MessageBox::showError(message);
}
