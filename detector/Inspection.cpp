#include "Inspection.h"

#include <cstdio>
#include <string>

#include "BlemishCounting.h"
#include "BlemishDetector.h"
#include "BlemishObjects.h"
#include "MarkMeasurement.h"
#include "NumberText.h"
#include "ZoneGeometry.h"

namespace vistrel {

namespace {

// A number for a sentence: `decimals` decimals at most, trailing zeros dropped.
std::string Number(double value, int decimals = 1) { return DecimalText(value, decimals); }

// A measured value beside the limit it broke: with as many decimals as it takes for the
// two not to read the same ("235.04 above 235", not "235 above 235").
std::string Beside(double value, double limit) {
    int decimals = 1;
    while (decimals < 6 && Number(value, decimals) == Number(limit, decimals)) ++decimals;
    return Number(value, decimals);
}

std::string Blemishes(long count) { return std::to_string(count) + (count == 1 ? " blemish" : " blemishes"); }

}  // namespace

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass: return "pass";
    case Verdict::Fail: return "fail";
    case Verdict::Invalid: return "invalid";
    case Verdict::Error: return "error";
    }
    return "error";
}

const char* PolarityName(Polarity polarity) {
    switch (polarity) {
    case Polarity::Dark: return "dark";
    case Polarity::Light: return "light";
    case Polarity::Both: return "both";
    }
    return "dark";
}

const char* RegionName(BlemishRegion region) {
    switch (region) {
    case BlemishRegion::Picture: return "picture";
    case BlemishRegion::Centre: return "centre";
    case BlemishRegion::Outer: return "outer";
    }
    return "picture";
}

long LargestCountedArea(const InspectionResult& result) {
    long largest = 0;
    for (const Blemish& b : result.blemishes)
        if (b.counted) largest = std::max(largest, b.area);
    return largest;
}

std::pair<double, double> FractionsInZone(const Blemish& b, const InspectionResult& result) {
    if (result.zone && result.zone->radius > 0)
        return {(b.x - result.zone->cx) / result.zone->radius, (b.y - result.zone->cy) / result.zone->radius};
    return {result.width > 0 ? 2 * b.x / result.width - 1 : 0, result.height > 0 ? 2 * b.y / result.height - 1 : 0};
}

const char* CheckInspectionSettings(const InspectionSettings& s) {
    const ZoneSettings& z = s.zone;
    const InspectionCriteria& c = s.criteria;
    if (!(z.centreX >= 0 && z.centreX <= 1 && z.centreY >= 0 && z.centreY <= 1))
        return "the zone's centre must lie in the picture (0..1)";
    if (!(z.radius > 0 && z.radius <= 10)) return "the zone's radius must be above 0 (1 is the inscribed circle)";
    if (!(z.margin >= 0 && z.margin < 1)) return "the margin must be at least 0 and below 1";
    if (!(s.centreFraction >= 0 && s.centreFraction <= 1)) return "the centre region must be 0..1 of the zone";
    if (c.minArea < 1) return "the smallest counted area must be at least 1";
    if (c.maxCentre < 0 || c.maxOuter < 0) return "the most blemishes allowed cannot be negative";
    if (c.maxArea && *c.maxArea < 1) return "the largest area allowed must be at least 1";
    if (!(c.levelMin >= 0 && c.levelMax <= 255 && c.levelMin <= c.levelMax))
        return "the gray level window must be MIN,MAX with 0 <= MIN <= MAX <= 255";
    if (!(c.maxClippedPercent >= 0 && c.maxClippedPercent <= 100)) return "the clipped share must be 0..100 %";
    return "";
}

