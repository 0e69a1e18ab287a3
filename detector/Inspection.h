#pragma once
// One inspection of one picture: marks painted, blemishes measured, verdict given.

#include <string>
#include <vector>

#include "Bitmap.h"
#include "InspectionResult.h"
#include "InspectionSettings.h"

namespace vistrel {

// Runs the detector over `frame` with the given parameters, paints the marks inside the
// zone into it, and returns the measured result with its verdict (never Error);
// `extraInvalidReasons` as for Judge.
InspectionResult InspectFrame(BitmapView frame, int gaussianBlurIdx, int thresholdValue,
                              const InspectionSettings& settings,
                              const std::vector<std::string>& extraInvalidReasons = {});

// Sets the verdict and its reasons from the result's levels and blemishes. A picture
// that fails the level check is invalid whatever its blemishes; `extraInvalidReasons`
// (for example a camera whose settings drifted) make it invalid too.
void Judge(InspectionResult& result, const InspectionCriteria& criteria,
           const std::vector<std::string>& extraInvalidReasons = {});

}  // namespace vistrel
