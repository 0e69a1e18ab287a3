#include "BlurKernel.h"

#include <algorithm>
#include <cmath>

#include "VectorKernels.h"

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
        if (tap.fraction != 0.0f) plan.wholeOffsets = false;
    }
    return plan;
}

namespace {

// Repeats the border samples of a row of levels `before` times to the left and `after`
// times to the right; the row itself starts at padded + before.
void PadRow(int width, int before, int after, float* padded) {
    std::fill(padded, padded + before, padded[before]);
    std::fill(padded + before + width, padded + before + width + after, padded[before + width - 1]);
}

constexpr long kPixelsWorthThreading = 64 * 64;

void SecondPassByRows(const BlurPlan& plan, const float* mid, int width, int height, bool threaded,
                      const ChannelBlur::RowSink& sink) {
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

// Whole-number amount a: output rows in groups y, y + a, y + 2a, ... (kBlurGroup of
// them), which share most of the rows they read.
void SecondPassInGroups(const BlurPlan& plan, const float* mid, int width, int height, bool threaded,
                        const ChannelBlur::RowSink& sink) {
    const int a = std::max(plan.taps[1 - kFirstBlurTap].offset, 1);  // the offset of tap k = +1
    // A group reads only rows of its own remainder modulo a, and the group kBlurGroup * a
    // rows further down reads most of the same rows again: taking the groups remainder by
    // remainder keeps those rows in the cache.
    std::vector<int> groupStarts;
    for (int remainder = 0; remainder < a; ++remainder)
        for (int block = 0; block + remainder < height; block += kBlurGroup * a) groupStarts.push_back(block + remainder);
    const int groupCount = int(groupStarts.size());
#pragma omp parallel if (threaded)
    {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * kBlurGroup);
        std::uint8_t* outs[kBlurGroup];
        for (int j = 0; j < kBlurGroup; ++j) outs[j] = out.data() + std::size_t(j) * width;
        const float* rows[kBlurGroupRows];
        auto rowAt = [&](int r) { return mid + std::size_t(std::clamp(r, 0, height - 1)) * width; };
#pragma omp for schedule(static)
        for (int g = 0; g < groupCount; ++g) {
            const int y = groupStarts[g];
            for (int r = 0; r < kBlurGroupRows; ++r) rows[r] = rowAt(y + (r + kFirstBlurTap) * a);
            BlurRowGroupToBytes(plan, rows, width, outs);
            for (int j = 0; j < kBlurGroup && y + j * a < height; ++j) sink(y + j * a, outs[j]);
        }
    }
}

}  // namespace

void ChannelBlur::Run(const std::uint8_t* src, std::ptrdiff_t srcStride, int srcStep, int width,
                      int height, float amount, const RowSink& sink) {
    Run(width, height, amount,
        [&](int y, float* levels) {
            const std::uint8_t* row = src + y * srcStride;
            for (int x = 0; x < width; ++x) levels[x] = float(row[x * srcStep]);
        },
        sink);
}

void ChannelBlur::Run(int width, int height, float amount, const RowSource& source, const RowSink& sink) {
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
            source(y, padded.data() + plan.reachBefore);
            PadRow(width, plan.reachBefore, plan.reachAfter, padded.data());
            BlurRowToLevels(plan, lo, hi, width, mid + std::size_t(y) * width);
        }
    }

    // Pass 2, along columns.
    if (plan.wholeOffsets)
        SecondPassInGroups(plan, mid, width, height, threaded, sink);
    else
        SecondPassByRows(plan, mid, width, height, threaded, sink);
}

}  // namespace vistrel
