#include "ZoneGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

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

// The levels of the span and its pixels at 0 or 255 that are left after `x`, one by one.
SpanSums AddRest(SpanSums sums, const std::uint8_t* levels, int x, int end) {
    for (; x < end; ++x) {
        sums.sum += levels[x];
        sums.clipped += (levels[x] == 0) | (levels[x] == 255);
    }
    return sums;
}

// psadbw adds eight bytes into a 64-bit lane at once. The levels are summed that way, and
// so are the clipped pixels, as the bytes of 255 their comparisons give: kBytes pixels an
// instruction, with no lane that could overflow. One body for 16 and 32 bytes: it calls
// GCC's builtins, not the intrinsics, as a builtin is compiled for the function it is
// inlined into (the 32-byte body only into SumSpanAvx2), where an intrinsic is compiled
// for the instruction set of the function that spells it. For the same reason GCC's note
// on returning 32-byte vectors without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <int kBytes>
struct SpanVectors {
    typedef char Bytes __attribute__((vector_size(kBytes)));
    typedef std::uint64_t Words __attribute__((vector_size(kBytes)));
};

template <int kBytes>
VISTREL_ALWAYS_INLINE SpanSums SumSpanOf(const std::uint8_t* levels, int begin, int end) {
    using Bytes = typename SpanVectors<kBytes>::Bytes;
    using Words = typename SpanVectors<kBytes>::Words;
    Words sum{}, clipped{};
    int x = begin;
    for (; x + kBytes <= end; x += kBytes) {
        Bytes v;
        std::memcpy(&v, levels + x, sizeof v);
        const Bytes edge = (v == 0) | (v == -1);
        if constexpr (kBytes == 32) {
            sum += Words(__builtin_ia32_psadbw256(v, Bytes{}));
            clipped += Words(__builtin_ia32_psadbw256(edge, Bytes{}));
        } else {
            static_assert(kBytes == 16);
            sum += Words(__builtin_ia32_psadbw128(v, Bytes{}));
            clipped += Words(__builtin_ia32_psadbw128(edge, Bytes{}));
        }
    }
    std::uint64_t sums = 0, clips = 0;
    for (int lane = 0; lane < kBytes / 8; ++lane) sums += sum[lane], clips += clipped[lane];
    return AddRest(SpanSums{std::uint32_t(sums), std::uint32_t(clips / 255)}, levels, x, end);
}
#pragma GCC diagnostic pop

SpanSums SumSpanSse2(const std::uint8_t* levels, int begin, int end) { return SumSpanOf<16>(levels, begin, end); }

// A function of its own for each wider extension (see the rule at the kernel dispatch,
// VectorKernels.cpp), picked once in SumSpan.
__attribute__((target("avx2"))) SpanSums SumSpanAvx2(const std::uint8_t* levels, int begin, int end) {
    return SumSpanOf<32>(levels, begin, end);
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
    clipped += std::uint64_t(_mm_popcnt_u64(_mm512_mask_cmple_epu8_mask(counted, _mm512_add_epi8(v, one), one)));
}

__attribute__((target("avx512bw,bmi2,popcnt"))) SpanSums SumSpanAvx512(const std::uint8_t* levels, int begin,
                                                                      int end) {
    __m512i sum = _mm512_setzero_si512();
    std::uint64_t clipped = 0;
    int x = begin;
    for (; x + 64 <= end; x += 64) AddLevels(_mm512_loadu_si512(levels + x), ~__mmask64(0), sum, clipped);
    if (x < end) {
        const __mmask64 rest = _bzhi_u64(~std::uint64_t(0), unsigned(end - x));
        AddLevels(_mm512_maskz_loadu_epi8(rest, levels + x), rest, sum, clipped);
    }
    std::uint64_t sums[8];
    _mm512_storeu_si512(sums, sum);
    std::uint64_t total = 0;
    for (std::uint64_t lane : sums) total += lane;
    return SpanSums{std::uint32_t(total), std::uint32_t(clipped)};
}

}  // namespace

bool SpanSumsRunHere(int vectorBits) {
    switch (vectorBits) {
    case 512:
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2") &&
               __builtin_cpu_supports("popcnt");
    case 256: return __builtin_cpu_supports("avx2");
    case 128: return true;
    default: return false;
    }
}

SpanSums SumSpanWith(int vectorBits, const std::uint8_t* levels, int begin, int end) {
    switch (vectorBits) {
    case 512: return SumSpanAvx512(levels, begin, end);
    case 256: return SumSpanAvx2(levels, begin, end);
    default: return SumSpanSse2(levels, begin, end);
    }
}

SpanSums SumSpan(const std::uint8_t* levels, int begin, int end) {
    static const auto sumSpan = SpanSumsRunHere(512) ? &SumSpanAvx512 : SpanSumsRunHere(256) ? &SumSpanAvx2 : &SumSpanSse2;
    return sumSpan(levels, begin, end);
}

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
