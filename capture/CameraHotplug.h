#pragma once
// The camera list following cameras being plugged in and unplugged, and the running
// camera coming back by itself:
//
// - Any camera added or removed: the camera list is filled again; the selected camera
//   stays selected when it is still there (by its identity, not its position).
// - The running camera removed: the camera controls' disconnect sequence (the view
//   keeps its last picture with "Camera disconnected" over it, Start/Stop shows Start).
// - That camera added again while the window waits for it: it is selected, its format
//   list filled, the same format selected, and it starts; its settings are applied as
//   at every start. Choosing another camera, or starting one, ends the wait. A start
//   that does not take (the device node not ready yet) is tried again a few times.

#include <QObject>
#include <QTimer>

#include <optional>

#include "CameraDeviceWatch.h"
#include "untUSBCamera.h"

namespace vistrel {

class CameraControls;
class CameraWindow;

class CameraHotplug : public QObject {
    Q_OBJECT
public:
    CameraHotplug(CameraControls& controls, CameraWindow& window, QObject* parent = nullptr);

    // Starts following the cameras (window creation).
    void Start();
    CameraDeviceWatch& Watch() { return watch_; }

    // The camera the window waits for after it was unplugged while running.
    bool Awaiting() const { return awaited_.has_value(); }
    // The operator took over (chose or started a camera): no automatic start.
    void StopAwaiting() {
        awaited_.reset();
        restarted_.reset();
        restartCheck_.stop();
    }

    // An automatic start is looked at this long after; one that did not start or failed
    // at once is tried again, up to kRestartAttempts times for one plug-in.
    static constexpr int kRestartCheckMs = 1000;
    static constexpr int kRestartAttempts = 3;
    int RestartAttempts() const { return restartAttempts_; }

private:
    void CameraAdded(const CameraIdentity& camera);
    void CameraRemoved(const CameraIdentity& camera);
    // Fills the camera list again, keeping the selected camera selected.
    void RelistCameras();
    // Starts the awaited camera when it has this identity.
    void Resume(const QByteArray& identityKey);
    static bool IsPresent(const QByteArray& identityKey);
    void CheckRestart();
    // Selects the listed camera with this identity; false when it is not listed.
    bool SelectCamera(const QByteArray& identityKey);

    CameraControls& controls_;
    CameraWindow& window_;
    CameraDeviceWatch watch_;
    struct Awaited {
        QByteArray identityKey;
        TVideoFormatEntry format;
    };
    std::optional<Awaited> awaited_;
    std::optional<Awaited> restarted_;  // the automatic start being checked
    QTimer restartCheck_;
    int restartAttempts_ = 0;
};

}  // namespace vistrel
