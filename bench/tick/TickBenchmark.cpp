// The GUI thread's work for one frame of a picture file: the tick of Timer1 (file check,
// decode when the file changed, detection with the blemishes measured and judged), the
// view's preparation of what it paints, and the paint itself with the overlay.
//
//   tick_bench [benchmark options]     (runs on Qt's offscreen platform by default)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAction>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>

#include "BlemishDetector.h"
#include "DetectionView.h"
#include "ErrorReport.h"
#include "FramePump.h"
#include "DetectorParameters.h"
#include "Inspection.h"
#include "Main.h"
#include "PictureLoader.h"
#include "RecordingDialogs.h"

namespace {

using namespace vistrel;

// A lens-like 1920 x 1080 picture: a vignetted bright field with noise and dark spots.
QImage LensPicture() {
    QImage picture(1920, 1080, QImage::Format_ARGB32);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-4, 4);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const double dx = (x - 960) / 960.0, dy = (y - 540) / 540.0;
            int level = int(215 - 60 * (dx * dx + dy * dy)) + noise(rng);
            if ((x / 40 + y / 40) % 37 == 0 && (x % 40) < 4 && (y % 40) < 4) level -= 50;
            level = std::clamp(level, 0, 255);
            row[x] = qRgb(level, level, level);
        }
    }
    return picture;
}

struct Program {
    Program() {
        path = dir.filePath("lens.png");
        LensPicture().save(path, "PNG");
        MainWindowOptions options;
        options.screenMetrics = [](const QWidget&) { return ScreenMetrics{{1920, 1080}, 96, 1}; };
        options.instanceLockFolder = dir.path();
        window = std::make_unique<TVistrel_Form>(options);
        window->resize(1039, 640);
        dialogs.openAnswers.push_back(path);
        window->Loadfile1->trigger();
        window->Timer1->stop();  // ticks are run by the benchmark
        window->Form2().resize(836, 574);
    }
    // Makes the file look changed (a new modification time), so the next tick decodes it.
    void TouchFile() {
        static long ns = 0;
        const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, ++ns % 1'000'000'000}};
        utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
    void Frame() {
        window->Timer1Timer(window->Timer1);
        window->Form2().PrepareDisplay();
    }

    testing::RecordingDialogs dialogs;
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TVistrel_Form> window;
};

std::unique_ptr<Program> program;  // made on first use, gone before the application

Program& TheProgram() {
    if (!program) program = std::make_unique<Program>();
    return *program;
}

void BM_TickChangedFileDetectionOn(benchmark::State& state) {
    Program& program = TheProgram();
    program.window->Form2().DetectEnabled = 1;
    for (auto _ : state) {
        state.PauseTiming();
        program.TouchFile();
        state.ResumeTiming();
        program.Frame();
    }
    state.counters["decodes"] = double(program.window->Pump().Files().DecodeCount());
}

void BM_TickUnchangedFileDetectionOn(benchmark::State& state) {
    Program& program = TheProgram();
    program.window->Form2().DetectEnabled = 1;
    for (auto _ : state) program.Frame();
}

void BM_TickUnchangedFileDetectionOff(benchmark::State& state) {
    Program& program = TheProgram();
    program.window->Form2().DetectEnabled = 0;
    for (auto _ : state) program.Frame();
}

// The parts: the tick alone, and the view's scaling of a new frame for painting.
void BM_TickOnlyUnchangedFileDetectionOn(benchmark::State& state) {
    Program& program = TheProgram();
    program.window->Form2().DetectEnabled = 1;
    for (auto _ : state) program.window->Timer1Timer(program.window->Timer1);
}

// `run` on a fresh unmarked copy of the tick's frame per iteration (the copy untimed).
template <typename Run>
void OnFreshFrames(benchmark::State& state, Run run) {
    const QImage unmarked = LoadPicture(TheProgram().path);
    for (auto _ : state) {
        state.PauseTiming();
        QImage frame = unmarked.copy();
        state.ResumeTiming();
        run(ViewOfImage(frame));
    }
}

// The detector alone on the same frame, for comparison with the tick.
void BM_DetectBlemishesOnly(benchmark::State& state) {
    OnFreshFrames(state, [](BitmapView frame) { DetectBlemishes(frame, kDefaultBlur, kDefaultThreshold); });
}

// The whole inspection (marks, blemish objects, levels, verdict) on the same frame.
void BM_InspectFrameOnly(benchmark::State& state) {
    long marked = 0;
    std::size_t blemishes = 0;
    OnFreshFrames(state, [&](BitmapView frame) {
        const InspectionResult result = InspectFrame(frame, kDefaultBlur, kDefaultThreshold, {});
        benchmark::DoNotOptimize(result.blemishes.data());
        marked = result.marked, blemishes = result.blemishes.size();
    });
    state.counters["marked"] = double(marked);
    state.counters["blemishes"] = double(blemishes);
}

// The view keeps its scaled picture while the frame bitmap is not written, so each
// iteration writes it (untimed; a new frame's tick does the same).
void BM_ViewPrepareDisplay(benchmark::State& state) {
    Program& program = TheProgram();
    TForm2& view = program.window->Form2();
    for (auto _ : state) {
        state.PauseTiming();
        view.Image1Bitmap().bits()[0] ^= 1;
        state.ResumeTiming();
        view.FrameChanged();
        view.PrepareDisplay();
    }
}

// One paint of the view after a tick: the scaled picture and, while detection is on, the
// rings, the zone and the verdict badge drawn over it.
void PaintView(benchmark::State& state, int detect) {
    Program& program = TheProgram();
    program.window->Form2().DetectEnabled = detect;
    program.Frame();
    TForm2& view = program.window->Form2();
    QImage target(view.size(), QImage::Format_RGB32);
    for (auto _ : state) view.render(&target);
    state.counters["blemishes"] = view.LastResult() ? double(view.LastResult()->blemishes.size()) : 0;
}
void BM_PaintViewDetectionOff(benchmark::State& state) { PaintView(state, 0); }
void BM_PaintViewDetectionOn(benchmark::State& state) { PaintView(state, 1); }

#define TICK_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)
TICK_BENCHMARK(BM_TickChangedFileDetectionOn);
TICK_BENCHMARK(BM_TickUnchangedFileDetectionOn);
TICK_BENCHMARK(BM_TickUnchangedFileDetectionOff);
TICK_BENCHMARK(BM_TickOnlyUnchangedFileDetectionOn);
TICK_BENCHMARK(BM_DetectBlemishesOnly);
TICK_BENCHMARK(BM_InspectFrameOnly);
TICK_BENCHMARK(BM_ViewPrepareDisplay);
TICK_BENCHMARK(BM_PaintViewDetectionOff);
TICK_BENCHMARK(BM_PaintViewDetectionOn);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TVistrelApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program.reset();
    return 0;
}
