#pragma once
// What an inspection judges beyond the marks: where to look (the zone), which blemishes
// count, how many are allowed, and the check of the picture's exposure. The defaults
// inspect the whole picture and fail a lens on any blemish.

#include <optional>

namespace vistrel {

enum class ZoneMode {
    Off,     // the whole picture
    Circle,  // a circle given as fractions of the picture
    Auto,    // the lens's image circle found in the picture, shrunk by a margin
};

struct ZoneSettings {
    ZoneMode mode = ZoneMode::Off;
    // Circle: centre as fractions of width and height, radius as a fraction of half the
    // shorter side (1.0 is the inscribed circle).
    double centreX = 0.5;
    double centreY = 0.5;
    double radius = 1.0;
    // Auto: how much of the found circle's radius is left out at its rim.
    double margin = 0.05;
};

// Which blemishes the detector looks for: darker than their surroundings (the marks), or
// also or only lighter ones (found on the inverted picture, marked in a second colour).
enum class Polarity { Dark, Light, Both };

// What a blemish needs beyond its area to count (BlemishCounting.h).
struct CountingSettings {
    std::optional<double> minContrast;  // gray levels below its background; none: "auto",
                                        // standing clear of the picture's noise
    double minDepthPercent = 0;         // contrast in percent of the background
    Polarity polarity = Polarity::Dark;
};

struct InspectionCriteria {
    long minArea = 1;                // smaller blemishes are listed but not counted
    int maxCentre = 0;               // counted blemishes allowed in the centre region
    int maxOuter = 0;                // counted blemishes allowed in the outer region
    std::optional<long> maxArea;     // largest counted area allowed; none: no limit
    double levelMin = 30.0;          // mean gray level of the zone must lie in
    double levelMax = 235.0;         //   levelMin..levelMax
    double maxClippedPercent = 1.0;  // share of pixels at gray 0 or 255
};

struct InspectionSettings {
    ZoneSettings zone;
    double centreFraction = 0.5;  // centre region: within this fraction of the zone's radius
    InspectionCriteria criteria;
    CountingSettings counting;
};

const char* PolarityName(Polarity polarity);  // "dark", "light", "both"

// Error text for settings that cannot be used (a negative radius, a level window upside
// down, ...), or empty when they are fine.
const char* CheckInspectionSettings(const InspectionSettings& settings);

}  // namespace vistrel
