#include "BlurKernel.h"

#include <algorithm>
#include <cmath>

#include "PixelArithmetic.h"
#include "Vectorize.h"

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

constexpr int kBlockWidth = 64;  // pixels summed together, held in a small stack array

// acc[j] = the tap sum for pixel x0 + j, j < count. lo[t] points at P(i) of pixel 0
// for tap t, hi[t] at P(i + 1).
VISTREL_ALWAYS_INLINE void SumTaps(const BlurPlan& plan, const float* const* lo,
                                   const float* const* hi, int x0, int count, float* acc) {
    for (int j = 0; j < count; ++j) acc[j] = 0.0f;
    for (int t = 0; t < kBlurTapCount; ++t) {
        const BlurTap& tap = plan.taps[t];
        const float w = tap.weight;
        const float* a = lo[t] + x0;
        if (tap.fraction == 0.0f) {
            // (1 - 0) * P(i) + 0 * P(i + 1) is exactly P(i).
            for (int j = 0; j < count; ++j) acc[j] += w * a[j];
        } else {
            const float f = tap.fraction;
            const float g = tap.oneMinusFraction;
            const float* b = hi[t] + x0;
            for (int j = 0; j < count; ++j) acc[j] += w * (g * a[j] + f * b[j]);
        }
    }
}

// One row of pass 1: results rounded to bytes and kept as channel values for pass 2.
VISTREL_VECTOR_CLONES void BlurRowToUnitValues(const BlurPlan& plan, const float* const* lo,
                                               const float* const* hi, int width, float* out) {
    float acc[kBlockWidth];
    for (int x0 = 0; x0 < width; x0 += kBlockWidth) {
        const int count = std::min(kBlockWidth, width - x0);
        SumTaps(plan, lo, hi, x0, count, acc);
        for (int j = 0; j < count; ++j) out[x0 + j] = float(UnitToByte(acc[j])) / 255.0f;
    }
}

// One row of pass 2: results as bytes.
VISTREL_VECTOR_CLONES void BlurRowToBytes(const BlurPlan& plan, const float* const* lo,
                                          const float* const* hi, int width, std::uint8_t* out) {
    float acc[kBlockWidth];
    for (int x0 = 0; x0 < width; x0 += kBlockWidth) {
        const int count = std::min(kBlockWidth, width - x0);
        SumTaps(plan, lo, hi, x0, count, acc);
        for (int j = 0; j < count; ++j) out[x0 + j] = UnitToByte(acc[j]);
    }
}

// Widens one channel of a row to channel values, with the border samples repeated
// `before` times to the left and `after` times to the right.
VISTREL_VECTOR_CLONES void LoadPaddedRow(const std::uint8_t* src, int step, int width, int before,
                                         int after, float* padded) {
    for (int x = 0; x < width; ++x) padded[before + x] = UnitValue(src[x * step]);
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
