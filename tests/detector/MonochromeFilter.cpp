/*
 * Apply hands the input and output view to ComputeMonochrome.
 */
#include "MonochromeFilter.h"

#include "GrayConversion.h"

namespace vistrel {

void MonochromeFilter::Apply(ConstBitmapView input, Bitmap& output) {
    ComputeMonochrome(input, output.view());
}

}  // namespace vistrel
