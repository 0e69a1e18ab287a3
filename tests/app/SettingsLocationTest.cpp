// Where the settings file lives: beside the program when its folder can be written,
// else in the user's configuration folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include "QtPrint.h"
#include "SettingsLocation.h"

namespace vistrel {
namespace {

TEST(SettingsLocation, BesideAProgramInAWritableFolder) {
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("Vistrel"));
    EXPECT_EQ(SettingsPathForProgram(program, QStringLiteral("/home/u/.config")), folder.filePath("Vistrel.ini"));
    EXPECT_EQ(SettingsPathForProgram(folder.filePath("lens.exe"), QStringLiteral("/home/u/.config")),
              folder.filePath("lens.ini"));
}

TEST(SettingsLocation, InTheConfigurationFolderWhenTheProgramsFolderCannotBeWritten) {
    // A folder that does not exist cannot be written by anyone.
    EXPECT_EQ(SettingsPathForProgram(QStringLiteral("/nonexistent/usr/bin/Vistrel"), QStringLiteral("/home/u/.config")),
              QStringLiteral("/home/u/.config/Vistrel/Vistrel.ini"));
}

TEST(SettingsLocation, InTheConfigurationFolderWhenTheProgramsFolderIsReadOnly) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any folder; the installed-program test covers this as another user";
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(SettingsPathForProgram(folder.filePath("Vistrel"), QStringLiteral("/home/u/.config")),
              QStringLiteral("/home/u/.config/Vistrel/Vistrel.ini"));
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(SettingsLocation, TheUsersConfigurationFolderFollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    EXPECT_EQ(UserConfigFolder(), config.path());
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserConfigFolder(), QDir::homePath() + "/.config");
    if (!saved.isNull()) qputenv("XDG_CONFIG_HOME", saved);
}

TEST(SettingsLocation, TheFolderIsCreatedForTheUserOnly) {
    QTemporaryDir home;
    const QString settings = home.filePath(QStringLiteral(".config/Vistrel/Vistrel.ini"));
    ASSERT_TRUE(MakeSettingsFolder(settings));
    for (const char* folder : {".config", ".config/Vistrel"}) {
        const QFileInfo info(home.filePath(folder));
        EXPECT_TRUE(info.isDir()) << folder;
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions{}) << folder;
    }
    EXPECT_FALSE(QFileInfo::exists(settings)) << "only the folders are made";
    EXPECT_TRUE(MakeSettingsFolder(settings)) << "folders that exist are fine";

    // A file where a folder should be: the folder cannot be made.
    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(MakeSettingsFolder(home.filePath(QStringLiteral("file/Vistrel/Vistrel.ini"))));
}

}  // namespace
}  // namespace vistrel
