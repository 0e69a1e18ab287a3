#include "Yuy2Conversion.h"

#include "GStreamerConversion.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vistrel {

namespace {

// ---- The arithmetic, pixel by pixel ---------------------------------------------------

// A level as the converter's 16-bit word: both bytes L − 128.
int LevelWord(int level) {
    const int t = level ^ 0x80;
    return std::int16_t(t << 8 | t);
}

// The high half of the signed 32-bit product (the shift of a negative number floors).
int HighProduct(int word, int coefficient) { return (word * coefficient) >> 16; }

// A 16-bit sum clamped to −128..127, then moved to 0..255.
std::uint8_t SaturatedLevel(int sum) { return std::uint8_t(std::clamp<int>(std::int16_t(sum), -128, 127) + 128); }

int MeanRoundedUp(int a, int b) { return (a + b + 1) >> 1; }

// ---- The same, 8 or 16 pixels at a time ------------------------------------------------
//
// A YUY2 vector, read as 16-bit words, holds the pixels in order: the low byte of each
// word is the pixel's Y, the high byte its pair's U (even pixel) or V (odd pixel).

struct Sse2Coefficients {
    __m128i luma, vToRed, uToBlue, uToGreen, vToGreen;
    explicit Sse2Coefficients(const Yuy2Coefficients& c)
        : luma(_mm_set1_epi16(c.luma)), vToRed(_mm_set1_epi16(c.vToRed)), uToBlue(_mm_set1_epi16(c.uToBlue)),
          uToGreen(_mm_set1_epi16(c.uToGreen)), vToGreen(_mm_set1_epi16(c.vToGreen)) {}
};

inline __m128i LevelWords(__m128i levels) {
    const __m128i t = _mm_xor_si128(levels, _mm_set1_epi16(0x80));
    return _mm_or_si128(t, _mm_slli_epi16(t, 8));
}

// Eight pixels (four pairs at `yuy2`; the fifth pair's chroma is read too) as 16-bit sums
// before saturation.
inline void EightPixelSums(const std::uint8_t* yuy2, const Sse2Coefficients& c, __m128i& blue, __m128i& green,
                           __m128i& red) {
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2));
    const __m128i nextPairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2 + 4));
    const __m128i lowWord = _mm_set1_epi32(0xFFFF);
    const __m128i y = _mm_and_si128(pairs, _mm_set1_epi16(0xFF));
    const __m128i chroma = _mm_srli_epi16(pairs, 8);                                // U0 V0 U1 V1 ...
    const __m128i mean = _mm_avg_epu16(chroma, _mm_srli_epi16(nextPairs, 8));      // of pairs 0+1, 1+2, ...
    const __m128i u = _mm_or_si128(_mm_and_si128(chroma, lowWord), _mm_slli_epi32(mean, 16));
    const __m128i v = _mm_or_si128(_mm_srli_epi32(chroma, 16), _mm_andnot_si128(lowWord, mean));
    const __m128i wy = _mm_mulhi_epi16(LevelWords(y), c.luma);
    const __m128i wu = LevelWords(u), wv = LevelWords(v);
    red = _mm_add_epi16(wy, _mm_mulhi_epi16(wv, c.vToRed));
    blue = _mm_add_epi16(wy, _mm_mulhi_epi16(wu, c.uToBlue));
    green = _mm_add_epi16(_mm_add_epi16(wy, _mm_mulhi_epi16(wu, c.uToGreen)), _mm_mulhi_epi16(wv, c.vToGreen));
}

inline __m128i SaturatedLevels(__m128i first, __m128i second) {
    return _mm_xor_si128(_mm_packs_epi16(first, second), _mm_set1_epi8(char(0x80)));
}

