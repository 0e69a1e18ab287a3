/*
 * Reads and writes camera controls through V4L2 ioctls on a device node. Open checks the node with
 * VIDIOC_QUERYCAP, then records the driver's range for each setting, leaving out controls that are
 * missing, disabled, read-only or of another type. The exposure mode, a driver menu, becomes a 0/1
 * setting, and the automatic and manual menu values are kept for Get and Set. Get and Set act only
 * on settings that got a range.
 */
#include "V4l2ControlAccess.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vistrel {

namespace {

std::uint32_t ControlId(CameraSetting setting) {
    switch (setting) {
        case CameraSetting::ExposureAuto: return V4L2_CID_EXPOSURE_AUTO;
        case CameraSetting::Exposure: return V4L2_CID_EXPOSURE_ABSOLUTE;
        case CameraSetting::Gain: return V4L2_CID_GAIN;
        case CameraSetting::WhiteBalanceAuto: return V4L2_CID_AUTO_WHITE_BALANCE;
        case CameraSetting::WhiteBalanceTemperature: return V4L2_CID_WHITE_BALANCE_TEMPERATURE;
        case CameraSetting::Brightness: return V4L2_CID_BRIGHTNESS;
        case CameraSetting::Contrast: return V4L2_CID_CONTRAST;
        case CameraSetting::FocusAuto: return V4L2_CID_FOCUS_AUTO;
        case CameraSetting::Focus: return V4L2_CID_FOCUS_ABSOLUTE;
    }
    return 0;
}

std::size_t IndexOf(CameraSetting setting) { return std::size_t(setting); }

// ioctl, tried again when a signal interrupted it.
int Xioctl(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

}  // namespace

std::unique_ptr<V4l2ControlAccess> V4l2ControlAccess::Open(const QByteArray& nodePath) {
    if (nodePath.isEmpty()) return nullptr;
    // O_CLOEXEC keeps the descriptor out of programs this process executes.
    const int fd = ::open(nodePath.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Owned before the capability check, so that the destructor closes the descriptor on the early
    // return below.
    std::unique_ptr<V4l2ControlAccess> access(new V4l2ControlAccess(fd));
    v4l2_capability capability{};
    if (Xioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) return nullptr;  // not a V4L2 node
    access->QueryControls();
    return access;
}

V4l2ControlAccess::~V4l2ControlAccess() {
    if (fd_ >= 0) ::close(fd_);
}

void V4l2ControlAccess::QueryControls() {
    for (CameraSetting setting : kCameraSettings) {
        v4l2_queryctrl query{};
        query.id = ControlId(setting);
        if (Xioctl(fd_, VIDIOC_QUERYCTRL, &query) != 0) continue;
        // A control the driver disables or makes read-only gets no range, so Get and Set never
        // reach it.
        if (query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) continue;
        if (setting == CameraSetting::ExposureAuto) continue;  // a menu: below
        if (query.type != V4L2_CTRL_TYPE_INTEGER && query.type != V4L2_CTRL_TYPE_BOOLEAN) continue;
        CameraSettingRange range;
        range.minimum = query.minimum;
        range.maximum = query.maximum;
        // A reported step of 0 becomes 1.
        range.step = query.step > 0 ? query.step : 1;
        range.defaultValue = query.default_value;
        ranges_[IndexOf(setting)] = range;
    }
    QueryExposureModes();
}

void V4l2ControlAccess::QueryExposureModes() {
    v4l2_queryctrl query{};
    query.id = V4L2_CID_EXPOSURE_AUTO;
    if (Xioctl(fd_, VIDIOC_QUERYCTRL, &query) != 0 || query.type != V4L2_CTRL_TYPE_MENU) return;
    if (query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) return;
    bool offered[4] = {false, false, false, false};
    // Only menu indices 0 to 3, the four standard exposure modes, are looked at. This keeps
    // offered[] in bounds whatever minimum and maximum the driver reports. An index whose
    // VIDIOC_QUERYMENU fails counts as not offered.
    for (int index = std::max(query.minimum, 0); index <= std::min(query.maximum, 3); ++index) {
        v4l2_querymenu item{};
        item.id = query.id;
        item.index = std::uint32_t(index);
        offered[index] = Xioctl(fd_, VIDIOC_QUERYMENU, &item) == 0;
    }
    if (!offered[V4L2_EXPOSURE_MANUAL]) return;  // no fixed exposure: nothing to switch
    // Fully automatic when offered, else the priority mode that keeps the other value.
    int automatic = -1;
    for (int mode : {int(V4L2_EXPOSURE_AUTO), int(V4L2_EXPOSURE_APERTURE_PRIORITY), int(V4L2_EXPOSURE_SHUTTER_PRIORITY)})
        if (offered[mode]) {
            automatic = mode;
            break;
        }
    // With manual alone there is nothing to switch to, so ExposureAuto stays without a range.
    if (automatic < 0) return;
    exposureAutomatic_ = automatic;
    exposureManual_ = V4L2_EXPOSURE_MANUAL;
    CameraSettingRange range;
    range.minimum = 0;
    range.maximum = 1;
    range.step = 1;
    // Shown as a switch, 1 automatic and 0 manual; a driver defaulting to a priority mode counts
    // as automatic.
    range.defaultValue = query.default_value == V4L2_EXPOSURE_MANUAL ? 0 : 1;
    ranges_[IndexOf(CameraSetting::ExposureAuto)] = range;
}

std::optional<CameraSettingRange> V4l2ControlAccess::Range(CameraSetting setting) const {
    return ranges_[IndexOf(setting)];
}

std::optional<int> V4l2ControlAccess::Get(CameraSetting setting) {
    if (!Range(setting)) return std::nullopt;
    v4l2_control control{};
    control.id = ControlId(setting);
    if (Xioctl(fd_, VIDIOC_G_CTRL, &control) != 0) return std::nullopt;
    // Any mode but manual, including a priority mode set elsewhere, reads as 1.
    if (setting == CameraSetting::ExposureAuto) return control.value == exposureManual_ ? 0 : 1;
    return control.value;
}

bool V4l2ControlAccess::Set(CameraSetting setting, int value) {
    const std::optional<CameraSettingRange> range = Range(setting);
    if (!range) return false;
    v4l2_control control{};
    control.id = ControlId(setting);
    // The switch is written as the menu value picked in QueryExposureModes, so Set(ExposureAuto,
    // 5) writes the automatic mode. Other settings go through the range's Normalize first.
    if (setting == CameraSetting::ExposureAuto)
        control.value = value != 0 ? exposureAutomatic_ : exposureManual_;
    else
        control.value = range->Normalize(value);
    // True only when the driver accepted the value.
    return Xioctl(fd_, VIDIOC_S_CTRL, &control) == 0;
}

}  // namespace vistrel
