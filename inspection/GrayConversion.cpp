/*
 * Turns a frame's pixels into gray levels with GrayRow, either into a packed gray picture with its
 * rows split among OpenMP threads, or into a monochrome picture in the frame's own pixel layout
 * that keeps each pixel's alpha.
 */
#include "GrayConversion.h"

#include <vector>

#include "VectorKernels.h"

namespace vistrel {

namespace {

// Below this pixel count, e.g. a 63 x 64 frame, the loop runs on the calling thread only.
constexpr long kPixelsWorthThreading = 64 * 64;

}  // namespace

void ComputeGrayLevels(ConstBitmapView frame, std::uint8_t* gray) {
    if (frame.empty()) return;
    const int width = frame.width;
#pragma omp parallel for schedule(static) if (long(frame.width) * frame.height >= kPixelsWorthThreading)
    for (int y = 0; y < frame.height; ++y) GrayRow(frame.row(y), width, gray + std::size_t(y) * width);
}

void ComputeMonochrome(ConstBitmapView input, BitmapView output) {
    if (input.empty()) return;
    std::vector<std::uint8_t> gray(std::size_t(input.width));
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
