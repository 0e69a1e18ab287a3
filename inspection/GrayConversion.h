#pragma once
// BT.709 gray levels of a frame, the work of the Monochrome filter.

#include <cstdint>

#include "Bitmap.h"

namespace vistrel {

// gray[y * width + x] := the Monochrome gray level of pixel (x, y). Runs on all cores.
void ComputeGrayLevels(ConstBitmapView frame, std::uint8_t* gray);

// Writes the Monochrome picture of `input` into `output` (same size): red = green =
// blue = the gray level, alpha unchanged.
void ComputeMonochrome(ConstBitmapView input, BitmapView output);

}  // namespace vistrel
