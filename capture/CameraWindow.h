#pragma once
// What the camera controls need from the main window. The main window implements it
// over its own widgets and the frame pump's source; tests implement it over bare widgets.

class QComboBox;
class QImage;
class QString;
class QWidget;

namespace vistrel {

class CameraWindow {
public:
    virtual ~CameraWindow() = default;

    virtual QComboBox& CameraList() = 0;  // ComboBox1
    virtual QComboBox& FormatList() = 0;  // ComboBox2
    virtual QWidget& VideoPanel() = 0;    // pnlVideo, the hidden panel inside GroupBox3

    // The frame bitmap of the detection view (QImage::Format_ARGB32), which the frame
    // grab replaces with the camera's newest frame.
    virtual QImage& FrameBitmap() = 0;

    // The inspection's source (the frame pump's SourceMode) becomes the camera.
    virtual void SelectCameraSource() = 0;
    // True while the camera is the inspection's source.
    virtual bool CameraIsSource() = 0;

    // FireMonkeyContainer1 enabled and then shown, then Timer1 enabled. A timer that
    // already runs keeps running on its beat (it is not restarted).
    virtual void ShowInspectionView() = 0;
    // FireMonkeyContainer1 disabled and then hidden, then Timer1 disabled.
    virtual void HideInspectionView() = 0;

    // BitBtn1 in its Start form: kind OK (default button, OK icon), then the Start
    // text of the caption table in force.
    virtual void ShowStartButton() = 0;
    // BitBtn1 in its Stop form: kind No (cancel role, No icon), then the Stop text of
    // the caption table in force.
    virtual void ShowStopButton() = 0;

    // The running camera was unplugged: Timer1 off and the view disabled, but the view
    // stays on screen with its last picture.
    virtual void FreezeInspectionView() { HideInspectionView(); }
    // "Camera disconnected" over the view, or not.
    virtual void ShowCameraDisconnected(bool /*shown*/) {}
    // The running camera's frame size and measured rate in a corner of the view; an
    // empty text hides it.
    virtual void ShowFrameInfo(const QString& /*text*/) {}
};

}  // namespace vistrel
