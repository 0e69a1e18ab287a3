#pragma once
// The detector's two parameters, process-wide like the rest of the program's state.
// The parameter panel writes them; DetectBlemishes reads them on every run.

namespace vistrel {

inline constexpr int kMinGaussianBlurIdx = 0;
inline constexpr int kMaxGaussianBlurIdx = 300;
inline constexpr int kMinThresholdValue = -10;
inline constexpr int kMaxThresholdValue = 10;

extern int GaussianBlurIdx;  // degree of blur, 0..300 (the blur limits it to 0.01..10)
extern int ThresholdValue;   // how much darker than its surroundings a pixel must be

}  // namespace vistrel
