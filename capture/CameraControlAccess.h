#pragma once
// The picture controls of a camera that matter for a steady picture, behind one small
// interface: the code that keeps a camera's settings does not care how they reach the
// device (V4L2 ioctls on Linux, a table in tests).
//
// The three automatic switches read and take 1 (automatic) or 0 (fixed value); every
// other setting is a plain number in the device's own unit, range and step.

#include <array>
#include <optional>

namespace vistrel {

enum class CameraSetting {
    ExposureAuto,
    Exposure,
    Gain,
    WhiteBalanceAuto,
    WhiteBalanceTemperature,
    Brightness,
    Contrast,
    FocusAuto,
    Focus,
};

// Every setting, in the order settings are applied: each automatic switch before the
// value it governs, since a device refuses a value while its automatic mode is on.
inline constexpr std::array<CameraSetting, 9> kCameraSettings{
    CameraSetting::ExposureAuto,     CameraSetting::Exposure,   CameraSetting::Gain,
    CameraSetting::WhiteBalanceAuto, CameraSetting::WhiteBalanceTemperature,
    CameraSetting::Brightness,       CameraSetting::Contrast,   CameraSetting::FocusAuto,
    CameraSetting::Focus,
};

// The key of a setting in the settings file ("Exposure auto", "Exposure", ...).
const char* SettingKey(CameraSetting setting);
// True for the three automatic switches.
bool IsAutomaticSwitch(CameraSetting setting);
// The value an automatic switch governs (Exposure for ExposureAuto, ...); for any other
// setting, nothing.
std::optional<CameraSetting> GovernedValue(CameraSetting setting);
// The automatic switch that governs a value, if any.
std::optional<CameraSetting> GoverningSwitch(CameraSetting setting);

// A control's range as the device reports it.
struct CameraSettingRange {
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;

    // `value` as the device will hold it: within the range, on a step from the minimum.
    // (A device rounds what it is given; comparing read-back values with unrounded ones
    // would see a change that never happened.)
    int Normalize(int value) const;
};

class CameraControlAccess {
public:
    virtual ~CameraControlAccess() = default;

    // The range of a control; nothing when the camera does not have it.
    virtual std::optional<CameraSettingRange> Range(CameraSetting setting) const = 0;
    // The control's current value; nothing when it cannot be read.
    virtual std::optional<int> Get(CameraSetting setting) = 0;
    // Sets the control; false when the device refused it.
    virtual bool Set(CameraSetting setting, int value) = 0;

    bool Has(CameraSetting setting) const { return Range(setting).has_value(); }
};

}  // namespace vistrel
