/*
 * Checks that ZADUVA_HOME sets the settings folder, and that the executable's folder is used when
 * the variable is empty or unset.
 */
#include "platform/settings/SettingsDir.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts the variable back when the test ends, also after a failure. qgetenv gives an empty result
// for both an unset and an empty variable, so had records which it was.
struct HomeGuard
{
    HomeGuard() : saved(qgetenv("ZADUVA_HOME")), had(qEnvironmentVariableIsSet("ZADUVA_HOME")) {}
    ~HomeGuard()
    {
        if (had) {
            qputenv("ZADUVA_HOME", saved);
        } else {
            qunsetenv("ZADUVA_HOME");
        }
    }
    QByteArray saved;
    bool had;
};

TEST(settings_Dir, HomeVariableMovesTheFolder)
{
    HomeGuard guard;
    QTemporaryDir dir;
    qputenv("ZADUVA_HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(zd::SettingsDir::folder(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(zd::SettingsDir::filePath(zd::SettingsDir::kSysSetup),
              QDir(dir.path()).filePath("SysSetup.ini"));
}

TEST(settings_Dir, DefaultsToTheExecutableFolder)
{
    HomeGuard guard;
    for (const char* value : std::initializer_list<const char*>{"", nullptr}) {
        if (value) {
            qputenv("ZADUVA_HOME", value);
        } else {
            qunsetenv("ZADUVA_HOME");
        }
        // On Linux this link points to the running binary, which gives the expected folder without
        // asking the code under test.
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        EXPECT_EQ(zd::SettingsDir::folder(), QFileInfo(exe).absolutePath());
        EXPECT_EQ(zd::SettingsDir::filePath(zd::SettingsDir::kGrid),
                  QFileInfo(exe).absolutePath() + "/Grid.ini");
    }
}

} // namespace
