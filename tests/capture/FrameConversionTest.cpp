// A camera frame into the frame bitmap: the same pixels videoconvert gives for every raw
// format, alpha 255, the bitmap's memory reused; and the hand-over from the streaming
// thread (the newest frame wins, bitmaps given back are converted into again).
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FrameConversion.h"
#include "FrameHandOver.h"
#include "GstRef.h"

namespace vistrel {
namespace {

constexpr int kWidth = 36, kHeight = 20;

// A BGRx picture with every colour channel varying across it, converted to `format`
// by GStreamer itself.
GstSamplePtr PictureIn(const char* format) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_BGRx, kWidth, kHeight);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            guint8* p = map.data + y * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0) + 4 * x;
            p[0] = guint8(7 * x + 3 * y), p[1] = guint8(255 - 6 * x), p[2] = guint8(11 * y + (x % 5) * 20), p[3] = 0;
        }
    gst_buffer_unmap(buffer, &map);
    GstCapsPtr caps(gst_video_info_to_caps(&info));
    GstSamplePtr bgrx(gst_sample_new(buffer, caps.get(), nullptr, nullptr));
    gst_buffer_unref(buffer);
    GstCapsPtr wanted(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width", G_TYPE_INT,
                                          kWidth, "height", G_TYPE_INT, kHeight, nullptr));
    return GstSamplePtr(gst_video_convert_sample(bgrx.get(), wanted.get(), 5 * GST_SECOND, nullptr));
}

// What a videoconvert element to BGRx makes of the frame, with alpha 255.
QImage ThroughVideoconvert(GstSample* frame) {
    GstCapsPtr bgrx(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                        kWidth, "height", G_TYPE_INT, kHeight, nullptr));
    GstSamplePtr converted(gst_video_convert_sample(frame, bgrx.get(), 5 * GST_SECOND, nullptr));
    QImage expected(kWidth, kHeight, QImage::Format_ARGB32);
    if (!converted) return {};
    GstVideoInfo info;
    gst_video_info_from_caps(&info, gst_sample_get_caps(converted.get()));
    GstMapInfo map;
    gst_buffer_map(gst_sample_get_buffer(converted.get()), &map, GST_MAP_READ);
    for (int y = 0; y < kHeight; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(map.data + y * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
        auto* out = reinterpret_cast<quint32*>(expected.scanLine(y));
        for (int x = 0; x < kWidth; ++x) out[x] = in[x] | 0xFF000000u;
    }
    gst_buffer_unmap(gst_sample_get_buffer(converted.get()), &map);
    return expected;
}

TEST(FrameConversion, EveryRawFormatGivesThePixelsOfVideoconvertWithAlpha255) {
    for (const char* format : {"YUY2", "UYVY", "I420", "NV12", "Y42B", "AYUV", "RGB", "BGRx", "xRGB", "BGRA", "ARGB", "GRAY8"}) {
        SCOPED_TRACE(format);
        GstSamplePtr frame = PictureIn(format);
        ASSERT_TRUE(frame);
        const QImage expected = ThroughVideoconvert(frame.get());
        ASSERT_FALSE(expected.isNull());
        FrameConverter converter;
        QImage bitmap;
        ASSERT_TRUE(converter.Convert(frame.get(), bitmap));
        EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32);
        EXPECT_EQ(bitmap, expected);
    }
}

TEST(FrameConversion, ABitmapOfTheRightSizeIsWrittenInPlaceAndANonVideoSampleLeavesItAlone) {
    GstSamplePtr frame = PictureIn("YUY2");
    FrameConverter converter;
    QImage bitmap(kWidth, kHeight, QImage::Format_ARGB32);
    const uchar* memory = bitmap.constBits();
    ASSERT_TRUE(converter.Convert(frame.get(), bitmap));
    EXPECT_EQ(bitmap.constBits(), memory);

    GstCapsPtr jpeg(gst_caps_from_string("image/jpeg, width=(int)36, height=(int)20"));
    GstBuffer* bytes = gst_buffer_new_allocate(nullptr, 64, nullptr);
    GstSamplePtr notRaw(gst_sample_new(bytes, jpeg.get(), nullptr, nullptr));
    gst_buffer_unref(bytes);
    const QImage before = bitmap.copy();
    EXPECT_FALSE(converter.Convert(notRaw.get(), bitmap));
    EXPECT_EQ(bitmap, before);
}

