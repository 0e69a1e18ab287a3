#pragma once
// What the camera shows over the detection view, kept apart from the view's own
// painting: "Camera disconnected" in the middle when the running camera was unplugged,
// and the running camera's frame size and measured frames per second in the lower left
// corner. Both are labels on the view that follow its size and let the mouse through.

#include <QObject>

class QLabel;
class QWidget;

namespace vistrel {

class CameraViewOverlay : public QObject {
    Q_OBJECT
public:
    explicit CameraViewOverlay(QWidget* view);

    // "Camera disconnected" (objectName "CameraDisconnected1", its text from the
    // caption tables) shown or hidden.
    void ShowDisconnected(bool shown);
    // The frame size and rate; an empty text hides it.
    void ShowFrameInfo(const QString& text);

    QLabel* DisconnectedLabel() const { return disconnected_; }
    QLabel* FrameInfoLabel() const { return frameInfo_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QWidget* view_;
    QLabel* disconnected_;
    QLabel* frameInfo_;
};

}  // namespace vistrel
