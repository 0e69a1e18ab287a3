#include "CameraHotplug.h"

#include <QComboBox>

#include "CameraControls.h"
#include "CameraWindow.h"

namespace vistrel {

namespace {

bool SameFormat(const TVideoFormatEntry& a, const TVideoFormatEntry& b) {
    return a.Width == b.Width && a.Height == b.Height && a.SubtypeName == b.SubtypeName;
}

}  // namespace

CameraHotplug::CameraHotplug(CameraControls& controls, CameraWindow& window, QObject* parent)
    : QObject(parent), controls_(controls), window_(window) {
    connect(&watch_, &CameraDeviceWatch::CameraAdded, this, &CameraHotplug::CameraAdded);
    connect(&watch_, &CameraDeviceWatch::CameraRemoved, this, &CameraHotplug::CameraRemoved);
    restartCheck_.setSingleShot(true);
    restartCheck_.setInterval(kRestartCheckMs);
    connect(&restartCheck_, &QTimer::timeout, this, &CameraHotplug::CheckRestart);
}

void CameraHotplug::Start() { watch_.Start(); }

void CameraHotplug::CameraRemoved(const CameraIdentity& camera) {
    if (controls_.IsRunning() && controls_.RunningCamera().Key() == camera.Key()) {
        // Messages are handled a little later than they happen: a camera of this
        // identity may be back already (replugged, or the removal was of a device the
        // running one replaced). A camera that is there and still delivers goes on.
        const bool present = IsPresent(camera.Key());
        if (!present || controls_.CameraFailed()) {
            awaited_ = Awaited{camera.Key(), controls_.RunningFormat()};
            controls_.DisconnectSequence();
            RelistCameras();
            if (present) Resume(camera.Key());
            return;
        }
    }
    RelistCameras();
}

void CameraHotplug::CameraAdded(const CameraIdentity& camera) {
    RelistCameras();
    restartAttempts_ = 0;  // a new plug-in: a new round of attempts
    Resume(camera.Key());
}

bool CameraHotplug::IsPresent(const QByteArray& identityKey) {
    for (const auto& device : EnumerateVideoDevices())
        if (IdentityOf(device.get()).Key() == identityKey) return true;
    return false;
}

void CameraHotplug::Resume(const QByteArray& identityKey) {
    if (!awaited_ || awaited_->identityKey != identityKey) return;
    // Another camera runs, or a picture file took the view: the operator has moved on.
    if (controls_.IsRunning() || !window_.CameraIsSource()) {
        awaited_.reset();
        return;
    }
    const Awaited awaited = *awaited_;
    awaited_.reset();
    if (!SelectCamera(awaited.identityKey)) return;
    controls_.ComboBox1Click();  // its formats, the first selected
    QComboBox& formats = window_.FormatList();
    for (int i = 0; i < formats.count(); ++i) {
        const QVariant data = formats.itemData(i);
        if (data.canConvert<TVideoFormatEntry>() && SameFormat(data.value<TVideoFormatEntry>(), awaited.format)) {
            formats.setCurrentIndex(i);
            break;
        }
    }
    controls_.BitBtn1Click();
    // A camera that was just plugged in may not open yet (the system is still setting up
    // its device node): the start is checked a moment later and tried again a few times.
    restarted_ = awaited;
    if (++restartAttempts_ <= kRestartAttempts) restartCheck_.start();
}

void CameraHotplug::CheckRestart() {
    if (!restarted_) return;
    const Awaited restarted = *restarted_;
    const bool running = controls_.IsRunning() && controls_.RunningCamera().Key() == restarted.identityKey;
    if (running && !controls_.CameraFailed()) {
        restarted_.reset();
        restartAttempts_ = 0;
        return;
    }
    // The operator moved on meanwhile, or the camera went again: nothing to retry here.
    if ((!running && (controls_.IsRunning() || !window_.CameraIsSource())) || !IsPresent(restarted.identityKey)) {
        restarted_.reset();
        restartAttempts_ = 0;
        return;
    }
    if (running) controls_.DisconnectSequence();
    awaited_ = restarted;
    Resume(restarted.identityKey);
}

void CameraHotplug::RelistCameras() {
    QComboBox& list = window_.CameraList();
    const std::optional<TVideoDeviceEntry> selected = SelectedEntry<TVideoDeviceEntry>(list);
    if (EnumerateVideoDevices().empty()) {
        // The last camera went: the list follows (a list filled at creation stays as it
        // was when there is no camera, but one that follows plugging must not offer a
        // camera that is gone).
        list.clear();
        if (list.isEditable()) list.setEditText(QString());
        return;
    }
    ListVideoDevices(list);
    if (selected) SelectCamera(selected->Identity);
}

bool CameraHotplug::SelectCamera(const QByteArray& identityKey) {
    QComboBox& list = window_.CameraList();
    for (int i = 0; i < list.count(); ++i) {
        const QVariant data = list.itemData(i);
        if (data.canConvert<TVideoDeviceEntry>() && data.value<TVideoDeviceEntry>().Identity == identityKey) {
            list.setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

}  // namespace vistrel
