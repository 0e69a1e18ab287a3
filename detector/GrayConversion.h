#pragma once
// The Monochrome filter's picture: BT.709 gray levels with the alpha kept.

#include "Bitmap.h"

namespace vistrel {

// Writes the Monochrome picture of `input` into `output` (same size): red = green =
// blue = the gray level, alpha unchanged.
void ComputeMonochrome(ConstBitmapView input, BitmapView output);

}  // namespace vistrel
