#pragma once

#include <QList>
#include <QString>
#include <functional>

class QDialog;

namespace zd {

// True when a person can answer a dialog: a QApplication on a platform with a screen a person
// sees. On the offscreen and minimal platforms nobody can, and blocking would hang.
bool personCanAnswer();

using ModalHandler = std::function<void(QDialog&)>;

// Runs a dialog modally and returns its result (QDialog::Accepted, Rejected or the value given
// to done()). Every modal window of the client goes through here, on the GUI thread.
// - A handler installed by a test gets the dialog already shown modally; it may fill controls
//   and close it. If it leaves the dialog open, the dialog runs on until it closes itself.
// - With no handler and nobody to answer, the dialog is rejected at once (its reject() runs).
// - Otherwise the dialog runs for the person in front of it.
int execModal(QDialog& dialog);

class ModalRun
{
public:
    enum class RunBy
    {
        Person,
        Handler,
        Rejected
    };

    struct Record
    {
        QString objectName;
        QString className;
        QString title;
        int result = 0;
        RunBy runBy = RunBy::Rejected;
    };

    // Handlers for the next modal runs, taken in order.
    static void setNextHandler(ModalHandler handler);
    // A handler for every run of a dialog with this objectName or class name, used when no
    // queued handler is waiting.
    static void setHandlerFor(const QString& name, ModalHandler handler);
    static int pendingHandlers();
    static void clearHandlers();

    static QList<Record> records();
    static void clearRecords();
};

} // namespace zd
