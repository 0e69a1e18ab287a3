#include "Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include "Desktop.h"
#include "Dialogs.h"
#include "X11Windows.h"

namespace vistrel {

void OpenHelp(const HelpOptions& options) {
    std::optional<QByteArray> display = options.x11Display;
    if (!display && QGuiApplication::platformName() == QLatin1String("xcb")) display = QByteArray();
    if (display) CloseTopLevelWindowTitled(QStringLiteral("Help"), *display);

    const QString folder = options.folder.isEmpty() ? QCoreApplication::applicationDirPath() : options.folder;
    const QString path = QDir(folder).filePath(QStringLiteral("Help.chm"));
    if (QFileInfo(path).isFile() && AppDesktop().OpenUrl(QUrl::fromLocalFile(path))) return;
    AppDialogs().ShowMessage(QStringLiteral(" Help.chm not found."));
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
