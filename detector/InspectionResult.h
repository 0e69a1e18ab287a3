#pragma once
// The measured result of inspecting one picture: the blemishes as objects, the zone, the
// picture's levels and the verdict. The window and the batch inspector both use it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vistrel {

// A circle in picture coordinates: pixel (x, y) covers x..x+1 and y..y+1, so its centre
// is (x + 0.5, y + 0.5).
struct ZoneCircle {
    double cx = 0;
    double cy = 0;
    double radius = 0;
};

enum class BlemishRegion { Picture, Centre, Outer };

// An 8-connected region of marked pixels.
struct Blemish {
    double x = 0, y = 0;  // centroid: mean of the pixel centres
    int left = 0, top = 0, width = 0, height = 0;
    long area = 0;            // marked pixels
    int contrastMax = 0;      // blurred gray level minus the pixel's, largest in the region
    double contrastMean = 0;  // and its mean over the region
    BlemishRegion region = BlemishRegion::Picture;
    bool counted = false;     // counts for the verdict (BlemishCounting.h)
    // Measured against its own surroundings (BlemishCounting.h):
    double background = 0;    // median gray level of a ring around it
    double contrast = 0;      // background minus its darkest pixel (its lightest one's excess when light)
    double depthPercent = 0;  // that contrast in percent of the background
    double clearance = 0;     // how clear of the noise it stands: 1 is just enough to count
    bool light = false;       // lighter than its surroundings (found on the inverted picture)
};

struct PictureLevels {
    double mean = 0;               // mean gray level in the zone (or the picture)
    double clippedPercent = 0;     // share of the zone's pixels at gray 0 or 255
    std::optional<double> shadingPercent;  // outer ring's mean as a share of the centre's
    double noise = 0;              // deviation of a pixel from its surroundings, gray levels
};

enum class Verdict { Pass, Fail, Invalid, Error };

struct InspectionResult {
    int width = 0;
    int height = 0;
    long marked = 0;                  // marked pixels (inside the zone)
    std::optional<ZoneCircle> zone;   // none: the whole picture
    bool zoneNotFound = false;        // auto zone asked for, no image circle found
    PictureLevels level;
    std::vector<Blemish> blemishes;   // largest first
    int counted = 0;
    Verdict verdict = Verdict::Error;
    std::vector<std::string> reasons;
    std::string error;                // for Verdict::Error: why the picture was not inspected
};

const char* VerdictName(Verdict verdict);        // "pass", "fail", "invalid", "error"
const char* RegionName(BlemishRegion region);    // "picture", "centre", "outer"

// The largest counted area, 0 when none counts.
long LargestCountedArea(const InspectionResult& result);

// Where blemish `b` of `result` lies as fractions: -1..1 across the zone's circle, or
// across the picture when there is no zone (the results database's fx, fy and the
// blemish map's cells).
std::pair<double, double> FractionsInZone(const Blemish& b, const InspectionResult& result);

}  // namespace vistrel