TEST(FrameHandOver, TheNewestFrameIsTakenOnceAndABitmapGivenBackIsReused) {
    FrameHandOver handOver;
    EXPECT_FALSE(handOver.Take());
    GstSamplePtr first = PictureIn("YUY2"), second = PictureIn("I420");
    GstSample* newest = second.get();
    handOver.Deliver(std::move(first));
    handOver.Deliver(std::move(second));  // the first was not taken: dropped
    CameraFrame taken = handOver.Take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken.Sample.get(), newest);
    EXPECT_EQ(taken.Bitmap, ThroughVideoconvert(newest));
    EXPECT_FALSE(handOver.Take());

    const uchar* memory = taken.Bitmap.constBits();
    handOver.GiveBack(std::move(taken.Bitmap));
    handOver.Deliver(PictureIn("YUY2"));
    EXPECT_EQ(handOver.Take().Bitmap.constBits(), memory);

    // A bitmap still in use elsewhere is never written.
    QImage shown(kWidth, kHeight, QImage::Format_ARGB32);
    shown.fill(0xFF102030);
    const QImage stillShown = shown;
    handOver.GiveBack(shown);
    handOver.Deliver(PictureIn("YUY2"));
    EXPECT_NE(handOver.Take().Bitmap.constBits(), stillShown.constBits());
    EXPECT_EQ(stillShown.pixel(0, 0), 0xFF102030u);
}

// A frame being converted when the GUI takes one is waited for (bounded), so that a tick
// that comes just before the conversion ends still shows the new frame.
TEST(FrameHandOver, AFrameBeingConvertedIsWaitedForWhenAsked) {
    FrameHandOver handOver;
    EXPECT_FALSE(handOver.Take(std::chrono::milliseconds(5000))) << "nothing on its way: no wait, no frame";

    // Large enough that its conversion takes a while.
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_YUY2, 3840, 2160);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    gst_buffer_memset(buffer, 0, 0x80, GST_VIDEO_INFO_SIZE(&info));
    GstCapsPtr caps(gst_video_info_to_caps(&info));
    GstSamplePtr sample(gst_sample_new(buffer, caps.get(), nullptr, nullptr));
    gst_buffer_unref(buffer);
    GstSample* const delivered = sample.get();

    for (int attempt = 0; attempt < 3; ++attempt) {
        GstSamplePtr again(gst_sample_ref(delivered));
        std::thread streaming([&] { handOver.Deliver(std::move(again)); });
        // Until the conversion is seen under way, or has already ended (a busy machine).
        CameraFrame taken;
        while (!handOver.Converting() && !(taken = handOver.Take())) std::this_thread::yield();
        // Asked while converting: the frame is waited for. (Had the conversion ended since,
        // the frame is there anyway.)
        if (!taken) taken = handOver.Take(std::chrono::milliseconds(5000));
        streaming.join();
        EXPECT_TRUE(taken) << "attempt " << attempt;
        if (taken) {
            EXPECT_EQ(taken.Sample.get(), delivered);
            EXPECT_EQ(taken.Bitmap.width(), 3840);
        }
        EXPECT_FALSE(handOver.Take());
    }
}

TEST(FrameHandOver, WaitingForTheEndReturnsWhenItArrivesOrTheTimeIsUp) {
    FrameHandOver handOver;
    EXPECT_FALSE(handOver.WaitForEnd(g_get_monotonic_time() + 1000));
    handOver.EndOfStream();
    EXPECT_TRUE(handOver.WaitForEnd(g_get_monotonic_time() + 1000));
}

}  // namespace
}  // namespace vistrel
