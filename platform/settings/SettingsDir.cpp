/*
 * Finds the settings folder, with the environment variable taking precedence over the executable's
 * own folder. The variable is read at each call and nothing is cached, so a change to it takes
 * effect on the next call.
 */
#include "platform/settings/SettingsDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zd::SettingsDir {

QString folder()
{
    const QString home = qEnvironmentVariable(kHomeVariable);
    if (!home.isEmpty()) {
        return QDir(home).absolutePath();
    }
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    // Before the application object exists, ask the kernel where the executable is.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString folderOf(const QString& executableFolder)
{
    const QString home = qEnvironmentVariable(kHomeVariable);
    // absolutePath() resolves a relative value against the current directory.
    return QDir(home.isEmpty() ? executableFolder : home).absolutePath();
}

QString filePath(const QString& fileName)
{
    return QDir(folder()).absoluteFilePath(fileName);
}

} // namespace zd::SettingsDir
