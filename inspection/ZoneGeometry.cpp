/*
 * Measures a picture's levels inside an inspection zone. ResolveZone turns the settings into a
 * fixed circle, a circle found in the picture, or none. For each row, LevelGeometry::AddRow adds
 * ring, inner and centre span sums into a LevelSums. LevelsOf then turns the finished tally into a
 * mean, a clipped percentage and ring-to-centre shading. Span sums use the widest vector code the
 * processor runs, chosen once.
 */
#include "ZoneGeometry.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "ImageCircle.h"

namespace vistrel {

// Pixel x of row y is inside when its centre (x + 0.5, y + 0.5) is. Example: circle (10, 10, 5) at
// row 9 gives dy = -0.5 and reach ≈ 4.975, so first = ceil(4.525) = 5 and last = floor(14.475) =
// 14, which makes the span [5, 15) before clamping to [0, width].
RowSpan CircleRowSpan(const ZoneCircle& circle, int y, int width) {
    const double dy = y + 0.5 - circle.cy;
    const double reach2 = circle.radius * circle.radius - dy * dy;
    // A row beyond the circle, or a NaN, gives the empty span.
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

// The centre is in fractions of width and height, the radius in fractions of half the shorter
// side: 1000×800 with (0.5, 0.5, 1.0) gives (500, 400, 400).
ZoneCircle CircleOfSettings(const ZoneSettings& zone, int width, int height) {
    return {zone.centreX * width, zone.centreY * height, zone.radius * std::min(width, height) / 2.0};
}

std::optional<ZoneCircle> ResolveZone(const ZoneSettings& settings, const std::uint8_t* gray,
                                      int width, int height, bool& notFound) {
    // Cleared first, so it is true only when Auto mode searched and found no circle.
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
        // A margin of 0.1 keeps 90% of the found radius; the clamp keeps the factor between 0 and
        // 1.
        circle->radius *= 1.0 - std::clamp(settings.margin, 0.0, 1.0);
        return circle;
    }
    }
    // Reached only by a mode value outside the enumeration, which gives no zone.
    return std::nullopt;
}

// A field-by-field merge, so tallies over separate row ranges combine into one.
void LevelSums::Add(const LevelSums& o) {
    zoneSum += o.zoneSum, zoneCount += o.zoneCount, clipped += o.clipped;
    ringSum += o.ringSum, ringCount += o.ringCount;
    centreSum += o.centreSum, centreCount += o.centreCount;
}

namespace {

// The levels of the span and its pixels at 0 or 255 that are left after `x`, one by one.
SpanSums AddRest(SpanSums sums, const std::uint8_t* levels, int x, int end) {
    for (; x < end; ++x) {
        sums.sum += levels[x];
        sums.clipped += (levels[x] == 0) | (levels[x] == 255);
    }
    return sums;
}

// psadbw adds eight bytes into a 64-bit lane at once. The levels are summed that way, and
// so are the clipped pixels, as the bytes of 255 their comparisons give: 16 or 32 pixels an
// instruction, with no lane that could overflow.
__attribute__((target("avx2"))) SpanSums SumSpanAvx2(const std::uint8_t* levels, int begin, int end) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi8(char(0xFF));
    __m256i sum = zero, clipped = zero;
    int x = begin;
    for (; x + 32 <= end; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + x));
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(v, zero));
        const __m256i edge = _mm256_or_si256(_mm256_cmpeq_epi8(v, zero), _mm256_cmpeq_epi8(v, full));
        clipped = _mm256_add_epi64(clipped, _mm256_sad_epu8(edge, zero));
    }
    std::uint64_t sums[4], clips[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), sum);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(clips), clipped);
    const SpanSums whole{std::uint32_t(sums[0] + sums[1] + sums[2] + sums[3]),
                         std::uint32_t((clips[0] + clips[1] + clips[2] + clips[3]) / 255)};
    return AddRest(whole, levels, x, end);
}

// The same 64 pixels an instruction; the clipped pixels are those whose level plus 1
// wraps to 0 or 1, counted from a mask of one bit a pixel. The span's last pixels are one
// more masked load (pixels past the end read as 0 and are left out of the count): a row's
// spans are short at their ends, and a pixel-by-pixel rest cost as much as the vectors.
__attribute__((target("avx512bw,popcnt"), always_inline)) inline void AddLevels(__m512i v, __mmask64 counted,
                                                                                 __m512i& sum,
                                                                                 std::uint64_t& clipped) {
    const __m512i one = _mm512_set1_epi8(1);
    sum = _mm512_add_epi64(sum, _mm512_sad_epu8(v, _mm512_setzero_si512()));
    // Adding 1 wraps 255 to 0 and 0 to 1, so one unsigned compare with 1 finds both ends, while 1
    // becomes 2 and is not counted. The mask keeps padding zeros, which would become 1, out of the
    // count; they add nothing to the sum.
    clipped += std::uint64_t(_mm_popcnt_u64(_mm512_mask_cmple_epu8_mask(counted, _mm512_add_epi8(v, one), one)));
}

