/*
 * Builds the Monochrome picture row by row. GrayRow fills one buffer, reused across rows, with a
 * row's gray levels. Each pixel's colour bytes then take that level, and alpha is copied from the
 * input.
 */
#include "GrayConversion.h"

#include <vector>

#include "VectorKernels.h"

namespace vistrel {

void ComputeMonochrome(ConstBitmapView input, BitmapView output) {
    // An empty input leaves the output untouched.
    if (input.empty()) return;
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(input.width));
    for (int y = 0; y < input.height; ++y) {
        GrayRow(input.row(y), input.width, gray.data());
        const std::uint8_t* in = input.row(y);
        std::uint8_t* out = output.row(y);
        for (int x = 0; x < input.width; ++x) {
            const int i = x * kBytesPerPixel;
            out[i + kBlue] = out[i + kGreen] = out[i + kRed] = gray[x];
            out[i + kAlpha] = in[i + kAlpha];
        }
    }
}

}  // namespace vistrel
