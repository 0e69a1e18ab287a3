/*
 * Routes desktop actions through one Desktop object: one installed by SetAppDesktop, or a built-in
 * one that uses QDesktopServices.
 */
#include "Desktop.h"

#include <QDesktopServices>

namespace vistrel {

namespace {

class QtDesktop final : public Desktop {
public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    // Through the launcher itself, which tells a missing launcher from a missing viewer.
    void OpenDocument(const QString& path, DocumentLaunchFailed failed) override {
        LaunchDocument(path, std::move(failed));
    }
};

Desktop* installed = nullptr;

}  // namespace

// The default for implementations that do not override it: a failed OpenUrl is reported as
// LauncherFailed through the callback.
void Desktop::OpenDocument(const QString& path, DocumentLaunchFailed failed) {
    if (!OpenUrl(QUrl::fromLocalFile(path)))
        failed({DocumentFailure::LauncherFailed, QStringLiteral("the desktop started no program for it")});
}

Desktop& AppDesktop() {
    static QtDesktop qtDesktop;
    // Installing null returns to the built-in object.
    return installed ? *installed : qtDesktop;
}

void SetAppDesktop(Desktop* desktop) { installed = desktop; }

}  // namespace vistrel
