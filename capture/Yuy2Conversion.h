#pragma once
// YUY2 frames into frame bitmaps with the 8-bit arithmetic of GStreamer's converter,
// done with vector instructions instead of its generic line pipeline (3 ns a pixel; a
// 3840 x 2160 camera at 30 frames a second kept most of a core busy on it alone).
//
// For YUY2 into BGRA the converter works in three steps:
//   1. both pixels of a pair take the pair's chroma sample;
//   2. with chroma sited at the even pixel (GStreamer's default), the odd pixel's chroma
//      becomes the mean of its own pair's and the next pair's, rounded up; the last odd
//      pixel of a row keeps its pair's;
//   3. each channel is a sum of 16-bit products,
//          R = sat(y·luma + v·vToRed)
//          G = sat(y·luma + u·uToGreen + v·vToGreen)
//          B = sat(y·luma + u·uToBlue)
//      where a level L enters as the 16-bit word whose both bytes are L − 128 (so
//      257 · (L − 128)), a product keeps the high 16 bits of its signed 32-bit result,
//      the sums wrap at 16 bits, and sat clamps to −128..127 before adding 128.
//
// `Yuy2Converter::For` only hands out a converter after a probe frame, converted here
// and by GStreamer itself, came out equal; anything else stays with GStreamer.

#include <gst/video/video.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vistrel {

// The converter's coefficients: 256 times the colour matrix's entries, rounded.
struct Yuy2Coefficients {
    std::int16_t luma;      // Y into each of R, G, B
    std::int16_t vToRed;
    std::int16_t uToBlue;
    std::int16_t uToGreen;
    std::int16_t vToGreen;
};

// The coefficients for `info`'s colour matrix and range; nothing for a matrix that has
// no luma weights (RGB or unknown).
std::optional<Yuy2Coefficients> Yuy2CoefficientsFor(const GstVideoInfo& info);

// One pixel from its levels (step 3): B, G, R, 255 into `bgra`.
void Yuy2PixelToBgra(const Yuy2Coefficients& c, int y, int u, int v, std::uint8_t* bgra);

// One row of `width` pixels (even) from YUY2 bytes into B, G, R, 255 (steps 1 to 3).
void Yuy2RowToBgra(const Yuy2Coefficients& c, const std::uint8_t* yuy2, int width, std::uint8_t* bgra);

class Yuy2Converter {
public:
    // A converter for frames described by `info` when it gives the pixels GStreamer's
    // converter gives: YUY2 of even width, chroma sited with the even pixels, a colour
    // matrix with luma weights, and a probe frame converted both ways came out equal.
    static std::optional<Yuy2Converter> For(const GstVideoInfo& info);

    // The mapped YUY2 frame into `bgra`, rows `stride` bytes apart.
    void Convert(const GstVideoFrame& frame, std::uint8_t* bgra, std::ptrdiff_t stride) const;

private:
    explicit Yuy2Converter(const Yuy2Coefficients& coefficients) : coefficients_(coefficients) {}
    Yuy2Coefficients coefficients_;
};

}  // namespace vistrel
