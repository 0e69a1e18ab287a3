#pragma once
// A plain, line-by-line implementation of the two filters and the detector, kept
// deliberately simple: every pixel, every channel, every tap computed on its own.
// The fast production code must give exactly the same bytes.

#include "Bitmap.h"

namespace reference {

vistrel::Bitmap Monochrome(vistrel::ConstBitmapView input);
// `amount` is the value given to the filter; it is limited to 0.01..10 here.
vistrel::Bitmap GaussianBlur(vistrel::ConstBitmapView input, float amount);
// Paints the marks into `frame`; returns how many pixels were marked.
long DetectBlemishes(vistrel::BitmapView frame, int gaussianBlurIdx, int thresholdValue);

}  // namespace reference
