#include "DocumentLauncher.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace vistrel {

namespace {

// The exit statuses of xdg-open (xdg-utils).
constexpr int kFileMissing = 2;
constexpr int kOperationImpossible = 3;  // no method for opening the file
constexpr int kOperationFailed = 4;      // the program that was started failed

DocumentLaunchError FromExitStatus(const QString& launcher, int status) {
    const QString detail = QStringLiteral("%1 ended with status %2").arg(launcher).arg(status);
    switch (status) {
        case kFileMissing: return {DocumentFailure::FileMissing, detail};
        case kOperationImpossible: return {DocumentFailure::NoViewer, detail};
        case kOperationFailed: return {DocumentFailure::ViewerFailed, detail};
        default: return {DocumentFailure::LauncherFailed, detail};
    }
}

}  // namespace

void LaunchDocument(const QString& path, DocumentLaunchFailed failed, const QString& launcher) {
    const QString program = QStandardPaths::findExecutable(launcher);
    if (program.isEmpty()) {
        failed({DocumentFailure::NoLauncher, QStringLiteral("%1 was not found").arg(launcher)});
        return;
    }
    // Not owned by anything: it is deleted when it ends, and left running (with the
    // viewer it waits for) when the program ends first (a QProcess destroyed with the
    // program would kill it). Launchers still running are listed in a set that lives as
    // long as the program, so that they are known, not lost, at its end.
    static auto* const running = new QSet<QProcess*>;
    auto* process = new QProcess;
    running->insert(process);
    process->setProgram(program);
    process->setArguments({path});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const QString name = launcher.section(QLatin1Char('/'), -1);
    QObject::connect(process, &QProcess::finished, process, [process, failed, name](int status, QProcess::ExitStatus how) {
        running->remove(process);
        process->deleteLater();
        if (how == QProcess::CrashExit)
            failed({DocumentFailure::LauncherFailed, QStringLiteral("%1 was ended by a signal").arg(name)});
        else if (status != 0)
            failed(FromExitStatus(name, status));
    });
    process->start();
    if (!process->waitForStarted()) {
        failed({DocumentFailure::LauncherFailed, QStringLiteral("%1 could not be started: %2").arg(name, process->errorString())});
        running->remove(process);
        delete process;
        return;
    }
    // Nothing to read for it: its input ends at once.
    process->closeWriteChannel();
}

}  // namespace vistrel
