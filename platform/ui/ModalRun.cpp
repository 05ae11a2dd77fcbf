/*
 * Runs each dialog in one of three ways: by an installed handler, by immediate rejection when
 * nobody can answer, or by the normal modal loop. execModal first notes the dialog's names, then
 * asks takeHandler for a handler, runs the dialog and records the result. Handlers and records
 * share one state behind a mutex, which is released before any handler or dialog runs. A handler
 * may therefore install further handlers or open another dialog through execModal without locking
 * itself out.
 */
#include "platform/ui/ModalRun.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <deque>

namespace zd {

namespace {

struct ModalState
{
    QMutex mutex;
    std::deque<ModalHandler> queue;
    QHash<QString, ModalHandler> named;
    QList<ModalRun::Record> records;
};

ModalState& modalState()
{
    static ModalState s;
    return s;
}

constexpr int kMaxModalRecords = 500;

// A queued handler is used once and goes before the named ones; a named handler is copied and
// stays for later runs. The object name is tried before the class name. An empty handler in the
// queue still uses up its turn, and the named ones are then not asked.
ModalHandler takeHandler(const QDialog& dialog)
{
    ModalState& s = modalState();
    QMutexLocker lock(&s.mutex);
    if (!s.queue.empty()) {
        ModalHandler handler = std::move(s.queue.front());
        s.queue.pop_front();
        return handler;
    }
    if (!dialog.objectName().isEmpty()) {
        auto it = s.named.constFind(dialog.objectName());
        if (it != s.named.constEnd())
            return *it;
    }
    // The class name includes its namespace, so the grid's find dialog is "zd::GridFind" here
    // while its object name is "GridFind".
    auto it = s.named.constFind(QString::fromLatin1(dialog.metaObject()->className()));
    if (it != s.named.constEnd())
        return *it;
    return {};
}

void record(const ModalRun::Record& r)
{
    ModalState& s = modalState();
    QMutexLocker lock(&s.mutex);
    s.records.append(r);
    if (s.records.size() > kMaxModalRecords)
        s.records.removeFirst();
}

// Restores delete-on-close after the run, as QDialog::exec does, so the caller may still read
// the dialog's controls once it returns.
class DeleteOnCloseHold
{
public:
    explicit DeleteOnCloseHold(QDialog& dialog)
        : dialog_(&dialog), had_(dialog.testAttribute(Qt::WA_DeleteOnClose))
    {
        // With the attribute off, closing the dialog does not delete it, so its result can still
        // be read after the run.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    }
    ~DeleteOnCloseHold()
    {
        // The pointer turns null if the dialog was destroyed during the run. deleteLater postpones
        // the deletion until control is back in an event loop, which gives the caller time to read
        // the controls.
        if (had_ && dialog_)
            dialog_->deleteLater();
    }
    DeleteOnCloseHold(const DeleteOnCloseHold&) = delete;
    DeleteOnCloseHold& operator=(const DeleteOnCloseHold&) = delete;

private:
    QPointer<QDialog> dialog_;
    bool had_;
};

} // namespace

bool personCanAnswer()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int execModal(QDialog& dialog)
{
    ModalRun::Record r;
    // Taken before the run, so the record shows the title the dialog was opened with even if it
    // changes later.
    r.objectName = dialog.objectName();
    r.className = QString::fromLatin1(dialog.metaObject()->className());
    r.title = dialog.windowTitle();

    ModalHandler handler = takeHandler(dialog);
    DeleteOnCloseHold hold(dialog);

    if (handler) {
        r.runBy = ModalRun::RunBy::Handler;
        // Modality takes effect when a window is shown, so it has to be set before show().
        // Clearing the result keeps one from an earlier run from being reported.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setResult(0);
        dialog.show();
        try {
            handler(dialog);
        } catch (...) {
            // An exception must not leave the modal window on the screen, where it would block the
            // others. The run is recorded before the exception goes on to the caller.
            if (dialog.isVisible())
                dialog.reject();
            r.result = dialog.result();
            record(r);
            throw;
        }
        if (dialog.isVisible())
            dialog.exec();
    } else if (!personCanAnswer()) {
        r.runBy = ModalRun::RunBy::Rejected;
        dialog.reject();
    } else {
        r.runBy = ModalRun::RunBy::Person;
        dialog.exec();
    }
    r.result = dialog.result();
    record(r);
    return r.result;
}

void ModalRun::setNextHandler(ModalHandler handler)
{
    ModalState& s = modalState();
    QMutexLocker lock(&s.mutex);
    s.queue.push_back(std::move(handler));
}

void ModalRun::setHandlerFor(const QString& name, ModalHandler handler)
{
    ModalState& s = modalState();
    QMutexLocker lock(&s.mutex);
    if (handler)
        s.named.insert(name, std::move(handler));
    else
        s.named.remove(name);
}

int ModalRun::pendingHandlers()
{
    ModalState& s = modalState();
    QMutexLocker lock(&s.mutex);
    return static_cast<int>(s.queue.size());
}

void ModalRun::clearHandlers()
{
    ModalState& s = modalState();
    QMutexLocker lock(&s.mutex);
    s.queue.clear();
    s.named.clear();
}

QList<ModalRun::Record> ModalRun::records()
{
    ModalState& s = modalState();
    QMutexLocker lock(&s.mutex);
    return s.records;
}

void ModalRun::clearRecords()
{
    ModalState& s = modalState();
    QMutexLocker lock(&s.mutex);
    s.records.clear();
}

} // namespace zd
