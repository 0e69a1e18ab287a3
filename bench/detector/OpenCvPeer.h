#pragma once
// The detector's computation written the way a user of OpenCV would write it: gray
// conversion, the two blur passes as shifted weighted sums of whole planes with
// replicated borders, the comparison and the 3x3 count. Each step is one elementwise
// OpenCV call in 32-bit float, so the marks come out the same as the detector's.
// Only whole-number blur amounts (every GaussianBlurIdx but 0) are covered.

#include <opencv2/core.hpp>

namespace peer {

// frame: CV_8UC4 (blue, green, red, alpha). Marks it in place; returns the mark count.
long DetectBlemishesOpenCv(cv::Mat& frame, int gaussianBlurIdx, int thresholdValue);

}  // namespace peer
