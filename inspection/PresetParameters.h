#pragma once
// The parameter panel's process-wide state: the three user presets and which of the
// four preset buttons is selected. The panel keeps them; the settings file stores them.

namespace vistrel {

// The fixed default pair ("Default Value"), also the start-up values of the parameters.
inline constexpr int kDefaultBlur = 251;
inline constexpr int kDefaultThreshold = 2;
// Selection of the default pair in RadioButtonIdx; 0..2 select the user presets.
inline constexpr int kDefaultPresetIdx = 3;

extern int PresetBlur1, PresetThreshold1;  // preset 1 (RadioButton1)
extern int PresetBlur2, PresetThreshold2;  // preset 2 (RadioButton2)
extern int PresetBlur3, PresetThreshold3;  // preset 3 (RadioButton3)
extern int RadioButtonIdx;                 // 0..2 a user preset, 3 the default pair

// The start-up values, before the settings are read: parameters 251 and 2, presets
// (251, 2), (20, 1), (100, 3), preset 1 selected.
void SetDefaultParameters();

}  // namespace vistrel
