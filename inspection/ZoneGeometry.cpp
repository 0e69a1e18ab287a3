#include "ZoneGeometry.h"

#include <algorithm>
#include <cmath>

#include "ImageCircle.h"
#include "Vectorize.h"

namespace vistrel {

RowSpan CircleRowSpan(const ZoneCircle& circle, int y, int width) {
    const double dy = y + 0.5 - circle.cy;
    const double reach2 = circle.radius * circle.radius - dy * dy;
    if (!(reach2 >= 0)) return {};
    const double reach = std::sqrt(reach2);
    const double first = std::ceil(circle.cx - reach - 0.5);
    const double last = std::floor(circle.cx + reach - 0.5);
    RowSpan span;
    span.begin = int(std::clamp(first, 0.0, double(width)));
    span.end = int(std::clamp(last + 1, 0.0, double(width)));
    if (span.end < span.begin) span.end = span.begin;
    return span;
}

ZoneCircle CircleOfSettings(const ZoneSettings& zone, int width, int height) {
    return {zone.centreX * width, zone.centreY * height, zone.radius * std::min(width, height) / 2.0};
}

std::optional<ZoneCircle> ResolveZone(const ZoneSettings& settings, const std::uint8_t* gray,
                                      int width, int height, bool& notFound) {
    notFound = false;
    switch (settings.mode) {
    case ZoneMode::Off:
        return std::nullopt;
    case ZoneMode::Circle:
        return CircleOfSettings(settings, width, height);
    case ZoneMode::Auto: {
        std::optional<ZoneCircle> circle = FindImageCircle(gray, width, height);
        if (!circle) {
            notFound = true;
            return std::nullopt;
        }
        circle->radius *= 1.0 - std::clamp(settings.margin, 0.0, 1.0);
        return circle;
    }
    }
    return std::nullopt;
}

void LevelSums::Add(const LevelSums& o) {
    zoneSum += o.zoneSum, zoneCount += o.zoneCount, clipped += o.clipped;
    ringSum += o.ringSum, ringCount += o.ringCount;
    centreSum += o.centreSum, centreCount += o.centreCount;
}

namespace {

struct SpanSums {
    std::uint32_t sum = 0;      // at most 16384 * 255 per row
    std::uint32_t clipped = 0;  // pixels at 0 or 255
};

// In blocks of 128 levels, whose sum fits 16 bits and whose clipped count fits 8, so that
// the compiler adds them in the narrowest vector lanes.
VISTREL_VECTOR_CLONES SpanSums SumSpan(const std::uint8_t* levels, int begin, int end) {
    std::uint32_t sum = 0, clipped = 0;
    for (int block = begin; block < end; block += 128) {
        const int stop = std::min(end, block + 128);
        std::uint16_t blockSum = 0;
        std::uint8_t blockClipped = 0;
        for (int x = block; x < stop; ++x) {
            blockSum = std::uint16_t(blockSum + levels[x]);
            blockClipped = std::uint8_t(blockClipped + ((levels[x] == 0) | (levels[x] == 255)));
        }
        sum += blockSum;
        clipped += blockClipped;
    }
    return {sum, clipped};
}

}  // namespace

LevelGeometry::LevelGeometry(const std::optional<ZoneCircle>& zone, int width, int height)
    : zone_(zone), width_(width), height_(height) {
    const double halfShorter = std::min(width, height) / 2.0;
    if (zone_) {
        inner_ = ZoneCircle{zone_->cx, zone_->cy, zone_->radius * 0.9};
        centre_ = {zone_->cx, zone_->cy, zone_->radius * 0.1};
        band_ = 0;
    } else {
        centre_ = {width / 2.0, height / 2.0, halfShorter * 0.1};
        band_ = std::max(1, int(std::lround(halfShorter * 0.1)));
    }
}

void LevelGeometry::AddRow(const std::uint8_t* row, int y, LevelSums& sums) const {
    // The zone's row is cut in three: left ring part, inner part, right ring part.
    RowSpan outer{0, width_}, inner{0, width_};
    if (zone_) {
        outer = CircleRowSpan(*zone_, y, width_);
        inner = CircleRowSpan(*inner_, y, width_);
        if (inner.begin == inner.end) inner = {outer.end, outer.end};
    } else if (y >= band_ && y < height_ - band_) {
        inner = {std::min(band_, width_), std::max(width_ - band_, std::min(band_, width_))};
    } else {
        inner = {outer.end, outer.end};
    }
    const SpanSums left = SumSpan(row, outer.begin, inner.begin);
    const SpanSums middle = SumSpan(row, inner.begin, inner.end);
    const SpanSums right = SumSpan(row, inner.end, outer.end);
    sums.zoneSum += std::uint64_t(left.sum) + middle.sum + right.sum;
    sums.zoneCount += std::uint64_t(outer.end - outer.begin);
    sums.clipped += std::uint64_t(left.clipped) + middle.clipped + right.clipped;
    sums.ringSum += std::uint64_t(left.sum) + right.sum;
    sums.ringCount += std::uint64_t(inner.begin - outer.begin) + (outer.end - inner.end);
    const RowSpan centre = CircleRowSpan(centre_, y, width_);
    sums.centreSum += SumSpan(row, centre.begin, centre.end).sum;
    sums.centreCount += std::uint64_t(centre.end - centre.begin);
}

PictureLevels LevelsOf(const LevelSums& sums) {
    PictureLevels levels;
    if (sums.zoneCount > 0) {
        levels.mean = double(sums.zoneSum) / double(sums.zoneCount);
        levels.clippedPercent = 100.0 * double(sums.clipped) / double(sums.zoneCount);
    }
    if (sums.ringCount > 0 && sums.centreCount > 0 && sums.centreSum > 0) {
        const double ring = double(sums.ringSum) / double(sums.ringCount);
        const double centre = double(sums.centreSum) / double(sums.centreCount);
        levels.shadingPercent = 100.0 * ring / centre;
    }
    return levels;
}

}  // namespace vistrel
