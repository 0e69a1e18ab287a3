// Exercises the capture code for leaks: many start/stop cycles, restarts in other
// formats, failing cameras, then a long run of frames grabbed every 34 ms with
// detection. Meant to run under AddressSanitizer/LeakSanitizer or valgrind (see
// leak-check.sh); prints the resident memory after each phase.
//   capture_leak_check [cycles=200] [seconds=120]
#include <gst/gst.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "BlemishDetector.h"
#include "CameraControls.h"
#include "FakeCameras.h"
#include "PictureLoader.h"

namespace {

using namespace vistrel;

// A CameraWindow made of plain widgets that are never shown, so CameraControls runs without the
// main form. The view and button calls do nothing, and sourceMode 0 marks the camera as the
// source.
class LeakWindow : public CameraWindow {
public:
    QComboBox& CameraList() override { return cameras; }
    QComboBox& FormatList() override { return formats; }
    QWidget& VideoPanel() override { return panel; }
    QImage& FrameBitmap() override { return bitmap; }
    void SelectCameraSource() override { sourceMode = 0; }
    bool CameraIsSource() override { return sourceMode == 0; }
    void ShowInspectionView() override {}
    void HideInspectionView() override {}
    void ShowStartButton() override {}
    void ShowStopButton() override {}

    QComboBox cameras, formats;
    QWidget panel;
    QImage bitmap;
    int sourceMode = 0;
};

// The second field of /proc/self/statm is the resident size in pages; with 4096-byte pages, 1000
// pages give 4000 KiB. An unreadable file leaves resident at 0.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Grabs until `frames` new frames came (a failing camera may never bring them; the
// wait ends after a second then).
void Grab(CameraControls& controls, int frames) {
    // The target counts from the current total, so frames from earlier cycles do not satisfy it.
    const quint64 target = controls.FramesTaken() + quint64(frames);
    QElapsedTimer clock;
    clock.start();
    while (controls.FramesTaken() < target && clock.elapsed() < 1000) {
        QCoreApplication::processEvents();
        // Each pass lets queued events run, then asks for a frame; the 5 ms sleep keeps the loop
        // from spinning.
        controls.Button2Click();
        QThread::msleep(5);
    }
}

void Run(int cycles, int seconds) {
    auto cameras = testing::DefaultFakeCameras();
    cameras[2].FailAfterFrames = 2;  // the third camera fails soon after each start
    testing::SetFakeCameras(cameras);

    LeakWindow window;
    CameraControls controls(window);
    controls.ListCameras();
    std::printf("start: %ld KiB resident\n", ResidentKiB());

    for (int i = 0; i < cycles; ++i) {
        // i % 4 walks the first four entries in turn, so the failing third camera starts at i = 2,
        // 6, 10 and so on.
        window.cameras.setCurrentIndex(i % 4);
        controls.ComboBox1Click();
        // Even cycles take the first format and odd ones the last, so both ends of the list get
        // started.
        window.formats.setCurrentIndex(i % 2 == 0 ? 0 : window.formats.count() - 1);
        controls.BitBtn1Click();              // start
        Grab(controls, 2);
        // Cycles 0, 5, 10 and so on switch to the first format while the camera runs, then wait
        // for one frame in it.
        if (i % 5 == 0) {                     // restart in another format
            window.formats.setCurrentIndex(0);
            controls.ComboBox2Click();
            Grab(controls, 1);
        }
        controls.BitBtn1Click();              // stop
        // Prints after the tenth cycle and after every hundredth (100, 200, ...).
        if (i == 9 || (i + 1) % 100 == 0) {
            std::printf("after %d cycles: %ld KiB resident\n", i + 1, ResidentKiB());
            std::fflush(stdout);
        }
    }
    std::printf("after %d cycles: %ld KiB resident, %llu frames\n", cycles, ResidentKiB(),
                static_cast<unsigned long long>(controls.FramesTaken()));

    // Second phase: the first camera in its first format, kept running for `seconds`.
    window.cameras.setCurrentIndex(0);
    controls.ComboBox1Click();
    window.formats.setCurrentIndex(0);
    controls.BitBtn1Click();
    QTimer pump;
    pump.setInterval(34);
    // Every 34 ms a frame is grabbed and detection runs on whatever the bitmap holds. The result
    // is thrown away; only the memory the calls take matters here.
    QObject::connect(&pump, &QTimer::timeout, [&] {
        controls.Button2Click();
        DetectBlemishes(ViewOfImage(window.bitmap), 251, 2);
    });
    QTimer report;
    report.setInterval(30000);
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("  running: %ld KiB resident, %llu frames\n", ResidentKiB(),
                    static_cast<unsigned long long>(controls.FramesTaken()));
        std::fflush(stdout);
    });
    QEventLoop loop;
    // The timers only fire inside loop.exec, which returns when this single shot quits it.
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    pump.start();
    report.start();
    loop.exec();
    // The same button stops the camera before the last reading.
    controls.BitBtn1Click();
    std::printf("after %d s of frames: %ld KiB resident, %llu frames\n", seconds, ResidentKiB(),
                static_cast<unsigned long long>(controls.FramesTaken()));
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, which means no cycles or no seconds.
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 200;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 120;
    // Qt's offscreen platform unless one was chosen, so the check runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    gst_init(nullptr, nullptr);
    testing::RegisterFakeCameras(/*exclusive=*/true);
    {
        // The application lives in its own block, so it is destroyed before gst_deinit shuts
        // GStreamer down.
        QApplication app(argc, argv);
        Run(cycles, seconds);
    }
    gst_deinit();
    return 0;
}
