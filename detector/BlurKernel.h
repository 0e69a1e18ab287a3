#pragma once
// The 19-tap blur shared by the GaussianBlur filter and the detector.
//
// Each pass computes, for every pixel, the sum over k = -8..+10 (in that order, in
// 32-bit float) of w(k) * ((1 - f) * P(i) + f * P(i + 1)), where i = floor(k * a) and
// f = k * a - i are worked out once per pass in exact arithmetic. Where f is 0 the
// term is exactly w(k) * P(i), which lets whole-number amounts skip the interpolation
// without changing a single result. Indices outside the picture repeat the border.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vistrel {

inline constexpr int kBlurTapCount = 19;
inline constexpr int kFirstBlurTap = -8;  // taps run from k = -8 to k = +10

// w(k) for k = -8..+10.
inline constexpr std::array<float, kBlurTapCount> kBlurWeights = {
    0.0388725400f, 0.0431734808f, 0.0473619401f, 0.0513192490f, 0.0549249202f,
    0.0580626540f, 0.0606265292f, 0.0625268966f, 0.0636955872f, 0.0388725400f,
    0.0636955872f, 0.0625268966f, 0.0606265292f, 0.0580626540f, 0.0549249202f,
    0.0513192490f, 0.0473619401f, 0.0431734808f, 0.0388725400f};

inline constexpr float kMinBlurAmount = 0.01f;
inline constexpr float kMaxBlurAmount = 10.0f;
inline constexpr float kDefaultBlurAmount = 1.0f;

// Limits a requested amount to the filter's range (NaN counts as the smallest).
float LimitBlurAmount(float amount);

struct BlurTap {
    int offset = 0;              // i - x: floor(k * a)
    float weight = 0;            // w(k)
    float fraction = 0;          // f
    float oneMinusFraction = 1;  // 1 - f, in float
};

struct BlurPlan {
    std::array<BlurTap, kBlurTapCount> taps;
    int reachBefore = 0;  // how many samples before the pixel the taps read
    int reachAfter = 0;   // how many samples after it, P(i + 1) included
    bool wholeOffsets = true;  // every fraction is 0 (whole-number amounts)
};

BlurPlan MakeBlurPlan(float amount);

// Blurs one 8-bit channel of a W x H picture: sample (x, y) is at
// src + y * srcStride + x * srcStep. Pass 1 runs along rows, its results rounded to
// bytes; pass 2 runs along columns. Each finished output row goes to `sink(y, row)`,
// row holding W bytes; rows are produced on several threads at once, so the sink must
// only touch what belongs to row y. Working memory is kept between calls.
class ChannelBlur {
public:
    using RowSink = std::function<void(int y, const std::uint8_t* row)>;
    // Writes the W samples of input row y, as levels (bytes as floats), to `levels`.
    using RowSource = std::function<void(int y, float* levels)>;

    // The same with the input delivered row by row, on several threads at once.
    void Run(int width, int height, float amount, const RowSource& source, const RowSink& sink);

    void Run(const std::uint8_t* src, std::ptrdiff_t srcStride, int srcStep, int width,
             int height, float amount, const RowSink& sink);

private:
    std::vector<float> intermediate_;  // pass 1 results as levels 0..255, W x H
};

}  // namespace vistrel
