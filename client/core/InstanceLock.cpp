/*
 * Keeps a second client from starting by holding a lock file for as long as the InstanceLock
 * object holds its QLockFile. acquireSingleInstance tries the lock once and tells the operator
 * when another process has it.
 */
#include "client/core/InstanceLock.h"

#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QStandardPaths>

namespace {

constexpr char kLockName[] = "Marovi_Zaduva_Client";

} // namespace

InstanceLock::InstanceLock(const QString& folder)
    : path_(QDir(folder).absoluteFilePath(QString::fromLatin1(kLockName) + QStringLiteral(".lock")))
{
}

QString InstanceLock::runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return folder;
}

bool InstanceLock::tryLock()
{
    // Asking again while holding the lock must not replace file_, since destroying the old
    // QLockFile would release it.
    if (locked_) {
        return true;
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    file_ = std::make_unique<QLockFile>(path_);
    file_->setStaleLockTime(0);
    locked_ = file_->tryLock(0);
    if (!locked_ && file_->error() != QLockFile::LockFailedError) {
        // No lock can be made here (an unwritable folder): run rather than refuse every start.
        qWarning("InstanceLock: cannot create %s", qPrintable(path_));
        // locked_ stays false on this path, so isLocked() can be false although the start was
        // allowed.
        return true;
    }
    return locked_;
}

void InstanceLock::unlock()
{
    if (file_ && locked_) {
        file_->unlock();
    }
    locked_ = false;
}

bool acquireSingleInstance(InstanceLock& lock)
{
    if (lock.tryLock()) {
        return true;
    }
    zd::MessageBox::show(QStringLiteral("提示信息"), QStringLiteral("程序已经运行！"),
                         zd::MessageBox::Icon::Information);
    return false;
}
