#pragma once
// The camera's side of the main window: the Start/Stop button, the camera and format
// lists, the frame grab and the restore of the stored camera on first activation.
// The window owns one CameraControls and forwards its handlers to it:
//
//   FormCreate          -> ListCameras()
//   FormActivate        -> RestoreStoredCamera(WebCamIndex, WebCamFormatIndex)
//   ComboBox1 activated -> ComboBox1Click()
//   ComboBox2 activated -> ComboBox2Click()
//   BitBtn1 clicked     -> BitBtn1Click()
//   Button2 clicked / the frame pump in SourceMode 0 -> Button2Click()
//   picture loaded or dropped while the camera runs  -> StopSequence()
//
// Everything runs on the GUI thread, and nothing here waits for the camera: frames and
// bus messages are taken when they are there. A camera that fails while running (an
// error, unplugged, no more frames) is stopped quietly, after the frames already on
// their way have come in (the only wait, bounded by kFailureDrainMs); the window keeps
// its state and the view the newest picture that arrived before the failure until the
// operator presses Stop.
//
// Beside that, the controls keep the running camera's settings (CameraSettingsKeeper)
// and follow cameras being plugged in and unplugged (CameraHotplug): a running camera
// that is unplugged runs the disconnect sequence and starts again by itself when it
// comes back.

#include <QImage>
#include <QObject>
#include <QTimer>

#include "CameraHotplug.h"
#include "CameraIdentity.h"
#include "CameraSettingsKeeper.h"
#include "CaptureGraph.h"
#include "CameraWindow.h"
#include "FrameConversion.h"
#include "FrameRateMeter.h"

namespace vistrel {

class CameraControls : public QObject {
    Q_OBJECT
public:
    explicit CameraControls(CameraWindow& window, QObject* parent = nullptr);
    ~CameraControls() override;

    // Window creation: releases the (empty) capture graph and lists the cameras in
    // the camera list, with no item selected; from then on the list follows cameras
    // being plugged in and unplugged.
    void ListCameras();

    // The restore on activation: selects the stored camera, lists its formats, selects
    // the stored format and starts the camera. Runs on the first call only; later
    // calls do nothing, so that closing a message box never stops or starts a camera.
    // Negative indexes mean none; an index beyond a list's end leaves it unselected.
    void RestoreStoredCamera(int webCamIndex, int webCamFormatIndex);

    // Start/Stop: starts the selected camera in the selected format when it is
    // stopped, runs the stop sequence when it runs. Does nothing while either list has
    // no selected item.
    void BitBtn1Click();  // kept name: the Start/Stop button's click
    // Camera chosen: lists its formats and selects the first. A running camera goes on.
    void ComboBox1Click();  // kept name: the camera list's choice
    // Format chosen: restarts a running camera in that format, or starts a stopped one.
    void ComboBox2Click();  // kept name: the format list's choice
    // The frame grab: shows the inspection view and copies the newest camera frame into
    // the frame bitmap. Never waits; before the first frame the bitmap stays as it was.
    // True when the bitmap holds the newest frame, clean (put there now, or untouched
    // since it was).
    bool Button2Click();  // kept name: the camera frame grab

    // The stop sequence (view and timer off, Start form, pipeline stopped and
    // released). Does nothing when the camera does not run.
    void StopSequence();

    // Sizes the hidden video panel to its group box, less the caption strip.
    void FitVideoPanel();
    // Releases the pipeline without touching the window.
    void ReleaseCaptureGraph();

    // The camera counts as running exactly while its pipeline exists.
    bool IsRunning() const { return graph_.Running(); }
    // True once the running camera has failed; its error text.
    bool CameraFailed() const { return graph_.Failed; }
    QString CameraFailureText() const { return graph_.FailureText; }
    // How many new frames the grabs have taken from the camera so far.
    quint64 FramesTaken() const { return framesTaken_; }

    // Bus messages are looked at this often while a pipeline exists (and on every grab).
    static constexpr int kBusPollMs = 100;

    // The running camera was unplugged: Timer1 off, the view kept with its last picture
    // and "Camera disconnected" over it, the Start form, the pipeline released. Does
    // nothing when the camera does not run.
    void DisconnectSequence();
    // Who the running camera is, and the format it was started in (empty when none).
    const CameraIdentity& RunningCamera() const { return settings_.Camera(); }
    const TVideoFormatEntry& RunningFormat() const { return runningFormat_; }
    // The list texts of the camera and the format started last: where the frames in
    // view come from, whatever the lists show now (choosing another camera only lists its
    // formats), and kept after a stop for the last frame. Empty before the first start.
    const QString& FramesCameraText() const { return framesCameraText_; }
    const QString& FramesFormatText() const { return framesFormatText_; }

    // The running camera's settings: the dialog's way to them, the read-back.
    CameraSettingsKeeper& Settings() { return settings_; }
    // True while the running camera's settings read back as chosen (and without a
    // running camera). A picture taken while this is false cannot be trusted.
    bool CameraSettingsHeld() const { return settings_.Held(); }
    // The settings file the per-camera settings are read from.
    void KeepCameraSettingsIn(const QString& settingsPath) { settings_.SetSettingsFile(settingsPath); }
    // Puts the per-camera settings chosen in this session into `document`, the settings
    // file's content in the close's one replacement of it.
    void StoreCameraSettings(ProfileDocument& document) const { settings_.Store(document); }

    CameraHotplug& Hotplug() { return hotplug_; }

signals:
    void CameraSettingsHeldChanged(bool held);

private:
    bool SelectedDevice(TVideoDeviceEntry& entry) const;
    bool SelectedFormat(TVideoFormatEntry& entry) const;
    void PollBus();
    // A camera was started: its settings applied, the frame rate measured afresh.
    void CameraStarted();
    void ShowFrameInfo();

    CameraWindow& window_;
    CaptureGraph graph_;
    // The newest frame, kept after it was copied so that every grab starts from a
    // clean camera picture, whatever the detector painted into the bitmap before.
    GstSamplePtr newestFrame_;
    FrameConverter converter_;  // the kept frame into the bitmap again, when no new one came
    qint64 cleanBitmapKey_ = 0;  // the bitmap's cache key when it last got a clean frame
    QTimer busPoll_;
    quint64 framesTaken_ = 0;
    bool restored_ = false;
    TVideoFormatEntry runningFormat_;
    QString framesCameraText_;
    QString framesFormatText_;
    CameraSettingsKeeper settings_;
    CameraHotplug hotplug_{*this, window_};
    FrameRateMeter frameRate_;
};

}  // namespace vistrel
