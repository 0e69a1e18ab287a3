#pragma once
// A camera's picture controls through its V4L2 device node (linux/videodev2.h ioctls):
// the node is opened beside the capture pipeline, which V4L2 allows, and closed with
// this object.

#include <QByteArray>

#include <array>
#include <memory>
#include <optional>

#include "CameraControlAccess.h"

namespace vistrel {

class V4l2ControlAccess final : public CameraControlAccess {
public:
    // Opens the node and asks for its controls; null when the node cannot be opened or
    // is not a V4L2 video device.
    static std::unique_ptr<V4l2ControlAccess> Open(const QByteArray& nodePath);
    ~V4l2ControlAccess() override;

    V4l2ControlAccess(const V4l2ControlAccess&) = delete;
    V4l2ControlAccess& operator=(const V4l2ControlAccess&) = delete;

    std::optional<CameraSettingRange> Range(CameraSetting setting) const override;
    std::optional<int> Get(CameraSetting setting) override;
    bool Set(CameraSetting setting, int value) override;

private:
    explicit V4l2ControlAccess(int fd) : fd_(fd) {}
    void QueryControls();
    void QueryExposureModes();

    int fd_ = -1;
    std::array<std::optional<CameraSettingRange>, kCameraSettings.size()> ranges_;
    // The exposure menu entries that stand for "automatic" and "fixed value". Cameras
    // differ in which automatic entries they offer (UVC cameras usually only aperture
    // priority), so the menu is asked.
    int exposureAutomatic_ = 0;
    int exposureManual_ = 0;
};

}  // namespace vistrel
