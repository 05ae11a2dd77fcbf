#pragma once

#include <QApplication>

// The client's application object. An exception that escapes an event handler ends up here and
// is shown once with the standard error box; the dataset-state error is dropped with a line on
// stderr. Crashes are not exceptions and are left to crash.
class ClientApplication : public QApplication
{
    Q_OBJECT
public:
    ClientApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // What the handler does with the message of an error no window handled.
    static void reportUnhandledError(const QString& message);
};
