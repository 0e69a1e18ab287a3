// Cameras plugged in and unplugged: the camera list follows, the running camera that is
// unplugged shows as disconnected and starts again by itself, in its format and with its
// settings, when it comes back.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "CameraControls.h"
#include "CameraTestSupport.h"
#include "FakeCameraWindow.h"
#include "FakeCameras.h"
#include "FakeV4l2.h"

namespace vistrel {
namespace {

using namespace vistrel::testing;

// Generous: only that it happens is checked, never how soon.
constexpr int kPatienceMs = 20000;

class CameraHotplugTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FakeV4l2Loaded()) << "the fake V4L2 nodes are not preloaded";
        ResetFakeNodes();
        SetFakeCameras(DefaultFakeCameras());
        controls.ListCameras();
        ASSERT_TRUE(controls.Hotplug().Watch().Watching());
    }
    void TearDown() override {
        controls.ReleaseCaptureGraph();
        SetFakeCameras(DefaultFakeCameras());
        ResetFakeNodes();
    }

    void Start(int camera, int format) {
        window.cameras.setCurrentIndex(camera);
        controls.ComboBox1Click();
        window.formats.setCurrentIndex(format);
        controls.BitBtn1Click();
    }
    // The default cameras without the one at `index`.
    static std::vector<FakeCamera> Without(int index) {
        auto cameras = DefaultFakeCameras();
        cameras.erase(cameras.begin() + index);
        return cameras;
    }
    QByteArray SelectedIdentity() const {
        const int index = window.cameras.currentIndex();
        return index < 0 ? QByteArray() : window.cameras.itemData(index).value<TVideoDeviceEntry>().Identity;
    }
    bool Wait(const std::function<bool()>& done) {
        return GrabUntil(controls, done, kPatienceMs);
    }

    FakeCameraWindow window;
    CameraControls controls{window};
};

TEST_F(CameraHotplugTest, UnpluggedWhileRunningComesBackInItsFormatWithItsSettings) {
    Start(1, 5);  // the second USB Camera, RGB32 320x240 (not its first format)
    ASSERT_TRUE(controls.IsRunning());
    ASSERT_TRUE(WaitForFrames(controls));
    ASSERT_EQ(window.bitmap.size(), QSize(320, 240));
    ASSERT_TRUE(controls.Settings().Change(CameraSetting::ExposureAuto, 0));
    ASSERT_TRUE(controls.Settings().Change(CameraSetting::Exposure, 900));
    const QByteArray identity = controls.RunningCamera().Key();
    EXPECT_EQ(identity, QByteArray("USB Camera bus usb-fake-2"));

    SetFakeCameras(Without(1));
    ASSERT_TRUE(Wait([&] { return !controls.IsRunning(); }));
    EXPECT_TRUE(window.disconnectedShown);
    EXPECT_FALSE(window.stopForm);
    EXPECT_TRUE(window.log.contains(QStringLiteral("FreezeView")));
    EXPECT_TRUE(window.viewShown);  // the last picture stays on screen
    EXPECT_TRUE(window.frameInfo.isEmpty());
    EXPECT_EQ(window.cameras.count(), 3);
    EXPECT_EQ(window.cameras.currentIndex(), -1);  // the selected camera is gone
    EXPECT_TRUE(controls.Hotplug().Awaiting());

    // Plugged in again: the camera lost its settings, as a real one does.
    ResetFakeNodes();
    QElapsedTimer back;
    back.start();
    SetFakeCameras(DefaultFakeCameras());
    ASSERT_TRUE(Wait([&] { return controls.IsRunning(); }));
    RecordProperty("restart_ms", int(back.elapsed()));
    ASSERT_TRUE(WaitForFrames(controls));
    EXPECT_EQ(window.bitmap.size(), QSize(320, 240));
    EXPECT_EQ(window.formats.currentIndex(), 5);
    EXPECT_EQ(SelectedIdentity(), identity);
    EXPECT_TRUE(window.stopForm);
    EXPECT_TRUE(window.timerOn);
    EXPECT_FALSE(window.disconnectedShown);
    EXPECT_EQ(PeekFakeControl(kFakeNode1, V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL));
    EXPECT_EQ(PeekFakeControl(kFakeNode1, V4L2_CID_EXPOSURE_ABSOLUTE), 900);
    EXPECT_TRUE(controls.CameraSettingsHeld());
    EXPECT_FALSE(controls.Hotplug().Awaiting());
}

