/*
 * Pushes a wait cursor onto Qt's override cursor stack and pops it once. The active_ flag records
 * whether this guard pushed one, which keeps pushes and pops paired.
 */
#include "platform/ui/HourglassGuard.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace zd {

namespace {

bool onGuiAppThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

} // namespace

HourglassGuard::HourglassGuard()
{
    if (onGuiAppThread()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        active_ = true;
    }
}

HourglassGuard::~HourglassGuard()
{
    restore();
}

void HourglassGuard::restore()
{
    if (!active_)
        return;
    active_ = false;
    // The application object may already be gone when a guard ends late, and then there is no
    // cursor to restore.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

} // namespace zd
