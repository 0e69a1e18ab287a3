#pragma once
// Cameras being plugged in and unplugged: the process's video device monitor, started,
// whose bus is looked at on the GUI thread, without waiting, a few times a second. The
// cameras present at the start are not reported; a removal is reported only for a
// camera the watch knows to be there.

#include <QObject>
#include <QTimer>

#include <map>

#include "CameraIdentity.h"
#include "GstRef.h"

namespace vistrel {

class CameraDeviceWatch : public QObject {
    Q_OBJECT
public:
    explicit CameraDeviceWatch(QObject* parent = nullptr);
    ~CameraDeviceWatch() override;

    // Starts watching; the cameras present now are known, not reported. False when
    // the monitor cannot start (no GStreamer, no provider that can watch).
    bool Start();
    void Stop();
    bool Watching() const { return watching_; }

    // Handles the messages waiting now (also runs on its own every kPollMs).
    void Poll();

    static constexpr int kPollMs = 100;

signals:
    void CameraAdded(const vistrel::CameraIdentity& camera);
    void CameraRemoved(const vistrel::CameraIdentity& camera);

private:
    bool watching_ = false;
    QTimer poll_;
    std::map<QByteArray, int> present_;  // identity key -> how many such cameras
};

}  // namespace vistrel
