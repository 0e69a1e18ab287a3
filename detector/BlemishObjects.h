#pragma once
// Blemishes as objects: the 8-connected regions of the marked pixels, measured.

#include <vector>

#include "InspectionResult.h"
#include "InspectionSettings.h"
#include "MarkMeasurement.h"

namespace vistrel {

// The regions of the measurement's marked runs, largest first (equal areas: topmost,
// then leftmost first), each with its region of the zone and whether it counts.
std::vector<Blemish> BlemishesOf(const MarkMeasurement& measurement, const InspectionSettings& settings);

}  // namespace vistrel
