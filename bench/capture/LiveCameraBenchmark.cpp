// The live camera at full size through the real main window: a fake camera at 30 frames
// a second (1920x1080 MJPG, 3840x2160 YUY2, 3840x2160 MJPG), started with the window's
// Start button, and the
// window's own Timer1 (34 ms) running the frame pump's tick (frame grab, detector) while
// the shown window paints the detection view. Reported per run: ticks a second, new
// camera frames shown a second, the GUI thread's share of one core (its own CPU time
// over the wall time), the share of the wall time the GUI thread spent inside ticks
// (the detector's helper threads included: the GUI thread is held that long), the mean
// tick, the whole process's CPU (camera threads included), and the detection view's
// paints a second with their mean wall time (the scaling of each new frame included). The first argument is
// the camera (its index in kBenchCameras), the second whether detection runs (1) or not (0).
//
// The fake cameras prepare their picture once per start and hand out the same memory
// for every frame, so the source itself costs next to nothing, also at 3840x2160.
//
//   capture_bench [benchmark options]     (runs on Qt's offscreen platform by default)
#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CameraControls.h"
#include "DetectionView.h"
#include "ErrorReport.h"
#include "FakeCameras.h"
#include "Main.h"
#include "RecordingDialogs.h"
#include "StolenTime.h"

namespace {

using namespace vistrel;

constexpr int kSecondsMeasured = 20;

struct BenchCamera {
    const char* name;
    const char* caps;
};
constexpr BenchCamera kBenchCameras[] = {
    {"1080p MJPG", "image/jpeg, width=(int)1920, height=(int)1080, framerate=(fraction)30/1"},
    {"4K YUY2", "video/x-raw, format=(string)YUY2, width=(int)3840, height=(int)2160, framerate=(fraction)30/1"},
    {"4K MJPG", "image/jpeg, width=(int)3840, height=(int)2160, framerate=(fraction)30/1"},
};
constexpr int kCameraCount = int(std::size(kBenchCameras));

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// Times every timer event of Timer1 (its tick, Timer1Timer, runs inside it).
class TickClock : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer || inside_) return false;
        inside_ = true;
        const auto start = std::chrono::steady_clock::now();
        watched->event(event);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++ticks;
        inside_ = false;
        return true;
    }
    long ticks = 0;
    double seconds = 0.0;

private:
    bool inside_ = false;
};

// Times the detection view's paint events (the scaling of a new frame to the view's
// size happens in the first paint after it).
class PaintClock : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || inside_) return false;
        inside_ = true;
        const auto start = std::chrono::steady_clock::now();
        watched->event(event);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++paints;
        inside_ = false;
        return true;
    }
    long paints = 0;
    double seconds = 0.0;

private:
    bool inside_ = false;
};

void BM_LiveCamera(benchmark::State& state) {
    const int cameraIndex = int(state.range(0));
    const int detectEnabled = state.range(1) != 0 ? 1 : 0;
    state.SetLabel(kBenchCameras[cameraIndex].name);
    for (auto _ : state) {
        QTemporaryDir dir;
        MainWindowOptions options;
        options.screenMetrics = [](const QWidget&) { return ScreenMetrics{{1920, 1080}, 96, 1}; };
        options.instanceLockFolder = dir.path();
        options.settingsPath = dir.filePath(QStringLiteral("Vistrel.ini"));
        auto window = std::make_unique<TVistrel_Form>(options);
        window->Form2().DetectEnabled = detectEnabled;
        window->show();
        if (!window->ComboBox1->itemText(cameraIndex).endsWith(QLatin1String(kBenchCameras[cameraIndex].name))) {
            state.SkipWithError("the camera list is not in the configured order");
            return;
        }
        window->ComboBox1->setCurrentIndex(cameraIndex);
        emit window->ComboBox1->activated(cameraIndex);
        window->BitBtn1->click();
        CameraControls& camera = window->Camera();
        if (!camera.IsRunning()) {
            state.SkipWithError("the camera did not start");
            return;
        }
        // Warm up until frames flow.
        for (int i = 0; i < 400 && camera.FramesTaken() < 3; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }

        TickClock clock;
        window->Timer1->installEventFilter(&clock);
        PaintClock paintClock;
        window->Form2().installEventFilter(&paintClock);
        QEventLoop loop;
        QTimer::singleShot(kSecondsMeasured * 1000, &loop, &QEventLoop::quit);
        const quint64 framesBefore = camera.FramesTaken();
        const double cpuBefore = ThreadCpuSeconds();
        const double processBefore = ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        const vistrel::bench::StolenTimeMeter stolen;
        loop.exec();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        const double process = ProcessCpuSeconds() - processBefore;
        window->Timer1->removeEventFilter(&clock);
        window->Form2().removeEventFilter(&paintClock);
        state.SetIterationTime(wall);
        state.counters["ticks_per_s"] = double(clock.ticks) / wall;
        state.counters["frames_shown_per_s"] = double(camera.FramesTaken() - framesBefore) / wall;
        state.counters["gui_thread_busy_pct"] = 100.0 * cpu / wall;
        state.counters["gui_thread_in_ticks_pct"] = 100.0 * clock.seconds / wall;
        state.counters["tick_ms"] = clock.ticks ? 1000.0 * clock.seconds / double(clock.ticks) : 0.0;
        state.counters["process_cpu_pct"] = 100.0 * process / wall;
        state.counters["stolen_pct"] = stolen.Percent();
        state.counters["paints_per_s"] = double(paintClock.paints) / wall;
        state.counters["paint_ms"] = paintClock.paints ? 1000.0 * paintClock.seconds / double(paintClock.paints) : 0.0;
        window->BitBtn1->click();
    }
}
BENCHMARK(BM_LiveCamera)
    ->ArgNames({"camera", "detect"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, kCameraCount - 1, 1), {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    gst_init(nullptr, nullptr);
    vistrel::testing::RegisterFakeCameras(/*exclusive=*/true);
    std::vector<vistrel::testing::FakeCamera> cameras;
    for (const BenchCamera& camera : kBenchCameras) {
        vistrel::testing::FakeCamera fake;
        fake.Name = std::string("Bench Camera ") + camera.name;
        fake.Caps = camera.caps;
        fake.Colour = 0x909090;
        cameras.push_back(fake);
    }
    vistrel::testing::SetFakeCameras(cameras);
    TVistrelApplication app(argc, argv);
    vistrel::testing::RecordingDialogs dialogs;  // an error of a tick is counted, never shown
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!dialogs.errors.isEmpty()) {
        fprintf(stderr, "errors during the run: %s\n", qPrintable(dialogs.errors.join(QStringLiteral("; "))));
        return 1;
    }
    return 0;
}
