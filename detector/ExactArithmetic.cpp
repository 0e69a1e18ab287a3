/*
 * Computes gray levels and blurred bytes one pixel at a time in float, as the reference results.
 * The float and byte overloads of the blur forward to one template each. ExactBlurBytesOf splits
 * the pixels into groups of four plus a rest of up to three. Each group adds its pixels' terms tap
 * by tap, one sum per pixel, then turns each sum into a byte. A single pixel is a group of one, so
 * it adds the same terms in the same order as in a batch and yields the same byte.
 */
#include "ExactArithmetic.h"

#include <algorithm>

#include "PixelArithmetic.h"

namespace vistrel {

std::uint8_t ExactGrayLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return UnitToByte(Bt709Luma(red, green, blue));
}

namespace {

// Term t of pixel x's sum.
template <typename Sample>
inline float BlurTerm(const BlurTap& tap, const Sample* lo, const Sample* hi, int x) {
    // Float samples hold whole levels 0..255, so the cast to a byte is exact, and both sample
    // types pass through the same UnitValue.
    auto sample = [](Sample level) { return UnitValue(std::uint8_t(level)); };
    // (1 - 0) * P(i) + 0 * P(i + 1) is exactly P(i), so whole offsets skip P(i + 1).
    if (tap.fraction == 0.0f) return tap.weight * sample(lo[x]);
    return tap.weight * (tap.oneMinusFraction * sample(lo[x]) + tap.fraction * sample(hi[x]));
}

// kCount pixels' sums, each in its own chain of additions.
template <int kCount, typename Sample>
void BlurBytesSideBySide(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi, const int* xs,
                         std::uint8_t* bytes) {
    // Every pixel's sum adds the taps in order t = 0, 1, ..., whatever kCount is, so grouping
    // never changes a byte.
    float sums[kCount] = {};
    for (int t = 0; t < kBlurTapCount; ++t)
        for (int k = 0; k < kCount; ++k) sums[k] += BlurTerm(plan.taps[t], lo[t], hi[t], xs[k]);
    for (int k = 0; k < kCount; ++k) bytes[k] = UnitToByte(sums[k]);
}

template <typename Sample>
void ExactBlurBytesOf(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi, const int* xs,
                      int count, std::uint8_t* bytes) {
    int i = 0;
    // For count = 11, two groups of four cover pixels 0..7, and the switch sees 3. For count = 0,
    // nothing is written.
    for (; i + 4 <= count; i += 4) BlurBytesSideBySide<4>(plan, lo, hi, xs + i, bytes + i);
    switch (count - i) {
    case 3: BlurBytesSideBySide<3>(plan, lo, hi, xs + i, bytes + i); break;
    case 2: BlurBytesSideBySide<2>(plan, lo, hi, xs + i, bytes + i); break;
    case 1: BlurBytesSideBySide<1>(plan, lo, hi, xs + i, bytes + i); break;
    default: break;
    }
}

template <typename Sample>
std::uint8_t ExactBlurByteOf(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi, int x) {
    std::uint8_t byte;
    // The result matches what ExactBlurBytes gives for the same x.
    BlurBytesSideBySide<1>(plan, lo, hi, &x, &byte);
    return byte;
}

}  // namespace

std::uint8_t ExactBlurByte(const BlurPlan& plan, const float* const* lo, const float* const* hi, int x) {
    return ExactBlurByteOf(plan, lo, hi, x);
}

std::uint8_t ExactBlurByte(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                           int x) {
    return ExactBlurByteOf(plan, lo, hi, x);
}

void ExactBlurBytes(const BlurPlan& plan, const float* const* lo, const float* const* hi, const int* xs, int count,
                    std::uint8_t* bytes) {
    ExactBlurBytesOf(plan, lo, hi, xs, count, bytes);
}

void ExactBlurBytes(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi, const int* xs,
                    int count, std::uint8_t* bytes) {
    ExactBlurBytesOf(plan, lo, hi, xs, count, bytes);
}

}  // namespace vistrel