// Pairs [0, return value) of the row; the rest is left to the pixel-by-pixel loop. A pair
// is only done here when the pair after it exists (its chroma is read).
int Sse2Pairs(const Yuy2Coefficients& coefficients, const std::uint8_t* yuy2, int pairs, std::uint8_t* bgra) {
    const Sse2Coefficients c(coefficients);
    const __m128i opaque = _mm_set1_epi8(char(0xFF));
    int k = 0;
    for (; k + 8 < pairs; k += 8) {
        __m128i b0, g0, r0, b1, g1, r1;
        EightPixelSums(yuy2 + 4 * k, c, b0, g0, r0);
        EightPixelSums(yuy2 + 4 * k + 16, c, b1, g1, r1);
        const __m128i b = SaturatedLevels(b0, b1), g = SaturatedLevels(g0, g1), r = SaturatedLevels(r0, r1);
        const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
        const __m128i raLow = _mm_unpacklo_epi8(r, opaque), raHigh = _mm_unpackhi_epi8(r, opaque);
        auto* out = reinterpret_cast<__m128i*>(bgra + 8 * k);
        _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(bgLow, raLow));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bgLow, raLow));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
    }
    return k;
}

// ---- The probe --------------------------------------------------------------------------

constexpr int kProbeWidth = 512, kProbeHeight = 512;

// Every (U, V) with Y spread over its range, then every Y with spread chroma; neighbouring
// pairs differ, so the odd pixels' means cover rounding both ways.
std::vector<std::uint8_t> ProbeFrame(int stride) {
    std::vector<std::uint8_t> bytes(std::size_t(stride) * kProbeHeight);
    for (int row = 0; row < kProbeHeight; ++row)
        for (int k = 0; k < kProbeWidth / 2; ++k) {
            std::uint8_t* pair = bytes.data() + std::size_t(row) * stride + 4 * k;
            if (row < 256) {
                pair[0] = std::uint8_t(k * 37 + row * 101), pair[1] = std::uint8_t(k);
                pair[2] = std::uint8_t(k * 53 + row * 29 + 7), pair[3] = std::uint8_t(row);
            } else {
                pair[0] = std::uint8_t(k), pair[1] = std::uint8_t(k * 11 + row * 3);
                pair[2] = std::uint8_t(255 - k), pair[3] = std::uint8_t(k * 29 + row * 7);
            }
        }
    return bytes;
}

// True when GStreamer's converter turns the probe frame, described like `info`, into the
// same pixels as `converter`.
bool GivesGStreamersPixels(const GstVideoInfo& info, const Yuy2Converter& converter) {
    GstVideoInfo in, out;
    gst_video_info_set_format(&in, GST_VIDEO_FORMAT_YUY2, kProbeWidth, kProbeHeight);
    in.colorimetry = info.colorimetry;  // set_format picks defaults by size; the frame's own count
    in.chroma_site = info.chroma_site;
    in.interlace_mode = info.interlace_mode;
    gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRA, kProbeWidth, kProbeHeight);
    GstVideoConverter* gstreamer = gst_video_converter_new(&in, &out, nullptr);
    if (gstreamer == nullptr) return false;

    std::vector<std::uint8_t> source = ProbeFrame(GST_VIDEO_INFO_PLANE_STRIDE(&in, 0));
    const std::ptrdiff_t stride = std::ptrdiff_t(kProbeWidth) * 4;
    std::vector<std::uint8_t> expected(std::size_t(stride) * kProbeHeight), actual(expected.size());
    GstBuffer* sourceBuffer = gst_buffer_new_wrapped_full(GstMemoryFlags(GST_MEMORY_FLAG_READONLY), source.data(),
                                                          source.size(), 0, source.size(), nullptr, nullptr);
    GstVideoFrame sourceFrame;
    bool equal = false;
    if (gst_video_frame_map(&sourceFrame, &in, sourceBuffer, GST_MAP_READ)) {
        if (ConvertIntoBgra(gstreamer, sourceFrame, expected.data(), stride)) {
            converter.Convert(sourceFrame, actual.data(), stride);
            equal = expected == actual;
        }
        gst_video_frame_unmap(&sourceFrame);
    }
    gst_buffer_unref(sourceBuffer);
    gst_video_converter_free(gstreamer);
    return equal;
}

}  // namespace

