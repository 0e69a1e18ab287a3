#pragma once
// What the detector measures beside painting the marks, for the blemish objects and the
// verdict: the marks of each row as runs with their contrasts, the zone it used and the
// picture's levels in that zone.

#include <optional>
#include <vector>

#include "InspectionResult.h"

namespace vistrel {

// Marked pixels x0..x1 (inclusive) of one row. Contrast: blurred gray level minus the
// pixel's own gray level, the difference the detector compares with the threshold.
struct MarkRun {
    int x0 = 0;
    int x1 = 0;
    int contrastMax = 0;
    int contrastSum = 0;  // at most 255 a pixel: a run of 8 million pixels still fits
};

struct MarkMeasurement {
    std::vector<std::vector<MarkRun>> rows;  // one list per picture row, left to right
    std::optional<ZoneCircle> zone;
    bool zoneNotFound = false;
    PictureLevels levels;
    long marked = 0;
};

}  // namespace vistrel
