// Where the settings file lives: beside the program when its folder can be written,
// else in the user's configuration folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

#include "Help.h"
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

// A file with some content at `path`, its folders made first.
void Touch(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST(SettingsLocation, AnInstalledProgramKeepsThemInTheConfigurationFolderWhoeverRunsIt) {
    // Laid out as an installation lays it out, in folders this user (root, in the tests,
    // as for /usr/bin) may write: the program in bin/, its help in the data folder.
    QTemporaryDir prefix;
    const QString program = prefix.filePath(QStringLiteral("bin/Vistrel"));
    Touch(program);
    const QString installedHelp = InstalledDataFolder(prefix.filePath(QStringLiteral("bin"))) + "/Help.chm";
    Touch(installedHelp);
    const QString configured = QStringLiteral("/home/u/.config/Vistrel/Vistrel.ini");
    EXPECT_EQ(SettingsPathForProgram(program, QStringLiteral("/home/u/.config")), configured);
    // Installed where the help could not be built: its data folder still tells.
    ASSERT_TRUE(QFile::remove(installedHelp));
    EXPECT_EQ(SettingsPathForProgram(program, QStringLiteral("/home/u/.config")), configured);
    EXPECT_FALSE(QFileInfo::exists(prefix.filePath(QStringLiteral("bin/Vistrel.ini"))));
}

TEST(SettingsLocation, TheBuildFolderAndACopyInAFolderOfOnesOwnKeepThemBesideTheProgram) {
    const struct {
        const char* what;
        const char* program;
        std::vector<const char*> files;
    } cases[] = {
        {"the build folder, its help beside the program", "build/app/Vistrel", {"build/app/Help.chm"}},
        {"a copy with its help", "lens/Vistrel", {"lens/Help.chm"}},
        {"a copy alone", "lens/Vistrel", {}},
        // Its help is found beside it first, whatever lies further off.
        {"a copy with its help in an installed layout", "bin/Vistrel", {"bin/Help.chm", "share/vistrel/Help.chm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString program = folder.filePath(QString::fromUtf8(c.program));
        Touch(program);
        for (const char* file : c.files) Touch(folder.filePath(QString::fromUtf8(file)));
        EXPECT_EQ(SettingsPathForProgram(program, QStringLiteral("/home/u/.config")),
                  QFileInfo(program).absolutePath() + "/Vistrel.ini");
    }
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
