#pragma once
// Every key-down that reaches the main window's controls with Ctrl held flips
// detection, whichever control has the focus: an application-wide filter sees each
// key-down before the focused control does, and hands it to the window's FormKeyDown.

#include <QObject>

class QWidget;

namespace vistrel {

class TVistrel_Form;

class DetectionKeyFilter : public QObject {
public:
    explicit DetectionKeyFilter(TVistrel_Form& window);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when `widget` is the window, one of its controls or a popup of one of them
    // (an open list); false for dialogs and other windows.
    bool BelongsToWindow(const QWidget* widget) const;

    TVistrel_Form& window_;
    // Qt hands an ignored key-down on to the parent widgets, and the filter sees it at
    // each of them: the event and the widget it would reach next tell that it was counted.
    const QEvent* lastKeyDown_ = nullptr;
    const QWidget* nextReceiver_ = nullptr;
};

}  // namespace vistrel
