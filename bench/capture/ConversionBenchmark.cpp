// A camera frame into the frame bitmap, per format and size, through the frame
// converter the program uses, beside GStreamer's own converter with videoconvert's
// options (the way every raw format went before YUY2 had a way of its own). Before
// timing, each case checks that the two give the same pixels.
#include <benchmark/benchmark.h>
#include <gst/video/video.h>

#include <QImage>
#include <cstring>
#include <random>
#include <vector>

#include "FrameConversion.h"
#include "GStreamerConversion.h"
#include "GstRef.h"
#include "StolenTime.h"

namespace {

// A noisy frame in `format`: random bytes, which every raw format takes as valid levels.
vistrel::GstSamplePtr NoisyFrame(GstVideoFormat format, int width, int height) {
    // GST_VIDEO_INFO_SIZE is the whole frame, every plane included. The fixed seed 7 gives the
    // same bytes in every run.
    GstVideoInfo info;
    gst_video_info_set_format(&info, format, guint(width), guint(height));
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    std::mt19937 random(7);
    for (gsize i = 0; i < map.size; ++i) map.data[i] = std::uint8_t(random());
    gst_buffer_unmap(buffer, &map);
    vistrel::GstCapsPtr caps(gst_video_info_to_caps(&info));
    // gst_sample_new takes its own references to the buffer and caps, so the local buffer
    // reference is dropped and the caps are released by GstCapsPtr.
    vistrel::GstSamplePtr sample(gst_sample_new(buffer, caps.get(), nullptr, nullptr));
    gst_buffer_unref(buffer);
    return sample;
}

// GStreamer's converter into a BGRA bitmap.
class GStreamerConverter {
public:
    // The converter is built once from the sample's caps, to BGRA at the same width and height,
    // and reused for every frame.
    explicit GStreamerConverter(GstSample* sample) {
        gst_video_info_from_caps(&in_, gst_sample_get_caps(sample));
        GstVideoInfo out;
        gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRA, GST_VIDEO_INFO_WIDTH(&in_), GST_VIDEO_INFO_HEIGHT(&in_));
        converter_ = gst_video_converter_new(&in_, &out, nullptr);
    }
    ~GStreamerConverter() { gst_video_converter_free(converter_); }
    // Maps the buffer read-only with the input info and writes straight into the bitmap's rows,
    // using bytesPerLine as the stride. The bitmap must already have the frame's size at 4 bytes a
    // pixel.
    void Convert(GstSample* sample, QImage& bitmap) {
        GstVideoFrame source;
        gst_video_frame_map(&source, &in_, gst_sample_get_buffer(sample), GST_MAP_READ);
        vistrel::ConvertIntoBgra(converter_, source, bitmap.bits(), bitmap.bytesPerLine());
        gst_video_frame_unmap(&source);
    }

private:
    GstVideoInfo in_{};
    GstVideoConverter* converter_ = nullptr;
};

// kIsIterationInvariantRate multiplies by the iterations and divides by the time: 1920x1080 is
// 2,073,600 pixels, so 100 iterations in one second give 207,360,000 pixels/s.
void ReportRates(benchmark::State& state, const vistrel::bench::StolenTimeMeter& stolen, int width, int height) {
    state.counters["stolen %"] = stolen.Percent();
    state.counters["pixels/s"] = benchmark::Counter(double(width) * height, benchmark::Counter::kIsIterationInvariantRate);
}

void FrameConverterCase(benchmark::State& state, GstVideoFormat format) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const vistrel::GstSamplePtr frame = NoisyFrame(format, width, height);
    vistrel::FrameConverter converter;
    QImage bitmap;
    converter.Convert(frame.get(), bitmap);  // picks its way (and probes) before timing
    // On a little-endian machine, ARGB32 stores each pixel as B, G, R, A bytes, the same layout as
    // GStreamer's BGRA.
    QImage reference(width, height, QImage::Format_ARGB32);
    GStreamerConverter(frame.get()).Convert(frame.get(), reference);
    // Only the 4 * width pixel bytes of each row are compared, so padding at a row's end cannot
    // make the two differ.
    for (int y = 0; y < height; ++y)
        if (std::memcmp(bitmap.constScanLine(y), reference.constScanLine(y), std::size_t(4) * width) != 0) {
            state.SkipWithError("the frame converter's pixels differ from GStreamer's");
            return;
        }
    // Made only after the setup and the check, just before the timed loop.
    const vistrel::bench::StolenTimeMeter stolen;
    for (auto _ : state) {
        converter.Convert(frame.get(), bitmap);
        // Keeps the compiler from dropping conversions whose output is never read.
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    ReportRates(state, stolen, width, height);
}

// Times GStreamer's converter alone; its bitmap is sized up front and no pixel check runs.
void GStreamerCase(benchmark::State& state, GstVideoFormat format) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const vistrel::GstSamplePtr frame = NoisyFrame(format, width, height);
    GStreamerConverter converter(frame.get());
    QImage bitmap(width, height, QImage::Format_ARGB32);
    const vistrel::bench::StolenTimeMeter stolen;
    for (auto _ : state) {
        converter.Convert(frame.get(), bitmap);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    ReportRates(state, stolen, width, height);
}

// Each case runs at 1920x1080 and 3840x2160, reported in milliseconds of wall time.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(FrameConverterCase, YUY2, GST_VIDEO_FORMAT_YUY2)->Apply(Sizes);
BENCHMARK_CAPTURE(GStreamerCase, YUY2, GST_VIDEO_FORMAT_YUY2)->Apply(Sizes);
// I420 runs only through the program's converter; there is no GStreamer case for it.
BENCHMARK_CAPTURE(FrameConverterCase, I420, GST_VIDEO_FORMAT_I420)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    // Ends with 1 before any benchmark runs when EnsureGStreamer reports failure.
    if (!vistrel::EnsureGStreamer()) return 1;
    benchmark::Initialize(&argc, argv);
    // An unknown argument ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
