#pragma once
// Keeps the running camera's settings: applies the settings chosen for that camera when
// it starts (also after a reconnect), reads them back right after and every few seconds,
// and sets again a value that drifted (another program changed it, the camera reset
// itself). Until every value reads back as chosen the settings do not hold, and a
// picture taken meanwhile cannot be trusted: Held() is false.
//
// The operator's choices (the camera settings dialog) go through Change() and
// LockForInspection(); they are remembered per camera and put into the settings file's
// content by Store(), in the one replacement of the file that also writes the rest.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "CameraControlAccess.h"
#include "CameraIdentity.h"
#include "CameraSettingsStore.h"

namespace vistrel {

// The reason a verdict gives while the settings do not hold.
inline constexpr const char* kCameraSettingsChangedReason = "camera settings changed";

class CameraSettingsKeeper : public QObject {
    Q_OBJECT
public:
    // Opens the controls of a device node; null when it has none that can be opened.
    using AccessOpener = std::function<std::unique_ptr<CameraControlAccess>(const QByteArray& nodePath)>;

    explicit CameraSettingsKeeper(QObject* parent = nullptr);
    ~CameraSettingsKeeper() override;

    // The settings file the choices are read from; none: kept in memory.
    void SetSettingsFile(const QString& path) { settingsPath_ = path; }
    // How device nodes are opened (V4L2 by default).
    void SetAccessOpener(AccessOpener opener) { opener_ = std::move(opener); }

    // The camera started: its controls are opened and its chosen settings applied.
    void CameraStarted(const CameraIdentity& camera);
    // The camera stopped (or went away): its controls are closed.
    void CameraStopped();

    bool HasCamera() const { return !camera_.IsEmpty(); }
    const CameraIdentity& Camera() const { return camera_; }
    // The running camera's controls; null without a camera or when it has none that
    // can be reached (no device node, another capture back-end).
    CameraControlAccess* Controls() { return access_.get(); }

    // The operator's choice for a setting of the running camera: set at once and
    // remembered. Turning an automatic mode off keeps the value it governs as the
    // camera has it now; choosing a governed value turns its automatic mode off. False
    // when the camera refused it.
    bool Change(CameraSetting setting, int value);
    // Automatic exposure, white balance and focus off, at the values the camera has at
    // this moment; every other value kept as it is now.
    void LockForInspection();
    // The settings chosen for the running camera.
    CameraSettingValues Chosen() const;

    // True while every chosen setting reads back as chosen (and without a camera).
    bool Held() const { return held_; }
    // Reads the settings back now and sets again what drifted (also runs on its own).
    void CheckNow();

    // Puts the choices made since the program started, per camera, into `document`
    // (the settings file's content, written by the caller).
    void Store(ProfileDocument& document) const;

    static constexpr int kReadBackMs = 2000;
    // After a drift the settings are looked at again sooner.
    static constexpr int kRecheckMs = 1000;

signals:
    void HeldChanged(bool held);
    // A camera came or went, or its values changed by a lock or a change: the dialog
    // shows them again.
    void ControlsChanged();

private:
    // The chosen settings that are in force: a value governed by an automatic mode
    // counts only while that mode is chosen to be off; otherwise it is the camera's own.
    CameraSettingValues Effective() const;
    // Sets every chosen setting in force; false when the camera refused any. With
    // `adopt`, a value the camera took but holds differently becomes the chosen one.
    bool ApplyChosen(bool adopt);
    void SetHeld(bool held);
    CameraSettingValues& ChosenForCamera();

    QString settingsPath_;
    AccessOpener opener_;
    CameraIdentity camera_;
    std::unique_ptr<CameraControlAccess> access_;
    struct Choice {
        CameraIdentity camera;
        CameraSettingValues values;
        bool changed = false;
    };
    std::map<QByteArray, Choice> choices_;  // by identity key
    QTimer readBack_;
    bool held_ = true;
};

}  // namespace vistrel
