// YUY2 frames: the vectorised conversion gives GStreamer's own pixels for every level
// combination, every row end and the colorimetries cameras announce; what it cannot
// match is left to GStreamer.
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FrameConversion.h"
#include "GstRef.h"
#include "Yuy2Conversion.h"

namespace vistrel {
namespace {

struct Yuy2Frame {
    GstVideoInfo info;
    std::vector<std::uint8_t> bytes;  // rows GST_VIDEO_INFO_PLANE_STRIDE apart
};

Yuy2Frame MakeFrame(int width, int height, const char* colorimetry, const char* chromaSite) {
    Yuy2Frame frame;
    gst_video_info_set_format(&frame.info, GST_VIDEO_FORMAT_YUY2, guint(width), guint(height));
    if (colorimetry) {
        EXPECT_TRUE(gst_video_colorimetry_from_string(&frame.info.colorimetry, colorimetry));
    }
    if (chromaSite) frame.info.chroma_site = gst_video_chroma_site_from_string(chromaSite);
    frame.bytes.resize(GST_VIDEO_INFO_SIZE(&frame.info));
    return frame;
}

// Every (Y, U, V) on an even pixel: pair n of the frame holds Y = n, U = n / 256,
// V = n / 65536 (each mod 256); the odd pixels' Y varies too. (Neighbouring pairs here
// differ little in chroma; the random frames of the next test mix any two.)
Yuy2Frame EveryLevelCombination(const char* colorimetry) {
    Yuy2Frame frame = MakeFrame(4096, 8192, colorimetry, nullptr);
    const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&frame.info, 0);
    for (int row = 0; row < 8192; ++row)
        for (int k = 0; k < 2048; ++k) {
            const std::uint32_t n = std::uint32_t(row) * 2048 + std::uint32_t(k);
            std::uint8_t* pair = frame.bytes.data() + std::size_t(row) * stride + 4 * k;
            pair[0] = std::uint8_t(n), pair[1] = std::uint8_t(n >> 8);
            pair[2] = std::uint8_t(n * 37 + (n >> 8)), pair[3] = std::uint8_t(n >> 16);
        }
    return frame;
}

Yuy2Frame RandomFrame(int width, int height, const char* colorimetry, const char* chromaSite, unsigned seed) {
    Yuy2Frame frame = MakeFrame(width, height, colorimetry, chromaSite);
    std::mt19937 random(seed);
    for (std::uint8_t& byte : frame.bytes) byte = std::uint8_t(random());
    return frame;
}

GstSamplePtr AsSample(const Yuy2Frame& frame) {
    GstBuffer* buffer = gst_buffer_new_memdup(frame.bytes.data(), frame.bytes.size());
    GstCapsPtr caps(gst_video_info_to_caps(&frame.info));
    GstSamplePtr sample(gst_sample_new(buffer, caps.get(), nullptr, nullptr));
    gst_buffer_unref(buffer);
    return sample;
}

// GStreamer's converter with videoconvert's options, into B, G, R, A rows of 4 * width
// bytes.
std::vector<std::uint8_t> ThroughGStreamer(GstSample* sample) {
    GstVideoInfo in, out;
    EXPECT_TRUE(gst_video_info_from_caps(&in, gst_sample_get_caps(sample)));
    const int width = GST_VIDEO_INFO_WIDTH(&in), height = GST_VIDEO_INFO_HEIGHT(&in);
    gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRA, guint(width), guint(height));
    GST_VIDEO_INFO_PLANE_STRIDE(&out, 0) = 4 * width;
    GST_VIDEO_INFO_SIZE(&out) = gsize(4) * width * height;
    std::vector<std::uint8_t> pixels(GST_VIDEO_INFO_SIZE(&out));
    GstVideoConverter* converter = gst_video_converter_new(&in, &out, nullptr);
    GstBuffer* target = gst_buffer_new_wrapped_full(GstMemoryFlags(0), pixels.data(), pixels.size(), 0,
                                                    pixels.size(), nullptr, nullptr);
    GstVideoFrame source, output;
    EXPECT_TRUE(gst_video_frame_map(&source, &in, gst_sample_get_buffer(sample), GST_MAP_READ));
    EXPECT_TRUE(gst_video_frame_map(&output, &out, target, GST_MAP_WRITE));
    gst_video_converter_frame(converter, &source, &output);
    gst_video_frame_unmap(&output);
    gst_video_frame_unmap(&source);
    gst_buffer_unref(target);
    gst_video_converter_free(converter);
    return pixels;
}