TEST_F(CameraHotplugTest, AStartThatDoesNotTakeIsTriedAgainAFewTimesThenLeftFailed) {
    Start(1, 0);
    ASSERT_TRUE(WaitForFrames(controls));
    SetFakeCameras(Without(1));
    ASSERT_TRUE(Wait([&] { return !controls.IsRunning(); }));
    auto cameras = DefaultFakeCameras();
    cameras[1].FailAfterFrames = 0;  // comes back, but cannot deliver
    SetFakeCameras(cameras);
    const int starts = CameraHotplug::kRestartAttempts + 1;
    ASSERT_TRUE(Wait([&] { return controls.Hotplug().RestartAttempts() == starts && controls.CameraFailed(); }));
    // A while longer: no further attempt; the camera stays as any failed camera does.
    GrabUntil(controls, [] { return false; }, 3 * CameraHotplug::kRestartCheckMs);
    EXPECT_EQ(controls.Hotplug().RestartAttempts(), starts);
    EXPECT_TRUE(controls.IsRunning());
    EXPECT_TRUE(window.stopForm);
}

TEST_F(CameraHotplugTest, TheListFollowsAndKeepsTheSelectedCamera) {
    window.cameras.setCurrentIndex(2);  // the third USB Camera
    const QByteArray selected = SelectedIdentity();
    SetFakeCameras(Without(0));
    ASSERT_TRUE(Wait([&] { return window.cameras.count() == 3; }));
    EXPECT_EQ(window.cameras.currentIndex(), 1);
    EXPECT_EQ(SelectedIdentity(), selected);

    SetFakeCameras(DefaultFakeCameras());
    ASSERT_TRUE(Wait([&] { return window.cameras.count() == 4; }));
    EXPECT_EQ(SelectedIdentity(), selected);

    SetFakeCameras({});
    ASSERT_TRUE(Wait([&] { return window.cameras.count() == 0; }));
    EXPECT_EQ(window.cameras.currentIndex(), -1);
}

TEST_F(CameraHotplugTest, AnotherCameraUnpluggedLeavesTheRunningOneRunning) {
    Start(0, 0);
    ASSERT_TRUE(WaitForFrames(controls));
    SetFakeCameras(Without(2));
    ASSERT_TRUE(Wait([&] { return window.cameras.count() == 3; }));
    EXPECT_TRUE(controls.IsRunning());
    EXPECT_FALSE(window.disconnectedShown);
    EXPECT_TRUE(WaitForFrames(controls, 3));
}

TEST_F(CameraHotplugTest, ACameraChosenMeanwhileEndsTheWait) {
    Start(0, 0);
    ASSERT_TRUE(WaitForFrames(controls));
    SetFakeCameras(Without(0));
    ASSERT_TRUE(Wait([&] { return !controls.IsRunning(); }));
    window.cameras.setCurrentIndex(2);  // the operator picks the Lens Station
    controls.ComboBox1Click();
    EXPECT_FALSE(controls.Hotplug().Awaiting());
    SetFakeCameras(DefaultFakeCameras());
    ASSERT_TRUE(Wait([&] { return window.cameras.count() == 4; }));
    // A few more rounds of the event loop: nothing starts.
    QTest::qWait(500);
    EXPECT_FALSE(controls.IsRunning());
    EXPECT_EQ(window.cameras.currentText(), QStringLiteral("Lens Station"));
}

TEST_F(CameraHotplugTest, TheRunningCameraShowsItsFrameSizeAndRate) {
    Start(3, 1);  // the Lens Station, YUY2 640x480
    ASSERT_TRUE(WaitForFrames(controls, 10));
    EXPECT_TRUE(window.frameInfo.startsWith(QStringLiteral("640\u00D7480  "))) << window.frameInfo.toStdString();
    EXPECT_TRUE(window.frameInfo.endsWith(QStringLiteral(" fps")));
    const double rate = window.frameInfo.section(QLatin1Char(' '), 2, 2).toDouble();
    EXPECT_GT(rate, 0.0);  // measured, whatever the machine's load
    controls.StopSequence();
    EXPECT_TRUE(window.frameInfo.isEmpty());
}

}  // namespace
}  // namespace vistrel
