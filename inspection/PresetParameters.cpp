/*
 * Defines the preset globals, zero until SetDefaultParameters gives them start-up values that the
 * settings file may then replace.
 */
#include "PresetParameters.h"

#include "DetectorParameters.h"

namespace vistrel {

int PresetBlur1 = 0, PresetThreshold1 = 0;
int PresetBlur2 = 0, PresetThreshold2 = 0;
int PresetBlur3 = 0, PresetThreshold3 = 0;
int RadioButtonIdx = 0;

void SetDefaultParameters() {
    GaussianBlurIdx = kDefaultBlur;
    ThresholdValue = kDefaultThreshold;
    PresetBlur1 = 251;
    PresetThreshold1 = 2;
    PresetBlur2 = 20;
    PresetThreshold2 = 1;
    PresetBlur3 = 100;
    PresetThreshold3 = 3;
    // Selects user preset 1, not the default pair (kDefaultPresetIdx).
    RadioButtonIdx = 0;
}

}  // namespace vistrel
