// The live camera at full size: a fake 1920x1080 MJPG camera at 30 frames a second,
// and a 34 ms timer on the GUI thread that runs the frame grab and then the detector,
// as the frame pump does. Reported per run: timer ticks a second, new camera frames
// shown a second, the GUI thread's share of one core (its own CPU time over the wall
// time), the share of the wall time the GUI thread spent inside ticks (the detector's
// helper threads included, the GUI thread is held that long), the mean tick, and the
// whole process's CPU (camera threads included). The argument says whether detection
// runs (1) or not (0).
#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <ctime>

#include "BlemishDetector.h"
#include "CameraControls.h"
#include "FakeCameras.h"
#include "PictureLoader.h"

namespace {

using namespace vistrel;

constexpr int kSecondsMeasured = 20;

class BenchWindow : public CameraWindow {
public:
    QComboBox& CameraList() override { return cameras; }
    QComboBox& FormatList() override { return formats; }
    QWidget& VideoPanel() override { return panel; }
    QImage& FrameBitmap() override { return bitmap; }
    int& SourceMode() override { return sourceMode; }
    void ShowInspectionView() override {}
    void HideInspectionView() override {}
    void ShowStartButton() override {}
    void ShowStopButton() override {}

    QComboBox cameras, formats;
    QWidget panel;
    QImage bitmap;
    int sourceMode = 0;
};

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

void BM_LiveCamera1080pMjpg(benchmark::State& state) {
    const bool detect = state.range(0) != 0;
    for (auto _ : state) {
        BenchWindow window;
        CameraControls controls(window);
        controls.ListCameras();
        window.cameras.setCurrentIndex(0);
        controls.ComboBox1Click();
        controls.BitBtn1Click();
        if (!controls.IsRunning()) {
            state.SkipWithError("the camera did not start");
            return;
        }
        // Warm up until frames flow.
        for (int i = 0; i < 400 && controls.FramesTaken() < 3; ++i) {
            QCoreApplication::processEvents();
            controls.Button2Click();
            QThread::msleep(10);
        }

        long ticks = 0;
        double handlerSeconds = 0.0;  // wall time the GUI thread spent inside the ticks
        QTimer timer;  // the frame pump's timer: 34 ms, coarse like any widget timer
        timer.setInterval(34);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const auto start = std::chrono::steady_clock::now();
            controls.Button2Click();
            if (detect) DetectBlemishes(ViewOfImage(window.bitmap), 251, 2);
            ++ticks;
            handlerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        QEventLoop loop;
        QTimer::singleShot(kSecondsMeasured * 1000, &loop, &QEventLoop::quit);
        const quint64 framesBefore = controls.FramesTaken();
        const double cpuBefore = ThreadCpuSeconds();
        const double processBefore = ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        timer.start();
        loop.exec();
        timer.stop();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        const double process = ProcessCpuSeconds() - processBefore;
        state.SetIterationTime(wall);
        state.counters["ticks_per_s"] = double(ticks) / wall;
        state.counters["frames_shown_per_s"] = double(controls.FramesTaken() - framesBefore) / wall;
        state.counters["gui_thread_busy_pct"] = 100.0 * cpu / wall;
        state.counters["gui_thread_in_ticks_pct"] = 100.0 * handlerSeconds / wall;
        state.counters["tick_ms"] = ticks ? 1000.0 * handlerSeconds / double(ticks) : 0.0;
        state.counters["process_cpu_pct"] = 100.0 * process / wall;
        controls.BitBtn1Click();
    }
}
BENCHMARK(BM_LiveCamera1080pMjpg)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    gst_init(nullptr, nullptr);
    vistrel::testing::RegisterFakeCameras(/*exclusive=*/true);
    vistrel::testing::SetFakeCameras(
        {{"Bench Camera", "image/jpeg, width=(int)1920, height=(int)1080, framerate=(fraction)30/1", 0x909090, -1}});
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