std::optional<Yuy2Coefficients> Yuy2CoefficientsFor(const GstVideoInfo& info) {
    gdouble kr = 0, kb = 0;
    if (!gst_video_color_matrix_get_Kr_Kb(info.colorimetry.matrix, &kr, &kb)) return std::nullopt;
    gint offset[GST_VIDEO_MAX_COMPONENTS], scale[GST_VIDEO_MAX_COMPONENTS];
    gst_video_color_range_offsets(info.colorimetry.range, info.finfo, offset, scale);
    if (scale[0] <= 0 || scale[1] <= 0) return std::nullopt;
    const double kg = 1.0 - kr - kb;
    const double lumaGain = 255.0 / scale[0], chromaGain = 255.0 / scale[1];
    const auto fixed = [](double entry) { return std::int16_t(std::lround(entry * 256)); };
    return Yuy2Coefficients{fixed(lumaGain), fixed(chromaGain * 2 * (1 - kr)), fixed(chromaGain * 2 * (1 - kb)),
                            fixed(-chromaGain * 2 * kb * (1 - kb) / kg), fixed(-chromaGain * 2 * kr * (1 - kr) / kg)};
}

void Yuy2PixelToBgra(const Yuy2Coefficients& c, int y, int u, int v, std::uint8_t* bgra) {
    const int wy = HighProduct(LevelWord(y), c.luma);
    const int wu = LevelWord(u), wv = LevelWord(v);
    bgra[0] = SaturatedLevel(wy + HighProduct(wu, c.uToBlue));
    bgra[1] = SaturatedLevel(wy + HighProduct(wu, c.uToGreen) + HighProduct(wv, c.vToGreen));
    bgra[2] = SaturatedLevel(wy + HighProduct(wv, c.vToRed));
    bgra[3] = 255;
}

void Yuy2RowToBgra(const Yuy2Coefficients& c, const std::uint8_t* yuy2, int width, std::uint8_t* bgra) {
    const int pairs = width / 2;
    for (int k = Sse2Pairs(c, yuy2, pairs, bgra); k < pairs; ++k) {
        const std::uint8_t* pair = yuy2 + 4 * k;
        int u = pair[1], v = pair[3];
        Yuy2PixelToBgra(c, pair[0], u, v, bgra + 8 * k);
        if (k + 1 < pairs) u = MeanRoundedUp(u, pair[5]), v = MeanRoundedUp(v, pair[7]);
        Yuy2PixelToBgra(c, pair[2], u, v, bgra + 8 * k + 4);
    }
}

std::optional<Yuy2Converter> Yuy2Converter::For(const GstVideoInfo& info) {
    if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_YUY2) return std::nullopt;
    if (GST_VIDEO_INFO_WIDTH(&info) % 2 != 0) return std::nullopt;
    if (info.chroma_site != GST_VIDEO_CHROMA_SITE_H_COSITED && info.chroma_site != GST_VIDEO_CHROMA_SITE_COSITED)
        return std::nullopt;
    const std::optional<Yuy2Coefficients> coefficients = Yuy2CoefficientsFor(info);
    if (!coefficients) return std::nullopt;
    const Yuy2Converter converter(*coefficients);
    if (!GivesGStreamersPixels(info, converter)) return std::nullopt;
    return converter;
}

void Yuy2Converter::Convert(const GstVideoFrame& frame, std::uint8_t* bgra, std::ptrdiff_t stride) const {
    const auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const std::ptrdiff_t sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const int width = GST_VIDEO_FRAME_WIDTH(&frame), height = GST_VIDEO_FRAME_HEIGHT(&frame);
    for (int row = 0; row < height; ++row)
        Yuy2RowToBgra(coefficients_, source + row * sourceStride, width, bgra + row * stride);
}

}  // namespace vistrel
