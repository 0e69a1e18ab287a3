#pragma once
// A run of marked pixels in one row, as the detector measures it.

#include <cstdint>

namespace vistrel {

// Marked pixels x0..x1 (inclusive) of one row. Contrast: blurred gray level minus the
// pixel's own gray level, the difference the detector compares with the threshold.
struct MarkRun {
    int x0 = 0;
    int x1 = 0;
    int contrastMax = 0;
    int contrastSum = 0;  // at most 255 a pixel: a run of 8 million pixels still fits
    std::uint32_t label = 0;  // its region's label, within the stretch of rows that labelled it
};

}  // namespace vistrel
