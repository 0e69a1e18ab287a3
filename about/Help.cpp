#include "Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "Desktop.h"
#include "Dialogs.h"
#include "ProcessFiles.h"
#include "X11Windows.h"

namespace vistrel {

namespace {

constexpr QLatin1StringView kNotFound(" Help.chm not found.");

// Help.chm in the first folder that has it; empty when none does.
QString FindHelpFile(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(kHelpFileName));
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

}  // namespace

QString InstalledDataFolder(const QString& executableFolder) {
    return QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral(VISTREL_DATA_FOLDER_FROM_BIN)));
}

QString HelpNotShownMessage(const DocumentLaunchError& error) {
    QString reason;
    switch (error.failure) {
        case DocumentFailure::FileMissing: return kNotFound;
        case DocumentFailure::NoLauncher:
            reason = QStringLiteral("no program to open documents is installed (%1). "
                                    "Install the package xdg-utils.");
            break;
        case DocumentFailure::NoViewer:
            reason = QStringLiteral("no viewer for CHM help files is installed (%1). "
                                    "Install one, for example the package xchm.");
            break;
        case DocumentFailure::ViewerFailed:
            reason = QStringLiteral("the viewer for CHM help files could not show it (%1). "
                                    "Install another one, for example the package xchm.");
            break;
        case DocumentFailure::LauncherFailed:
            reason = QStringLiteral("the document launcher failed (%1). "
                                    "Check that the packages xdg-utils and xchm are installed.");
            break;
    }
    return QStringLiteral(" Help.chm cannot be shown: ") + reason.arg(error.detail);
}

void OpenHelp(const HelpOptions& options) {
    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QString path = FindHelpFile({options.folder.isEmpty() ? executableFolder : options.folder,
                                       options.dataFolder.isEmpty() ? InstalledDataFolder(executableFolder)
                                                                    : options.dataFolder});

    std::optional<QByteArray> display = options.x11Display;
    if (!display && QGuiApplication::platformName() == QLatin1String("xcb")) display = QByteArray();
    if (display) {
        // A viewer may title its window otherwise ("xCHM v. 1.33: Help"): the windows of
        // a process started to show this Help.chm are its earlier viewer as well.
        const auto showsHelp = [&path](qint64 pid) { return !path.isEmpty() && ProcessShowsFile(pid, path); };
        CloseTopLevelWindows(QStringLiteral("Help"), showsHelp, *display);
    }

    if (path.isEmpty()) {
        AppDialogs().ShowMessage(kNotFound);
        return;
    }
    AppDesktop().OpenDocument(path, [](const DocumentLaunchError& error) {
        AppDialogs().ShowMessage(HelpNotShownMessage(error));
    });
}

namespace {

// Watches one widget for a press and release of the left button on its own area.
class OwnAreaClickFilter final : public QObject {
public:
    OwnAreaClickFilter(QWidget* widget, std::function<void()> onClick)
        : QObject(widget), widget_(widget), onClick_(std::move(onClick)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_) return false;
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // A child that ignores the mouse (a label) passes its events on to the parent;
        // those are clicks on the child, not on the widget's own area.
        const QPoint at = mouse->position().toPoint();
        const bool ownArea = widget_->rect().contains(at) && widget_->childAt(at) == nullptr;
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = ownArea;
        } else {
            const bool clicked = pressed_ && ownArea;
            pressed_ = false;
            if (clicked) onClick_();
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> onClick_;
    bool pressed_ = false;
};

}  // namespace

void CallOnOwnAreaClick(QWidget* widget, std::function<void()> onClick) {
    widget->installEventFilter(new OwnAreaClickFilter(widget, std::move(onClick)));
}

}  // namespace vistrel
