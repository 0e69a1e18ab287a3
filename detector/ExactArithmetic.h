#pragma once
// The filters' arithmetic computed literally, one pixel at a time, in 32-bit float:
// what every fast path must reproduce. Compiled without floating-point contraction.

#include <cstdint>

#include "BlurKernel.h"

namespace vistrel {

// Monochrome gray level of one pixel.
std::uint8_t ExactGrayLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The blurred byte of pixel x of a row of one pass. lo[t] + x and hi[t] + x point at the
// samples P(i) and P(i + 1) of tap t, given as levels 0..255 (whole numbers as floats).
std::uint8_t ExactBlurByte(const BlurPlan& plan, const float* const* lo, const float* const* hi, int x);
// The same with the samples given as bytes.
std::uint8_t ExactBlurByte(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi, int x);

// bytes[i] = ExactBlurByte(plan, lo, hi, xs[i]) for i < count. A pixel's literal sum is a
// chain of 19 dependent additions; worked out side by side, several pixels' chains take
// hardly longer than one.
void ExactBlurBytes(const BlurPlan& plan, const float* const* lo, const float* const* hi, const int* xs, int count,
                    std::uint8_t* bytes);
void ExactBlurBytes(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi, const int* xs,
                    int count, std::uint8_t* bytes);

}  // namespace vistrel
