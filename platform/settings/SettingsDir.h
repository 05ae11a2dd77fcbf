#pragma once

#include <QString>

namespace zd::SettingsDir {

// The settings files of the client; they live in folder().
inline constexpr char kSysSetup[] = "SysSetup.ini";
inline constexpr char kSysSetup2[] = "Sys_Setup.ini";
inline constexpr char kGrid[] = "Grid.ini";
// The section of kSysSetup that names the server and how to reach it.
inline constexpr char kUserSection[] = "user";

// The environment variable that moves the settings folder, for tests and demos.
inline constexpr char kHomeVariable[] = "ZADUVA_HOME";

// ZADUVA_HOME when it is set and not empty, otherwise the folder of the running executable.
QString folder();
// The settings folder of a program in `executableFolder` started from here with this environment:
// ZADUVA_HOME when it is set and not empty, otherwise that folder.
QString folderOf(const QString& executableFolder);
// The absolute path of a file name in folder().
QString filePath(const QString& fileName);

} // namespace zd::SettingsDir