void Judge(InspectionResult& result, const InspectionCriteria& criteria,
           const std::vector<std::string>& extraInvalidReasons) {
    result.reasons.clear();
    result.counted = 0;
    int centre = 0, outer = 0;
    for (const Blemish& b : result.blemishes) {
        if (!b.counted) continue;
        ++result.counted;
        (b.region == BlemishRegion::Centre ? centre : outer) += 1;
    }

    // The picture itself first: a picture that cannot be trusted never passes.
    const PictureLevels& level = result.level;
    if (level.mean < criteria.levelMin)
        result.reasons.push_back("mean gray level " + Beside(level.mean, criteria.levelMin) + " below " +
                                 Number(criteria.levelMin, 6));
    if (level.mean > criteria.levelMax)
        result.reasons.push_back("mean gray level " + Beside(level.mean, criteria.levelMax) + " above " +
                                 Number(criteria.levelMax, 6));
    if (level.clippedPercent > criteria.maxClippedPercent)
        result.reasons.push_back(Beside(level.clippedPercent, criteria.maxClippedPercent) +
                                 " % of the pixels clipped, at most " + Number(criteria.maxClippedPercent, 6) +
                                 " % allowed");
    result.reasons.insert(result.reasons.end(), extraInvalidReasons.begin(), extraInvalidReasons.end());
    if (!result.reasons.empty()) {
        result.verdict = Verdict::Invalid;
        return;
    }

    if (result.zone) {
        if (centre > criteria.maxCentre)
            result.reasons.push_back(Blemishes(centre) + " in the centre, at most " +
                                     std::to_string(criteria.maxCentre) + " allowed");
        if (outer > criteria.maxOuter)
            result.reasons.push_back(Blemishes(outer) + " in the outer region, at most " +
                                     std::to_string(criteria.maxOuter) + " allowed");
    } else {
        // Without a zone a blemish could be anywhere: the stricter of the two limits holds.
        const int allowed = std::min(criteria.maxCentre, criteria.maxOuter);
        if (result.counted > allowed)
            result.reasons.push_back(Blemishes(result.counted) + ", at most " + std::to_string(allowed) + " allowed");
    }
    const long largest = LargestCountedArea(result);
    if (criteria.maxArea && largest > *criteria.maxArea)
        result.reasons.push_back("largest blemish " + std::to_string(largest) + " px, at most " +
                                 std::to_string(*criteria.maxArea) + " px allowed");
    result.verdict = result.reasons.empty() ? Verdict::Pass : Verdict::Fail;
}

namespace {

// Counting asks nothing of a blemish but its area: the detector's regions as they are.
bool CountsByAreaOnly(const CountingSettings& counting) {
    return counting.minContrast && *counting.minContrast <= 0 && counting.minDepthPercent <= 0;
}

// The zone `zone` resolved to on a width x height picture, as settings that give it again.
ZoneSettings FixedZone(const std::optional<ZoneCircle>& zone, int width, int height) {
    ZoneSettings fixed;
    if (!zone) return fixed;
    fixed.mode = ZoneMode::Circle;
    fixed.centreX = zone->cx / width;
    fixed.centreY = zone->cy / height;
    fixed.radius = zone->radius / (std::min(width, height) / 2.0);
    return fixed;
}

// Paints the runs of `rows` into `frame` in the light blemishes' colour.
void PaintLightMarks(BitmapView frame, const std::vector<std::vector<MarkRun>>& rows) {
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (const MarkRun& run : rows[y]) {
            std::uint8_t* p = frame.row(int(y)) + std::size_t(run.x0) * kBytesPerPixel;
            for (int x = run.x0; x <= run.x1; ++x, p += kBytesPerPixel)
                std::copy(kLightMarkBytes, kLightMarkBytes + kBytesPerPixel, p);
        }
}

// The picture's bytes inverted (the alpha bytes kept): its light blemishes are the
// detector's dark ones there.
std::vector<std::uint8_t> InvertedCopy(BitmapView frame) {
    std::vector<std::uint8_t> inverted(frame.data, frame.data + std::size_t(frame.stride) * std::size_t(frame.height));
    for (std::size_t i = 0; i < inverted.size(); ++i)
        if (i % kBytesPerPixel != kBytesPerPixel - 1) inverted[i] = std::uint8_t(255 - inverted[i]);
    return inverted;
}

// The blemishes lighter than their surroundings: the detector's dark regions of the
// inverted picture (taken before any mark was painted), with the zone of the dark pass.
// Their marks go into `frame` in the second colour.
std::vector<Blemish> LightBlemishes(BitmapView frame, std::vector<std::uint8_t>& inverted, int gaussianBlurIdx,
                                    int thresholdValue, const InspectionSettings& settings,
                                    const std::optional<ZoneCircle>& zone, const NoiseEstimate& noise) {
    BitmapView view = frame;
    view.data = inverted.data();
    static thread_local MarkMeasurement measurement;  // per calling thread, as for the dark pass
    measurement.wantGrayPicture = !CountsByAreaOnly(settings.counting);
    std::vector<Blemish> light;
    DetectBlemishes(view, gaussianBlurIdx, thresholdValue, FixedZone(zone, frame.width, frame.height), measurement,
                    [&] {
                        light = BlemishesOf(measurement, settings);
                        for (Blemish& b : light) b.light = true;
                    });
    // Counted once the detector's helpers are free to share the work. The gray picture is
    // the inverted one: a light blemish is dark in it.
    if (measurement.gray)
        CountBlemishes(light, measurement.gray, frame.width, frame.height, noise, settings.counting,
                       settings.criteria.minArea, true);
    PaintLightMarks(frame, measurement.rows);
    return light;
}

}  // namespace

