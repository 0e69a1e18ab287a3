/*
 * Reads a process's arguments from Linux's /proc/<pid>/cmdline, where NUL bytes separate them, and
 * compares each after the program name with a file, literally or by canonical path.
 */
#include "ProcessFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace vistrel {

namespace {

// The same file, compared by its canonical path when both exist.
bool SameFile(const QString& argument, const QString& file) {
    if (argument == file) return true;
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"))) path = QUrl(argument).toLocalFile();
    // A relative path would resolve against this process's folder, not the other process's.
    if (!path.startsWith(QLatin1Char('/'))) return false;
    const QString canonical = QFileInfo(file).canonicalFilePath();
    // An empty canonical path means the file is missing; without this test two missing files would
    // match.
    return !canonical.isEmpty() && QFileInfo(path).canonicalFilePath() == canonical;
}

}  // namespace

bool ProcessShowsFile(qint64 pid, const QString& file) {
    if (pid <= 0 || pid == QCoreApplication::applicationPid()) return false;
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!commandLine.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].isEmpty() && SameFile(QFile::decodeName(arguments[i]), file)) return true;
    return false;
}

}  // namespace vistrel
