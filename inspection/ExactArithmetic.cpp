/*
 * Per-pixel gray levels and blurred bytes in plain float arithmetic: BT.709 luma for gray, and for
 * the blur the plan's weighted, interpolated taps summed and turned into a byte by UnitToByte.
 * Both ExactBlurByte overloads share one template, so float rows and byte rows go through the same
 * sum.
 */
#include "ExactArithmetic.h"

#include "PixelArithmetic.h"

namespace vistrel {

std::uint8_t ExactGrayLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return UnitToByte(Bt709Luma(red, green, blue));
}

namespace {

template <typename Sample>
std::uint8_t ExactBlurByteOf(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi, int x) {
    // Each sample passes through a byte first, so a float level is cut to a whole level before
    // weighting.
    auto sample = [](Sample level) { return UnitValue(std::uint8_t(level)); };
    float sum = 0.0f;
    for (int t = 0; t < kBlurTapCount; ++t) {
        const BlurTap& tap = plan.taps[t];
        // (1 - 0) * P(i) + 0 * P(i + 1) is exactly P(i), so whole offsets skip P(i + 1).
        if (tap.fraction == 0.0f)
            sum += tap.weight * sample(lo[t][x]);
        else
            sum += tap.weight * (tap.oneMinusFraction * sample(lo[t][x]) + tap.fraction * sample(hi[t][x]));
    }
    return UnitToByte(sum);
}

}  // namespace

std::uint8_t ExactBlurByte(const BlurPlan& plan, const float* const* lo, const float* const* hi, int x) {
    return ExactBlurByteOf(plan, lo, hi, x);
}

std::uint8_t ExactBlurByte(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                           int x) {
    return ExactBlurByteOf(plan, lo, hi, x);
}

}  // namespace vistrel
