#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

#include "Help.h"
#include "SettingsFile.h"

namespace vistrel {

namespace {

// Whether this user may create and replace files in `folder` (access() answers for the
// real user, and reports a read-only file system as not writable).
bool UserCanWrite(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

}  // namespace

bool IsInstalledProgram(const QString& executablePath) {
    // The help is looked for beside the program first (Help.h): a program with its help
    // beside it is the build folder or a copy, whatever lies further off.
    const QString folder = QFileInfo(executablePath).absolutePath();
    if (QFileInfo(QDir(folder).filePath(QStringLiteral("Help.chm"))).isFile()) return false;
    return QFileInfo(InstalledDataFolder(folder)).isDir();
}

QString SettingsPathForProgram(const QString& executablePath, const QString& configHome) {
    if (!IsInstalledProgram(executablePath) && UserCanWrite(QFileInfo(executablePath).absolutePath()))
        return SettingsPathFor(executablePath);
    return QDir(configHome).filePath(QStringLiteral("Vistrel/Vistrel.ini"));
}

QString UserConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString ChosenSettingsPath() {
    return SettingsPathForProgram(QCoreApplication::applicationFilePath(), UserConfigFolder());
}

bool MakeSettingsFolder(const QString& path) {
    QStringList missing;
    for (QString folder = QFileInfo(path).absolutePath(); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).absolutePath()) {
        missing.prepend(folder);
        if (QDir(folder).isRoot()) break;
    }
    for (const QString& folder : missing)
        if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return false;
    return true;
}

}  // namespace vistrel
