#pragma once
// The parameter panel's presets: the three user presets and which of the four preset
// buttons is selected. The panel owns them; the settings file stores them.

#include "DetectorParameters.h"

namespace vistrel {

// Selection of the default pair in RadioButtonIdx; 0..2 select the user presets.
inline constexpr int kDefaultPresetIdx = 3;

struct PresetParameters {
    int PresetBlur1 = 0, PresetThreshold1 = 0;  // preset 1 (RadioButton1)
    int PresetBlur2 = 0, PresetThreshold2 = 0;  // preset 2 (RadioButton2)
    int PresetBlur3 = 0, PresetThreshold3 = 0;  // preset 3 (RadioButton3)
    int RadioButtonIdx = 0;                     // 0..2 a user preset, 3 the default pair
};

// The start-up values, before the settings are read: parameters 251 and 2, presets
// (251, 2), (20, 1), (100, 3), preset 1 selected.
void SetDefaultParameters(DetectorParameters& parameters, PresetParameters& presets);

}  // namespace vistrel
