#include "Desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QVariant>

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

// The application object holds the desktop installed in place of Qt's, as a property.
constexpr const char* kInstalledDesktop = "vistrelDesktop";

}  // namespace

void Desktop::OpenDocument(const QString& path, DocumentLaunchFailed failed) {
    if (!OpenUrl(QUrl::fromLocalFile(path)))
        failed({DocumentFailure::LauncherFailed, QStringLiteral("the desktop started no program for it")});
}

Desktop& AppDesktop() {
    static QtDesktop qtDesktop;  // no state of its own
    const QCoreApplication* application = QCoreApplication::instance();
    auto* installed = application ? application->property(kInstalledDesktop).value<Desktop*>() : nullptr;
    return installed ? *installed : qtDesktop;
}

void SetAppDesktop(Desktop* desktop) {
    // Without an application the desktop cannot be reached anyway: Qt's stays in force.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->setProperty(kInstalledDesktop, QVariant::fromValue(desktop));
}

}  // namespace vistrel
