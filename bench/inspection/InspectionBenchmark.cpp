// Objects and verdict against the bare detector on 1920 x 1080 frames, and a batch of
// 5-megapixel JPEG files inspected by one and two workers as vistrel-inspect does.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <cstring>
#include <omp.h>
#include <random>
#include <thread>

#include "BlemishDetector.h"
#include "Inspection.h"
#include "PictureLoader.h"
#include "StolenTime.h"

namespace {

// A bright lens field with vignetting, sensor noise and soft dark spots: a few hundred
// marked pixels, as on a real lens.
QImage SampleLike(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, 1.5f);
    const float cx = width / 2.0f, cy = height / 2.0f, r2 = cx * cx + cy * cy;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            float level = 225.0f - 70.0f * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2 + noise(rng);
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = std::uint8_t(std::clamp(level, 0.0f, 255.0f));
            row[4 * x + 3] = 255;
        }
    }
    for (int i = 0; i < width * height / 20000 + 3; ++i) {
        const float sx = float(rng() % width), sy = float(rng() % height), radius = 1.0f + float(rng() % 5),
                    depth = 10.0f + float(rng() % 30);
        const int reach = int(3 * radius);
        for (int y = std::max(0, int(sy) - reach); y < std::min(height, int(sy) + reach); ++y)
            for (int x = std::max(0, int(sx) - reach); x < std::min(width, int(sx) + reach); ++x) {
                auto* p = reinterpret_cast<std::uint8_t*>(image.scanLine(y)) + 4 * x;
                const float d2 = ((x - sx) * (x - sx) + (y - sy) * (y - sy)) / (radius * radius);
                const float level = std::clamp(p[1] - depth * std::exp(-d2), 0.0f, 255.0f);
                p[0] = p[1] = p[2] = std::uint8_t(level);
            }
    }
    return image;
}

// Independent noise: about half of all pixels are marked, in countless small regions.
QImage WorstCase(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 rng(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(image.scanLine(y));
        for (int x = 0; x < width * 4; ++x) row[x] = std::uint8_t(rng());
    }
    return image;
}

constexpr int kBlur = 251;

// What a run measures: the bare detector, the whole inspection counting by area alone (no
// noise-aware counting: the inspection as it was before it), or the whole inspection with
// the default settings.
enum Measured { kDetector = 0, kAreaCounting = 1, kDefaultCounting = 2 };

vistrel::InspectionSettings SettingsFor(int measured) {
    vistrel::InspectionSettings settings;
    if (measured == kAreaCounting) settings.counting.minContrast = 0.0;
    return settings;
}

// Each iteration works on a fresh copy of the frame (the copy is outside the timing).
void Run(benchmark::State& state, const QImage& source, int threshold, int measured) {
    QImage frame = source.copy();
    const vistrel::InspectionSettings settings = SettingsFor(measured);
    long marked = 0;
    const vistrel::bench::StolenTimeMeter stolen;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(frame.bits(), source.constBits(), std::size_t(source.sizeInBytes()));
        state.ResumeTiming();
        vistrel::BitmapView view = vistrel::ViewOfImage(frame);
        if (measured != kDetector) {
            const vistrel::InspectionResult r = vistrel::InspectFrame(view, kBlur, threshold, settings);
            marked = r.marked;
            benchmark::DoNotOptimize(r.blemishes.data());
        } else {
            marked = vistrel::DetectBlemishes(view, kBlur, threshold);
        }
    }
    state.counters["marked %"] = 100.0 * double(marked) / (double(source.width()) * source.height());
    state.counters["stolen %"] = stolen.Percent();
}

void BM_SampleLike(benchmark::State& state) {
    static const QImage image = SampleLike(1920, 1080);
    Run(state, image, 2, int(state.range(0)));
}
// measured: 0 the bare detector, 1 the inspection counting by area, 2 with noise-aware counting
BENCHMARK(BM_SampleLike)->ArgName("measured")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorstCase(benchmark::State& state) {
    static const QImage image = WorstCase(1920, 1080);
    Run(state, image, 0, int(state.range(0)));
}
BENCHMARK(BM_WorstCase)->ArgName("measured")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------------
// A batch of 5-megapixel JPEG files (2592 x 1944), made once.

constexpr int kBatchFiles = 8;

const QStringList& BatchFiles() {
    static QTemporaryDir folder;
    static const QStringList files = [] {
        QStringList list;
        const QImage picture = SampleLike(2592, 1944);
        for (int i = 0; i < kBatchFiles; ++i) {
            const QString path = QDir(folder.path()).filePath(QString("lens-%1.jpg").arg(i));
            picture.save(path, "JPEG", 90);
            list << path;
        }
        return list;
    }();
    return files;
}

// `jobs` workers take the files in turn, as vistrel-inspect's workers do.
void Batch(benchmark::State& state, int jobs, bool inspect) {
    const QStringList& files = BatchFiles();
    const vistrel::bench::StolenTimeMeter stolen;
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int j = 0; j < jobs; ++j)
            workers.emplace_back([&] {
                if (jobs > 1) omp_set_num_threads(1);
                for (int i; (i = next++) < files.size();) {
                    QImage frame = vistrel::LoadPicture(files[i]);
                    if (inspect) {
                        const auto r = vistrel::InspectFrame(vistrel::ViewOfImage(frame), kBlur, 2,
                                                             vistrel::InspectionSettings{});
                        benchmark::DoNotOptimize(r.marked);
                    }
                }
            });
        for (auto& w : workers) w.join();
    }
    state.counters["pictures/s"] =
        benchmark::Counter(double(files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["stolen %"] = stolen.Percent();
}

void BM_BatchInspect(benchmark::State& state) { Batch(state, int(state.range(0)), true); }
BENCHMARK(BM_BatchInspect)->ArgName("jobs")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchDecodeOnly(benchmark::State& state) { Batch(state, int(state.range(0)), false); }
BENCHMARK(BM_BatchDecodeOnly)->ArgName("jobs")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt's image plugins
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