__attribute__((target("avx512bw,bmi2,popcnt"))) SpanSums SumSpanAvx512(const std::uint8_t* levels, int begin,
                                                                      int end) {
    __m512i sum = _mm512_setzero_si512();
    std::uint64_t clipped = 0;
    int x = begin;
    for (; x + 64 <= end; x += 64) AddLevels(_mm512_loadu_si512(levels + x), ~__mmask64(0), sum, clipped);
    if (x < end) {
        // Keeps the low end − x bits: with 5 pixels left the mask is 0x1F.
        const __mmask64 rest = _bzhi_u64(~std::uint64_t(0), unsigned(end - x));
        AddLevels(_mm512_maskz_loadu_epi8(rest, levels + x), rest, sum, clipped);
    }
    std::uint64_t sums[8];
    _mm512_storeu_si512(sums, sum);
    std::uint64_t total = 0;
    for (std::uint64_t lane : sums) total += lane;
    return SpanSums{std::uint32_t(total), std::uint32_t(clipped)};
}

SpanSums SumSpanSse2(const std::uint8_t* levels, int begin, int end) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(char(0xFF));
    __m128i sum = zero, clipped = zero;
    int x = begin;
    for (; x + 16 <= end; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + x));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(v, zero));
        const __m128i edge = _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, full));
        clipped = _mm_add_epi64(clipped, _mm_sad_epu8(edge, zero));
    }
    std::uint64_t sums[2], clips[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), sum);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(clips), clipped);
    const SpanSums whole{std::uint32_t(sums[0] + sums[1]), std::uint32_t((clips[0] + clips[1]) / 255)};
    return AddRest(whole, levels, x, end);
}

}  // namespace

bool SpanSumsRunHere(int vectorBits) {
    switch (vectorBits) {
    case 512:
        // The 512-bit code also uses BZHI and POPCNT, so all three features are required.
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2") &&
               __builtin_cpu_supports("popcnt");
    case 256: return __builtin_cpu_supports("avx2");
    // SSE2 is part of every x86-64 processor.
    case 128: return true;
    default: return false;
    }
}

// Runs the chosen code without checking the processor; a width it lacks must be ruled out with
// SpanSumsRunHere first. Any width other than 512 or 256 runs SSE2.
SpanSums SumSpanWith(int vectorBits, const std::uint8_t* levels, int begin, int end) {
    switch (vectorBits) {
    case 512: return SumSpanAvx512(levels, begin, end);
    case 256: return SumSpanAvx2(levels, begin, end);
    default: return SumSpanSse2(levels, begin, end);
    }
}

SpanSums SumSpan(const std::uint8_t* levels, int begin, int end) {
    // Chosen once, on the first call. An empty span (begin == end) gives zero sum and zero clipped
    // in every variant.
    static const auto sumSpan = SpanSumsRunHere(512) ? &SumSpanAvx512 : SpanSumsRunHere(256) ? &SumSpanAvx2 : &SumSpanSse2;
    return sumSpan(levels, begin, end);
}

LevelGeometry::LevelGeometry(const std::optional<ZoneCircle>& zone, int width, int height)
    : zone_(zone), width_(width), height_(height) {
    const double halfShorter = std::min(width, height) / 2.0;
    if (zone_) {
        // With a zone, the ring is the part outside 0.9 of the radius and the centre a circle of
        // 0.1 radius about the same point.
        inner_ = ZoneCircle{zone_->cx, zone_->cy, zone_->radius * 0.9};
        centre_ = {zone_->cx, zone_->cy, zone_->radius * 0.1};
        band_ = 0;
    } else {
        // Without a zone, the ring is a border band_ pixels wide and the centre a circle at the
        // middle, both a tenth of half the shorter side: 1000×800 gives band 40 and radius 40. The
        // band is at least 1 pixel.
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
        // A row the inner circle misses is all ring: the empty middle sits at outer.end, so left
        // takes the whole outer span.
        if (inner.begin == inner.end) inner = {outer.end, outer.end};
    } else if (y >= band_ && y < height_ - band_) {
        // The middle runs from band_ to width_ − band_, e.g. [40, 960) for width 1000. min and max
        // keep begin ≤ end on rows narrower than two bands: width 50 gives [40, 40).
        inner = {std::min(band_, width_), std::max(width_ - band_, std::min(band_, width_))};
    } else {
        // The top and bottom band_ rows are ring across the whole width.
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
    // The centre circle is tallied on its own, so its pixels count in zoneSum as well.
    const RowSpan centre = CircleRowSpan(centre_, y, width_);
    sums.centreSum += SumSpan(row, centre.begin, centre.end).sum;
    sums.centreCount += std::uint64_t(centre.end - centre.begin);
}

PictureLevels LevelsOf(const LevelSums& sums) {
    PictureLevels levels;
    // An empty zone leaves the mean and clipped percentage at PictureLevels' defaults.
    if (sums.zoneCount > 0) {
        levels.mean = double(sums.zoneSum) / double(sums.zoneCount);
        levels.clippedPercent = 100.0 * double(sums.clipped) / double(sums.zoneCount);
    }
    // Shading is the ring mean over the centre mean: 90 over 120 gives 75%. An all-zero centre is
    // skipped, which avoids dividing by zero.
    if (sums.ringCount > 0 && sums.centreCount > 0 && sums.centreSum > 0) {
        const double ring = double(sums.ringSum) / double(sums.ringCount);
        const double centre = double(sums.centreSum) / double(sums.centreCount);
        levels.shadingPercent = 100.0 * ring / centre;
    }
    return levels;
}

}  // namespace vistrel