InspectionResult InspectFrame(BitmapView frame, int gaussianBlurIdx, int thresholdValue,
                              const InspectionSettings& settings,
                              const std::vector<std::string>& extraInvalidReasons) {
    static thread_local MarkMeasurement measurement;  // per calling thread: keeps its run lists' memory from frame to frame
    const Polarity polarity = settings.counting.polarity;
    const bool counting = !CountsByAreaOnly(settings.counting);
    measurement.wantGrayPicture = counting || polarity != Polarity::Dark;
    // The light pass looks at the picture as it was, without the dark pass's marks.
    std::vector<std::uint8_t> inverted;
    if (polarity != Polarity::Dark) inverted = InvertedCopy(frame);
    // Light blemishes only: the dark pass measures the picture on a copy, so that the
    // frame carries no dark marks.
    std::vector<std::uint8_t> scratch;
    BitmapView dark = frame;
    if (polarity == Polarity::Light) {
        scratch.assign(frame.data, frame.data + std::size_t(frame.stride) * std::size_t(frame.height));
        dark.data = scratch.data();
    }
    InspectionResult result;
    NoiseEstimate noise;
    // The objects and the verdict are worked out while the marks are painted.
    DetectBlemishes(dark, gaussianBlurIdx, thresholdValue, settings.zone, measurement, [&] {
        result.width = frame.width;
        result.height = frame.height;
        result.marked = measurement.marked;
        result.zone = measurement.zone;
        result.zoneNotFound = measurement.zoneNotFound;
        result.level = measurement.levels;
        if (measurement.gray) {
            noise = EstimateNoise(measurement.gray, frame.width, frame.height, measurement.zone, result.level.mean);
            result.level.noise = noise.pixel;
        }
        if (polarity != Polarity::Light) result.blemishes = BlemishesOf(measurement, settings);
    });
    // Counted once the detector's helpers are free to share the work (the gray picture
    // stays the schedule's until this thread's next detector call).
    if (polarity != Polarity::Light && counting && measurement.gray)
        CountBlemishes(result.blemishes, measurement.gray, frame.width, frame.height, noise, settings.counting,
                       settings.criteria.minArea, false);
    if (polarity == Polarity::Dark) {
        Judge(result, settings.criteria, extraInvalidReasons);
        return result;
    }

    if (polarity == Polarity::Light) result.marked = 0;
    std::vector<Blemish> light =
        LightBlemishes(frame, inverted, gaussianBlurIdx, thresholdValue, settings, result.zone, noise);
    for (const Blemish& b : light) result.marked += b.area;
    result.blemishes.insert(result.blemishes.end(), light.begin(), light.end());
    std::stable_sort(result.blemishes.begin(), result.blemishes.end(),
                     [](const Blemish& a, const Blemish& b) { return a.area > b.area; });
    Judge(result, settings.criteria, extraInvalidReasons);
    return result;
}

}  // namespace vistrel
