// One detector call per iteration on lens-like frames, beside the same computation
// written with OpenCV. Before timing, each size is checked: the two must mark exactly
// the same pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <opencv2/core.hpp>

#include "BlemishDetector.h"
#include "OpenCvPeer.h"

namespace {

// A bright field with vignetting, sensor noise and a sprinkling of soft dark spots.
cv::Mat LensFrame(int width, int height) {
    cv::Mat frame(height, width, CV_8UC4);
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, 1.5f);
    const float cx = width / 2.0f, cy = height / 2.0f, r2 = cx * cx + cy * cy;
    std::vector<std::array<float, 4>> spots;  // x, y, radius, depth
    for (int i = 0; i < width * height / 20000 + 3; ++i)
        spots.push_back({float(rng() % width), float(rng() % height), 1.0f + float(rng() % 5),
                         10.0f + float(rng() % 30)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float level = 225.0f - 70.0f * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2 + noise(rng);
            std::uint8_t* p = frame.ptr<std::uint8_t>(y) + 4 * x;
            p[0] = p[1] = p[2] = std::uint8_t(std::clamp(level, 0.0f, 255.0f));
            p[3] = 255;
        }
    for (const auto& s : spots) {
        const int r = int(3 * s[2]);
        for (int y = std::max(0, int(s[1]) - r); y < std::min(height, int(s[1]) + r); ++y)
            for (int x = std::max(0, int(s[0]) - r); x < std::min(width, int(s[0]) + r); ++x) {
                const float d2 = ((x - s[0]) * (x - s[0]) + (y - s[1]) * (y - s[1])) / (s[2] * s[2]);
                std::uint8_t* p = frame.ptr<std::uint8_t>(y) + 4 * x;
                const float level = p[1] - s[3] * std::exp(-d2);
                p[0] = std::uint8_t(std::clamp(level * 0.95f, 0.0f, 255.0f));
                p[1] = std::uint8_t(std::clamp(level, 0.0f, 255.0f));
                p[2] = std::uint8_t(std::clamp(level * 1.02f, 0.0f, 255.0f));
            }
    }
    return frame;
}

vistrel::BitmapView View(cv::Mat& m) { return {m.data, m.cols, m.rows, std::ptrdiff_t(m.step)}; }

// Both implementations on copies of the same frame: the same marks, byte for byte.
bool SameMarks(const cv::Mat& frame, int blur, int threshold, std::string& why) {
    cv::Mat ours = frame.clone(), theirs = frame.clone();
    const long ourCount = vistrel::DetectBlemishes(View(ours), blur, threshold);
    const long theirCount = peer::DetectBlemishesOpenCv(theirs, blur, threshold);
    if (ourCount != theirCount || std::memcmp(ours.data, theirs.data, ours.total() * 4) != 0) {
        why = "marks differ: " + std::to_string(ourCount) + " vs " + std::to_string(theirCount);
        return false;
    }
    if (ourCount == 0) {
        why = "no marks at all: the frame does not exercise the detector";
        return false;
    }
    return true;
}

template <typename Detect>
void RunDetector(benchmark::State& state, Detect detect) {
    const int width = int(state.range(0)), height = int(state.range(1)), blur = int(state.range(2));
    const cv::Mat clean = LensFrame(width, height);
    std::string why;
    if (!SameMarks(clean, blur, 2, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    cv::Mat frame = clean.clone();
    long marks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clean.copyTo(frame);  // each call starts from the unmarked frame, as each tick does
        state.ResumeTiming();
        marks = detect(frame, blur);
        benchmark::DoNotOptimize(frame.data);
    }
    state.counters["marks"] = double(marks);
    state.counters["Mpixel/s"] = benchmark::Counter(double(width) * height * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_Detector(benchmark::State& state) {
    RunDetector(state, [](cv::Mat& f, int blur) { return vistrel::DetectBlemishes(View(f), blur, 2); });
}

void BM_OpenCvPeer(benchmark::State& state) {
    RunDetector(state, [](cv::Mat& f, int blur) { return peer::DetectBlemishesOpenCv(f, blur, 2); });
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int blur : {251, 3})
        for (auto [w, h] : {std::pair{640, 480}, {1920, 1080}, {3840, 2160}}) b->Args({w, h, blur});
    b->ArgNames({"w", "h", "blur"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Detector)->Apply(Sizes);
BENCHMARK(BM_OpenCvPeer)->Apply(Sizes);

BENCHMARK_MAIN();