// The frame converter's bitmap as B, G, R, A rows of 4 * width bytes.
std::vector<std::uint8_t> ThroughFrameConverter(GstSample* sample) {
    FrameConverter converter;
    QImage bitmap;
    EXPECT_TRUE(converter.Convert(sample, bitmap));
    std::vector<std::uint8_t> pixels(std::size_t(4) * bitmap.width() * bitmap.height());
    for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(pixels.data() + std::size_t(4) * bitmap.width() * y, bitmap.constScanLine(y),
                    std::size_t(4) * bitmap.width());
    return pixels;
}

// The first differing pixel, for a readable failure.
std::string FirstDifference(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual,
                            int width) {
    if (expected.size() != actual.size()) return "sizes differ";
    for (std::size_t i = 0; i < expected.size(); i += 4)
        if (std::memcmp(&expected[i], &actual[i], 4) != 0) {
            const std::size_t pixel = i / 4;
            return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) + "): " +
                   std::to_string(actual[i]) + "," + std::to_string(actual[i + 1]) + "," +
                   std::to_string(actual[i + 2]) + "," + std::to_string(actual[i + 3]) + " instead of " +
                   std::to_string(expected[i]) + "," + std::to_string(expected[i + 1]) + "," +
                   std::to_string(expected[i + 2]) + "," + std::to_string(expected[i + 3]);
        }
    return "none";
}

// The colour descriptions cameras announce: BT.709 and BT.601 in studio range, full-range
// BT.601 (JPEG-style), sRGB-flavoured BT.601, BT.2020, SMPTE 240M.
const char* const kColorimetries[] = {"bt709", "bt601", "1:4:0:0", "2:4:5:4", "bt2020", "smpte240m"};

TEST(Yuy2Conversion, EveryLevelCombinationGivesGStreamersPixelsInEveryCameraColorimetry) {
    for (const char* colorimetry : kColorimetries) {
        SCOPED_TRACE(colorimetry);
        const Yuy2Frame frame = EveryLevelCombination(colorimetry);
        EXPECT_TRUE(Yuy2Converter::For(frame.info).has_value()) << "the fast way is not taken";
        const GstSamplePtr sample = AsSample(frame);
        const std::vector<std::uint8_t> expected = ThroughGStreamer(sample.get());
        const std::vector<std::uint8_t> actual = ThroughFrameConverter(sample.get());
        EXPECT_TRUE(expected == actual) << "first difference: " << FirstDifference(expected, actual, 4096);
    }
}

// Row ends: narrower than a vector, a vector and a pixel pair more or less, the widths
// cameras give. Odd widths and chroma sited between the pixels (GStreamer's default below
// 577 rows) go to GStreamer; the pixels are the same either way.
TEST(Yuy2Conversion, EveryRowLengthAndChromaSitingGivesGStreamersPixels) {
    struct Case {
        int width, height;
        const char* chromaSite;  // nullptr: GStreamer's default for the size
        bool fastWay;
    };
    const Case cases[] = {
        {2, 3, "mpeg2", true},      {4, 2, "mpeg2", true},   {16, 2, "mpeg2", true},   {18, 5, "mpeg2", true},
        {34, 4, "mpeg2", true},     {36, 20, "cosited", true}, {50, 3, "mpeg2", true}, {1922, 3, "mpeg2", true},
        {3840, 2, "mpeg2", true},   {1920, 1080, nullptr, true}, {640, 480, nullptr, false},
        {35, 7, "mpeg2", false},    {36, 20, "jpeg", false},  {642, 3, "none", false},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                     (c.chromaSite ? c.chromaSite : "default"));
        const Yuy2Frame frame = RandomFrame(c.width, c.height, "bt709", c.chromaSite, seed++);
        EXPECT_EQ(Yuy2Converter::For(frame.info).has_value(), c.fastWay);
        const GstSamplePtr sample = AsSample(frame);
        const std::vector<std::uint8_t> expected = ThroughGStreamer(sample.get());
        const std::vector<std::uint8_t> actual = ThroughFrameConverter(sample.get());
        EXPECT_TRUE(expected == actual) << "first difference: " << FirstDifference(expected, actual, c.width);
    }
}

// A colour matrix without luma weights has no coefficients; GStreamer keeps the frame.
TEST(Yuy2Conversion, AFrameWithoutYuvWeightsStaysWithGStreamer) {
    Yuy2Frame frame = MakeFrame(36, 4, nullptr, nullptr);
    frame.info.colorimetry.matrix = GST_VIDEO_COLOR_MATRIX_RGB;
    EXPECT_FALSE(Yuy2CoefficientsFor(frame.info).has_value());
    EXPECT_FALSE(Yuy2Converter::For(frame.info).has_value());
}

}  // namespace
}  // namespace vistrel
