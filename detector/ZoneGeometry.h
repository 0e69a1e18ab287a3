#pragma once
// The inspection zone in pixels: which pixels of a row lie inside a circle, where the
// zone of a picture is, and the picture's levels inside it.

#include <cstdint>
#include <optional>

#include "InspectionResult.h"
#include "InspectionSettings.h"

namespace vistrel {

// The columns x of row y whose pixel centre (x + 0.5, y + 0.5) lies inside or on the
// circle, as [begin, end), limited to 0..width. Empty rows give begin == end.
struct RowSpan {
    int begin = 0;
    int end = 0;
};
RowSpan CircleRowSpan(const ZoneCircle& circle, int y, int width);

// The circle of a Circle zone on a width x height picture.
ZoneCircle CircleOfSettings(const ZoneSettings& zone, int width, int height);

// The zone of `settings` on a picture whose gray levels are `gray` (rows packed, width
// bytes each). Off, or Auto without an image circle, give none; `notFound` tells the
// latter apart.
std::optional<ZoneCircle> ResolveZone(const ZoneSettings& settings, const std::uint8_t* gray,
                                      int width, int height, bool& notFound);

// The sum of the gray levels levels[begin .. end - 1] and how many of them are 0 or 255.
struct SpanSums {
    std::uint32_t sum = 0;      // at most 16384 * 255 per row
    std::uint32_t clipped = 0;  // pixels at 0 or 255
};
SpanSums SumSpan(const std::uint8_t* levels, int begin, int end);
// The same with vectors of 512, 256 or 128 bits, when this processor has them (the
// tests compare them all; SumSpan uses the widest).
bool SpanSumsRunHere(int vectorBits);
SpanSums SumSpanWith(int vectorBits, const std::uint8_t* levels, int begin, int end);

// Sums of gray levels over the parts of a picture that its levels are made of.
struct LevelSums {
    std::uint64_t zoneSum = 0, zoneCount = 0, clipped = 0;
    std::uint64_t ringSum = 0, ringCount = 0;
    std::uint64_t centreSum = 0, centreCount = 0;
    void Add(const LevelSums& other);
};

// Where the levels are measured: the zone (or the whole picture), its outer ring (outer
// 10 % of the radius, or the picture's border band of a tenth of half the shorter side
// without a zone) and its centre disc (inner 10 %).
class LevelGeometry {
public:
    LevelGeometry(const std::optional<ZoneCircle>& zone, int width, int height);
    // Adds row y of the gray picture.
    void AddRow(const std::uint8_t* grayRow, int y, LevelSums& sums) const;

private:
    std::optional<ZoneCircle> zone_, inner_;
    ZoneCircle centre_;
    int width_, height_, band_;
};

PictureLevels LevelsOf(const LevelSums& sums);

}  // namespace vistrel
