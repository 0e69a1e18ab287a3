/*
 * Sees each key press sent to the main window, its controls or their popups, and forwards it to
 * FormKeyDown once per press.
 */
#include "DetectionKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "Main.h"

namespace vistrel {

DetectionKeyFilter::DetectionKeyFilter(TVistrel_Form& window) : QObject(&window), window_(window) {
    qApp->installEventFilter(this);
}

bool DetectionKeyFilter::BelongsToWindow(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == &window_) return true;
        // A popup continues to its parent; any other window stops the walk.
        if (w->isWindow() && w->windowType() != Qt::Popup) return false;
    }
    return false;
}

bool DetectionKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* widget = static_cast<QWidget*>(watched);
    // An ignored press returns at the parent as the same event, so a matching saved event and
    // expected parent mark that repeat, which is skipped.
    const bool passedOn = event == lastKeyDown_ && widget == nextReceiver_;
    lastKeyDown_ = event;
    nextReceiver_ = widget->isWindow() ? nullptr : widget->parentWidget();
    if (passedOn || !BelongsToWindow(widget)) return false;

    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers shift = keyEvent->modifiers();
    // The key-down of a Ctrl key itself carries Ctrl, whatever the platform reports.
    if (keyEvent->key() == Qt::Key_Control) shift |= Qt::ControlModifier;
    // The platform's key code when it has one, otherwise Qt's key code.
    quint16 key = quint16(keyEvent->nativeVirtualKey() ? keyEvent->nativeVirtualKey() : keyEvent->key());
    window_.FormKeyDown(&window_, key, shift);
    return false;  // the focused control still gets its key
}

}  // namespace vistrel
