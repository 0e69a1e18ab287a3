/*
 * Names each camera setting for storage, pairs each automatic switch with the value it governs,
 * and snaps values into a setting's range and step.
 */
#include "CameraControlAccess.h"

#include <algorithm>

namespace vistrel {

const char* SettingKey(CameraSetting setting) {
    switch (setting) {
        case CameraSetting::ExposureAuto: return "Exposure auto";
        case CameraSetting::Exposure: return "Exposure";
        case CameraSetting::Gain: return "Gain";
        case CameraSetting::WhiteBalanceAuto: return "White balance auto";
        case CameraSetting::WhiteBalanceTemperature: return "White balance temperature";
        case CameraSetting::Brightness: return "Brightness";
        case CameraSetting::Contrast: return "Contrast";
        case CameraSetting::FocusAuto: return "Focus auto";
        case CameraSetting::Focus: return "Focus";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

// Derived from GovernedValue, so the two never disagree about which settings are switches.
bool IsAutomaticSwitch(CameraSetting setting) { return GovernedValue(setting).has_value(); }

std::optional<CameraSetting> GovernedValue(CameraSetting setting) {
    switch (setting) {
        case CameraSetting::ExposureAuto: return CameraSetting::Exposure;
        case CameraSetting::WhiteBalanceAuto: return CameraSetting::WhiteBalanceTemperature;
        case CameraSetting::FocusAuto: return CameraSetting::Focus;
        default: return std::nullopt;
    }
}

// The inverse of GovernedValue; a pair changed in one must change in the other.
std::optional<CameraSetting> GoverningSwitch(CameraSetting setting) {
    switch (setting) {
        case CameraSetting::Exposure: return CameraSetting::ExposureAuto;
        case CameraSetting::WhiteBalanceTemperature: return CameraSetting::WhiteBalanceAuto;
        case CameraSetting::Focus: return CameraSetting::FocusAuto;
        default: return std::nullopt;
    }
}

int CameraSettingRange::Normalize(int value) const {
    // An empty range gives its minimum.
    if (maximum < minimum) return minimum;
    // Clamped in long long so the step arithmetic below cannot overflow int.
    const long long clamped = std::clamp<long long>(value, minimum, maximum);
    // A step of 1, 0 or below accepts any value in range, and keeps the division below from
    // dividing by zero.
    if (step <= 1) return int(clamped);
    // Nearest step from the minimum, halves rounding up, kept within the range.
    long long steps = (clamped - minimum + step / 2) / step;
    long long snapped = minimum + steps * step;
    // Example with minimum 0, maximum 10 and step 4: 7 gives (7 + 2) / 4 = 2 steps, so 8. 10 gives
    // 3 steps, 12, which is over the maximum, so 8.
    if (snapped > maximum) snapped -= step;
    return int(snapped);
}

}  // namespace vistrel
