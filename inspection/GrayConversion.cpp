#include "GrayConversion.h"

#include <bit>
#include <cstring>

#include "PixelArithmetic.h"
#include "Vectorize.h"
#include "FloatVector.h"

namespace vistrel {

namespace {

// Eight pixels at a time: each pixel read as a 32-bit word (blue in the low byte on
// little-endian machines), its channels taken apart with shifts, then the same float
// arithmetic as Bt709Luma lane by lane.
VISTREL_VECTOR_CLONES void GrayRow(const std::uint8_t* pixels, int width, std::uint8_t* gray) {
    static_assert(std::endian::native == std::endian::little);
    int x = 0;
    for (; x + kFloatVectorWidth <= width; x += kFloatVectorWidth) {
        UIntVector8 words;
        std::memcpy(&words, pixels + x * kBytesPerPixel, sizeof words);
        const FloatVector8 red = UnitValues((words >> 16) & 0xFFu);
        const FloatVector8 green = UnitValues((words >> 8) & 0xFFu);
        const FloatVector8 blue = UnitValues(words & 0xFFu);
        const ByteVector8 levels = UnitToBytes(0.2126f * red + 0.7152f * green + 0.0722f * blue);
        std::memcpy(gray + x, &levels, sizeof levels);
    }
    for (; x < width; ++x) {
        const std::uint8_t* p = pixels + x * kBytesPerPixel;
        gray[x] = UnitToByte(Bt709Luma(p[kRed], p[kGreen], p[kBlue]));
    }
}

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
