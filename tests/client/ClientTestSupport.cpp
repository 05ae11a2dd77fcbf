/*
 * Polls conditions while Qt events keep running, and finds or kills processes by their executable
 * through /proc, which ties this part to Linux.
 */
#include "ClientTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace zd::test {

bool waitUntil(const std::function<bool()>& condition, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    // Tested before the deadline, so a condition that already holds succeeds even with a limit of
    // 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

QList<qint64> processesOf(const QString& executable)
{
    QList<qint64> pids;
    const QString target = QFileInfo(executable).canonicalFilePath();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // The exe link leads to the program file itself, so a match does not depend on the process
        // name.
        if (isPid && QFileInfo(proc.filePath(entry) + "/exe").symLinkTarget() == target)
            pids << pid;
    }
    return pids;
}

void killProcessesOf(const QString& executable)
{
    for (qint64 pid : processesOf(executable))
        ::kill(pid_t(pid), SIGKILL);
}

} // namespace zd::test
