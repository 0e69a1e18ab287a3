/*
 * Writes start-up values into both structs before any settings read; preset 1 starts as the same
 * pair (251, 2) that the default button holds.
 */
#include "PresetParameters.h"

namespace vistrel {

void SetDefaultParameters(DetectorParameters& parameters, PresetParameters& presets) {
    parameters.GaussianBlurIdx = kDefaultBlur;
    parameters.ThresholdValue = kDefaultThreshold;
    presets.PresetBlur1 = 251;
    presets.PresetThreshold1 = 2;
    presets.PresetBlur2 = 20;
    presets.PresetThreshold2 = 1;
    presets.PresetBlur3 = 100;
    presets.PresetThreshold3 = 3;
    presets.RadioButtonIdx = 0;
}

}  // namespace vistrel
