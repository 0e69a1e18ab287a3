#include "BlurKernel.h"

#include <algorithm>
#include <cmath>

#include "PixelArithmetic.h"
#include "Vectorize.h"
#include "FloatVector.h"

namespace vistrel {

float LimitBlurAmount(float amount) {
    if (!(amount >= kMinBlurAmount)) return kMinBlurAmount;  // also NaN
    if (amount > kMaxBlurAmount) return kMaxBlurAmount;
    return amount;
}

BlurPlan MakeBlurPlan(float amount) {
    BlurPlan plan;
    for (int t = 0; t < kBlurTapCount; ++t) {
        // k * a is exact in double: a has 24 significant bits and |k| <= 10.
        const double position = double(kFirstBlurTap + t) * double(amount);
        const double whole = std::floor(position);
        BlurTap& tap = plan.taps[t];
        tap.offset = int(whole);
        tap.weight = kBlurWeights[t];
        tap.fraction = float(position - whole);
        tap.oneMinusFraction = 1.0f - tap.fraction;
        plan.reachBefore = std::max(plan.reachBefore, -tap.offset);
        plan.reachAfter = std::max(plan.reachAfter, tap.offset + (tap.fraction != 0.0f ? 1 : 0));
    }
    return plan;
}

namespace {

// The tap sum for one pixel, x, exactly as the vector loop below computes it per lane.
// lo[t] points at P(i) of pixel 0 for tap t, hi[t] at P(i + 1).
VISTREL_ALWAYS_INLINE float SumTapsAt(const BlurPlan& plan, const float* const* lo,
                                      const float* const* hi, int x) {
    float sum = 0.0f;
    for (int t = 0; t < kBlurTapCount; ++t) {
        const BlurTap& tap = plan.taps[t];
        if (tap.fraction == 0.0f)
            sum += tap.weight * lo[t][x];  // (1 - 0) * P(i) + 0 * P(i + 1) is exactly P(i)
        else
            sum += tap.weight * (tap.oneMinusFraction * lo[t][x] + tap.fraction * hi[t][x]);
    }
    return sum;
}

// Tap sums of kVectors * 8 neighbouring pixels from x on. Each lane adds its 19 terms
// one after the other, so a single vector would wait on the latency of every addition;
// several independent vectors keep the adder busy.
template <int kVectors>
VISTREL_ALWAYS_INLINE void SumTapsBlock(const BlurPlan& plan, const float* const* lo,
                                        const float* const* hi, int x, FloatVector8* sums) {
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v) sums[v] = FloatVector8{};
    for (int t = 0; t < kBlurTapCount; ++t) {
        const BlurTap& tap = plan.taps[t];
        const float w = tap.weight;
        const float* a = lo[t] + x;
        if (tap.fraction == 0.0f) {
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

// One row of a pass: `store(x, sum vector)` for every 8 pixels, then `storeOne(x, sum)`
// for the pixels left over at the end.
template <typename StoreVector, typename StoreOne>
VISTREL_ALWAYS_INLINE void BlurRow(const BlurPlan& plan, const float* const* lo,
                                   const float* const* hi, int width, StoreVector store,
                                   StoreOne storeOne) {
    constexpr int kWide = 8;  // vectors in flight in the main loop
    FloatVector8 sums[kWide];
    int x = 0;
    for (; x + kWide * kFloatVectorWidth <= width; x += kWide * kFloatVectorWidth) {
        SumTapsBlock<kWide>(plan, lo, hi, x, sums);
#pragma GCC unroll 8
        for (int v = 0; v < kWide; ++v) store(x + v * kFloatVectorWidth, sums[v]);
    }
    for (; x + kFloatVectorWidth <= width; x += kFloatVectorWidth) {
        SumTapsBlock<1>(plan, lo, hi, x, sums);
        store(x, sums[0]);
    }
    for (; x < width; ++x) storeOne(x, SumTapsAt(plan, lo, hi, x));
}

// One row of pass 1: results rounded to bytes and kept as channel values for pass 2.
VISTREL_VECTOR_CLONES void BlurRowToUnitValues(const BlurPlan& plan, const float* const* lo,
                                               const float* const* hi, int width, float* out) {
    BlurRow(
        plan, lo, hi, width,
        [out](int x, FloatVector8 sum) { StoreFloats(out + x, UnitValues(UnitToBytes(sum))); },
        [out](int x, float sum) { out[x] = UnitValue(UnitToByte(sum)); });
}

// One row of pass 2: results as bytes.
VISTREL_VECTOR_CLONES void BlurRowToBytes(const BlurPlan& plan, const float* const* lo,
                                          const float* const* hi, int width, std::uint8_t* out) {
    BlurRow(
        plan, lo, hi, width,
        [out](int x, FloatVector8 sum) {
            const ByteVector8 bytes = UnitToBytes(sum);
            std::memcpy(out + x, &bytes, sizeof bytes);
        },
        [out](int x, float sum) { out[x] = UnitToByte(sum); });
}

// Widens one channel of a row to channel values, with the border samples repeated
// `before` times to the left and `after` times to the right.
VISTREL_VECTOR_CLONES void LoadPaddedRow(const std::uint8_t* src, int step, int width, int before,
                                         int after, float* padded) {
    if (step == 1) {
        for (int x = 0; x < width; ++x) padded[before + x] = UnitValue(src[x]);
    } else {
        for (int x = 0; x < width; ++x) padded[before + x] = UnitValue(src[x * step]);
    }
    std::fill(padded, padded + before, padded[before]);
    std::fill(padded + before + width, padded + before + width + after, padded[before + width - 1]);
}

constexpr long kPixelsWorthThreading = 64 * 64;

}  // namespace

void ChannelBlur::Run(const std::uint8_t* src, std::ptrdiff_t srcStride, int srcStep, int width,
                      int height, float amount, const RowSink& sink) {
    if (width <= 0 || height <= 0) return;
    const BlurPlan plan = MakeBlurPlan(LimitBlurAmount(amount));
    intermediate_.resize(std::size_t(width) * std::size_t(height));
    float* const mid = intermediate_.data();
    const bool threaded = long(width) * height >= kPixelsWorthThreading;

    // Pass 1, along rows.
#pragma omp parallel if (threaded)
    {
        std::vector<float> padded(static_cast<std::size_t>(plan.reachBefore + width + plan.reachAfter));
        const float* lo[kBlurTapCount];
        const float* hi[kBlurTapCount];
        for (int t = 0; t < kBlurTapCount; ++t) {
            lo[t] = padded.data() + plan.reachBefore + plan.taps[t].offset;
            hi[t] = lo[t] + 1;
        }
#pragma omp for schedule(static)
        for (int y = 0; y < height; ++y) {
            LoadPaddedRow(src + y * srcStride, srcStep, width, plan.reachBefore, plan.reachAfter,
                          padded.data());
            BlurRowToUnitValues(plan, lo, hi, width, mid + std::size_t(y) * width);
        }
    }

    // Pass 2, along columns.
#pragma omp parallel if (threaded)
    {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width));
        const float* lo[kBlurTapCount];
        const float* hi[kBlurTapCount];
        auto rowAt = [&](int r) { return mid + std::size_t(std::clamp(r, 0, height - 1)) * width; };
#pragma omp for schedule(static)
        for (int y = 0; y < height; ++y) {
            for (int t = 0; t < kBlurTapCount; ++t) {
                lo[t] = rowAt(y + plan.taps[t].offset);
                hi[t] = rowAt(y + plan.taps[t].offset + 1);
            }
            BlurRowToBytes(plan, lo, hi, width, out.data());
            sink(y, out.data());
        }
    }
}

}  // namespace vistrel
