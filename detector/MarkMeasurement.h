#pragma once
// What the detector measures beside painting the marks, for the blemish objects and the
// verdict: the marks of each row as runs with their contrasts, the regions they make up,
// the zone it used and the picture's levels in that zone.

#include <cstdint>
#include <optional>
#include <vector>

#include "InspectionResult.h"
#include "MarkRun.h"
#include "RunLabels.h"

namespace vistrel {

struct MarkMeasurement {
    std::vector<std::vector<MarkRun>> rows;  // one list per picture row, left to right
    // The regions of the runs, when the detector labelled them (see RunLabels.h):
    // regions.ForEachRegion(labels, ...) visits them.
    bool labelled = false;
    std::vector<ThreadLabels> labels;  // one list of labelled stretches per thread
    RegionIndex regions;
    std::optional<ZoneCircle> zone;
    bool zoneNotFound = false;
    PictureLevels levels;
    long marked = 0;
    // Asked for by the caller: the whole gray picture, which `gray` then points to until
    // the detector's next call on this thread (rows packed, width bytes each).
    bool wantGrayPicture = false;
    const std::uint8_t* gray = nullptr;
};

}  // namespace vistrel
