#pragma once
// The detector's two parameters. The parameter panel owns the pair in force and hands
// it to the detection view, which passes it to the detector on every run.

namespace vistrel {

inline constexpr int kMinGaussianBlurIdx = 0;
inline constexpr int kMaxGaussianBlurIdx = 300;
inline constexpr int kMinThresholdValue = -10;
inline constexpr int kMaxThresholdValue = 10;

// The fixed default pair ("Default Value"), also the start-up values of the parameters.
inline constexpr int kDefaultBlur = 251;
inline constexpr int kDefaultThreshold = 2;

struct DetectorParameters {
    int GaussianBlurIdx = kDefaultBlur;      // degree of blur, 0..300 (the blur limits it to 0.01..10)
    int ThresholdValue = kDefaultThreshold;  // how much darker than its surroundings a pixel must be
};

}  // namespace vistrel
