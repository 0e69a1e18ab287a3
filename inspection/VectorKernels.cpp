#include "VectorKernels.h"

#include <bit>
#include <cstring>

#include "Bitmap.h"
#include "ExactArithmetic.h"
#include "Vectorize.h"
#include "FloatVector.h"

namespace vistrel {

namespace {

// How close to a halfway point a quick result may come before the pixel is recomputed
// literally (see VectorKernels.h for why this is safe).
constexpr float kHalfwayMargin = 1e-3f;

// Nearest whole numbers (ties to even) of sums of levels, clamped to 0..255; `doubtful`
// marks the lanes that lie too close to a halfway point to trust the quick sum.
VISTREL_ALWAYS_INLINE FloatVector8 RoundLevels(FloatVector8 sum, IntVector8& doubtful) {
    constexpr float kRoundingBias = 12582912.0f;  // 1.5 * 2^23: x + bias - bias rounds x
    FloatVector8 level = sum < 0.0f ? 0.0f : sum;
    level = level > 255.0f ? 255.0f : level;
    const FloatVector8 whole = (level + kRoundingBias) - kRoundingBias;
    FloatVector8 offset = level - whole;  // -0.5 .. 0.5
    offset = offset < 0.0f ? -offset : offset;
    doubtful = offset > (0.5f - kHalfwayMargin);
    return whole;
}

VISTREL_ALWAYS_INLINE bool AnyLane(IntVector8 mask) {
    unsigned long long words[4];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

VISTREL_ALWAYS_INLINE ByteVector8 LevelsToBytes(FloatVector8 levels) {
    typedef unsigned char Bytes32 __attribute__((vector_size(32)));
    const Bytes32 lanes = reinterpret_cast<Bytes32>(__builtin_convertvector(levels, IntVector8));
    return __builtin_shufflevector(lanes, lanes, 0, 4, 8, 12, 16, 20, 24, 28);
}

VISTREL_ALWAYS_INLINE FloatVector8 ToFloats(UIntVector8 v) {
    return __builtin_convertvector(reinterpret_cast<IntVector8>(v), FloatVector8);
}

// Quick tap sums, in levels, of kVectors * 8 neighbouring pixels from x on. Each lane
// adds its 19 terms one after the other, so several independent vectors are summed at
// once to keep the floating-point units busy. kWholeOffsets: every tap's fraction is 0,
// the case of every whole-number blur amount.
template <int kVectors, bool kWholeOffsets>
VISTREL_ALWAYS_INLINE void SumLevels(const BlurPlan& plan, const float* const* lo,
                                     const float* const* hi, int x, FloatVector8* sums) {
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v) sums[v] = FloatVector8{};
    for (int t = 0; t < kBlurTapCount; ++t) {
        const BlurTap& tap = plan.taps[t];
        const float w = tap.weight;
        const float* a = lo[t] + x;
        if (kWholeOffsets || tap.fraction == 0.0f) {
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v) sums[v] += w * LoadFloats(a + v * kFloatVectorWidth);
        } else {
            const float f = tap.fraction;
            const float g = tap.oneMinusFraction;
            const float* b = hi[t] + x;
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v)
                sums[v] += w * (g * LoadFloats(a + v * kFloatVectorWidth) + f * LoadFloats(b + v * kFloatVectorWidth));
        }
    }
}

// One row of a pass: store(x, levels) for every 8 pixels, fix(x, byte) for pixels that
// had to be recomputed and for the few left over at the end.
template <bool kWholeOffsets, typename Store, typename Fix>
VISTREL_ALWAYS_INLINE void BlurRowWith(const BlurPlan& plan, const float* const* lo,
                                       const float* const* hi, int width, Store store, Fix fix) {
    constexpr int kWide = 8;  // vectors in flight in the main loop
    FloatVector8 sums[kWide];
    auto finish = [&](int x, FloatVector8 sum) {
        IntVector8 doubtful;
        store(x, RoundLevels(sum, doubtful));
        if (AnyLane(doubtful)) {
            for (int j = 0; j < kFloatVectorWidth; ++j)
                if (doubtful[j]) fix(x + j, ExactBlurByte(plan, lo, hi, x + j));
        }
    };
    int x = 0;
    for (; x + kWide * kFloatVectorWidth <= width; x += kWide * kFloatVectorWidth) {
        SumLevels<kWide, kWholeOffsets>(plan, lo, hi, x, sums);
#pragma GCC unroll 8
        for (int v = 0; v < kWide; ++v) finish(x + v * kFloatVectorWidth, sums[v]);
    }
    for (; x + kFloatVectorWidth <= width; x += kFloatVectorWidth) {
        SumLevels<1, kWholeOffsets>(plan, lo, hi, x, sums);
        finish(x, sums[0]);
    }
    for (; x < width; ++x) fix(x, ExactBlurByte(plan, lo, hi, x));
}

template <typename Store, typename Fix>
VISTREL_ALWAYS_INLINE void BlurRow(const BlurPlan& plan, const float* const* lo,
                                   const float* const* hi, int width, Store store, Fix fix) {
    if (plan.wholeOffsets)
        BlurRowWith<true>(plan, lo, hi, width, store, fix);
    else
        BlurRowWith<false>(plan, lo, hi, width, store, fix);
}

}  // namespace

VISTREL_VECTOR_CLONES void GrayRow(const std::uint8_t* pixels, int width, std::uint8_t* gray) {
    static_assert(std::endian::native == std::endian::little);  // blue in a word's low byte
    int x = 0;
    for (; x + kFloatVectorWidth <= width; x += kFloatVectorWidth) {
        UIntVector8 words;
        std::memcpy(&words, pixels + x * kBytesPerPixel, sizeof words);
        const FloatVector8 red = ToFloats((words >> 16) & 0xFFu);
        const FloatVector8 green = ToFloats((words >> 8) & 0xFFu);
        const FloatVector8 blue = ToFloats(words & 0xFFu);
        IntVector8 doubtful;
        const ByteVector8 levels =
            LevelsToBytes(RoundLevels(0.2126f * red + 0.7152f * green + 0.0722f * blue, doubtful));
        std::memcpy(gray + x, &levels, sizeof levels);
        if (AnyLane(doubtful)) {
            for (int j = 0; j < kFloatVectorWidth; ++j) {
                const std::uint8_t* p = pixels + (x + j) * kBytesPerPixel;
                if (doubtful[j]) gray[x + j] = ExactGrayLevel(p[kRed], p[kGreen], p[kBlue]);
            }
        }
    }
    for (; x < width; ++x) {
        const std::uint8_t* p = pixels + x * kBytesPerPixel;
        gray[x] = ExactGrayLevel(p[kRed], p[kGreen], p[kBlue]);
    }
}

VISTREL_VECTOR_CLONES void BlurRowToLevels(const BlurPlan& plan, const float* const* lo,
                                           const float* const* hi, int width, float* out) {
    BlurRow(
        plan, lo, hi, width, [out](int x, FloatVector8 levels) { StoreFloats(out + x, levels); },
        [out](int x, std::uint8_t byte) { out[x] = float(byte); });
}

VISTREL_VECTOR_CLONES void BlurRowToBytes(const BlurPlan& plan, const float* const* lo,
                                          const float* const* hi, int width, std::uint8_t* out) {
    BlurRow(
        plan, lo, hi, width,
        [out](int x, FloatVector8 levels) {
            const ByteVector8 bytes = LevelsToBytes(levels);
            std::memcpy(out + x, &bytes, sizeof bytes);
        },
        [out](int x, std::uint8_t byte) { out[x] = byte; });
}

}  // namespace vistrel
