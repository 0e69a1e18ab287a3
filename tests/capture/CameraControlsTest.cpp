// Start/Stop, the two lists and the restore on activation, through a stand-in window
// over the fake cameras.
#include <gtest/gtest.h>

#include "CameraControls.h"
#include "CameraTestSupport.h"
#include "FakeCameraWindow.h"
#include "FakeCameras.h"

namespace vistrel {
namespace {

using namespace vistrel::testing;

// Each test gets a new window and a new CameraControls over it, with the camera list filled from
// the default fake cameras.
class CameraControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fakes are set before ListCameras, so the camera list is filled from them.
        SetFakeCameras(DefaultFakeCameras());
        controls.ListCameras();
    }
    // Some tests install failing cameras or none at all, so the defaults are put back to keep the
    // next test unaffected.
    void TearDown() override { SetFakeCameras(DefaultFakeCameras()); }

    // The tests call the list handlers themselves after changing the index, just as a user's click
    // would.
    void PickCamera(int index) {
        window.cameras.setCurrentIndex(index);
        controls.ComboBox1Click();
    }
    void PickFormat(int index) {
        window.formats.setCurrentIndex(index);
        controls.ComboBox2Click();
    }
    // Camera `camera` started in its first format through the Start button.
    void StartCamera(int camera) {
        PickCamera(camera);
        // BitBtn1Click toggles: it starts when stopped and stops when running, as the tests below
        // rely on.
        controls.BitBtn1Click();
    }
    // Running is shown in four places at once: the controls, the stop form, the visible view and
    // the timer. Stopped is the reverse of all four.
    void ExpectRunningState() {
        EXPECT_TRUE(controls.IsRunning());
        EXPECT_TRUE(window.stopForm);
        EXPECT_TRUE(window.viewShown);
        EXPECT_TRUE(window.timerOn);
    }
    void ExpectStoppedState() {
        EXPECT_FALSE(controls.IsRunning());
        EXPECT_FALSE(window.stopForm);
        EXPECT_FALSE(window.viewShown);
        EXPECT_FALSE(window.timerOn);
    }
    QSize FrameSize() const { return window.bitmap.size(); }

    // window is declared before controls. Members are built in declaration order, so the window
    // exists when controls takes its reference.
    FakeCameraWindow window;
    CameraControls controls{window};
};

TEST_F(CameraControlsTest, EachOfTheSameNameCamerasStartsItsOwnDevice) {
    for (int camera = 0; camera < 3; ++camera) {
        SCOPED_TRACE(camera);
        // The bitmap is cleared, so the size check below can only pass on a frame from this start.
        window.bitmap = QImage();
        StartCamera(camera);
        ExpectRunningState();
        ASSERT_TRUE(WaitForFrames(controls));
        ASSERT_EQ(FrameSize(), QSize(640, 480));
        const auto layout = FakePictureLayoutFor(640, 480);
        // Each device paints its own colour in the lower right, checked within a tolerance of 12
        // per channel.
        EXPECT_TRUE(Near(RgbAt(window.bitmap, 600, 400), ColourOfDevice(camera), 12))
            << std::hex << RgbAt(window.bitmap, 600, 400) << " vs " << ColourOfDevice(camera);
        EXPECT_TRUE(Near(RgbAt(window.bitmap, layout.SpotX, layout.SpotY), 0x101010, 12));
        controls.BitBtn1Click();
        ExpectStoppedState();
    }
    // The three are different devices.
    EXPECT_NE(ColourOfDevice(0), ColourOfDevice(1));
    EXPECT_NE(ColourOfDevice(1), ColourOfDevice(2));
}

TEST_F(CameraControlsTest, StartAndStopChangeTheWindowInOrder) {
    // sourceMode starts at 2, so the reset to 0 by Start is visible.
    window.sourceMode = 2;
    PickCamera(0);
    // The log is cleared after the camera pick, so only the calls made by Start are compared.
    window.log.clear();
    controls.BitBtn1Click();
    EXPECT_EQ(window.log, (QStringList{"SourceMode", "StopForm", "ShowView"}));
    EXPECT_EQ(window.sourceMode, 0);
    window.log.clear();
    controls.BitBtn1Click();
    EXPECT_EQ(window.log, (QStringList{"HideView", "StartForm"}));
    ExpectStoppedState();
}

// Start needs both a camera and a format selected.
TEST_F(CameraControlsTest, StartWithoutSelectionDoesNothing) {
    controls.BitBtn1Click();  // nothing selected at all
    window.cameras.setCurrentIndex(0);
    // Setting the camera index without the handler leaves the format list empty.
    controls.BitBtn1Click();  // a camera but no format list yet
    ExpectStoppedState();
    EXPECT_TRUE(window.log.isEmpty());

    // A camera and formats listed, but the format list lost its selection.
    PickCamera(0);
    window.formats.setCurrentIndex(-1);
    controls.BitBtn1Click();
    ExpectStoppedState();
}

// Stop checks the selections too. With no format selected, the click leaves the camera running.
TEST_F(CameraControlsTest, StopNeedsBothSelectionsToo) {
    StartCamera(0);
    window.formats.setCurrentIndex(-1);
    controls.BitBtn1Click();
    ExpectRunningState();
    window.formats.setCurrentIndex(0);
    controls.BitBtn1Click();
    ExpectStoppedState();
}

TEST_F(CameraControlsTest, CameraListSelectsTheFirstFormatAndFocusesTheFormatList) {
    // The host is shown so that focus can actually move to the format list.
    window.host.show();
    // The fourth camera offers two formats, and picking it selects the first.
    PickCamera(3);
    EXPECT_EQ(window.formats.count(), 2);
    EXPECT_EQ(window.formats.currentIndex(), 0);
    EXPECT_FALSE(controls.IsRunning());  // choosing a camera does not start it
    EXPECT_EQ(window.host.focusWidget(), &window.formats);
}

TEST_F(CameraControlsTest, EachFormatStartsWithTheFrameSizeItApplies) {
    // The device's own format, when a format is not applied, is its first one: YUY2 640x480.
    const struct {
        int format;
        QSize frame;
    } cases[] = {
        {0, {640, 480}},    // YUY2
        {1, {1920, 1080}},  // MJPG, decoded
        {2, {640, 480}},    // NV12: not in the table, never applied
        {3, {640, 480}},    // H264: likewise
        {4, {640, 480}},    // the range: its largest size is not its smallest
        {5, {320, 240}},    // RGB32
    };
    // All the frame sizes in the table above are for the second camera's format list.
    PickCamera(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // A 1x1 placeholder lets GrabUntil wait for the first real frame of this start, whatever
        // size it has.
        window.bitmap = QImage(1, 1, QImage::Format_ARGB32);
        PickFormat(c.format);  // from the stopped state this starts the camera
        ExpectRunningState();
        ASSERT_TRUE(GrabUntil(controls, [&] { return FrameSize() != QSize(1, 1); }));
        EXPECT_EQ(FrameSize(), c.frame);
        controls.BitBtn1Click();
        ExpectStoppedState();
    }
}

TEST_F(CameraControlsTest, AnotherFormatWhileRunningRestartsInThatFormat) {
    StartCamera(0);
    ASSERT_TRUE(GrabUntil(controls, [&] { return FrameSize() == QSize(640, 480); }));
    window.log.clear();
    // Picking a format while running restarts the camera. The log then shows only the Start
    // sequence, with no HideView or StartForm in between.
    PickFormat(1);
    ExpectRunningState();
    EXPECT_EQ(window.log, (QStringList{"SourceMode", "StopForm", "ShowView"}));
    ASSERT_TRUE(GrabUntil(controls, [&] { return FrameSize() == QSize(1920, 1080); }));
    PickFormat(5);
    ASSERT_TRUE(GrabUntil(controls, [&] { return FrameSize() == QSize(320, 240); }));
    // The 320x240 frame still comes from the first device, so a format change keeps the device.
    EXPECT_EQ(RgbAt(window.bitmap, 300, 200), ColourOfDevice(0));
}

TEST_F(CameraControlsTest, RestartFitsTheHiddenVideoPanel) {
    StartCamera(0);
    PickFormat(0);
    // The panel takes the width of the group box and its height minus 23. Here that gives 840 by
    // 570.
    EXPECT_EQ(window.panel.size(), QSize(840, 593 - 23));
    EXPECT_TRUE(window.panel.isHidden());
}

// A group box of height 23 would leave a panel of height 0, so the panel is left untouched. At 24
// the panel gets 300 by 1.
TEST_F(CameraControlsTest, FitVideoPanelNeedsAGroupBoxOfAtLeast24Pixels) {
    window.groupBox3.resize(300, 23);
    window.panel.resize(5, 5);
    controls.FitVideoPanel();
    EXPECT_EQ(window.panel.size(), QSize(5, 5));
    window.groupBox3.resize(300, 24);
    controls.FitVideoPanel();
    EXPECT_EQ(window.panel.size(), QSize(300, 1));
}

// Picking another camera while running refills the formats but keeps the old device's pipeline,
// which shows in the first device's colour.
TEST_F(CameraControlsTest, AnotherCameraWhileRunningRefillsFormatsAndKeepsThePipeline) {
    StartCamera(0);
    ASSERT_TRUE(WaitForFrames(controls));
    PickCamera(3);
    EXPECT_EQ(window.formats.count(), 2);
    EXPECT_EQ(window.formats.currentIndex(), 0);
    ExpectRunningState();
    ASSERT_TRUE(WaitForFrames(controls));
    EXPECT_TRUE(Near(RgbAt(window.bitmap, 600, 400), ColourOfDevice(0), 12));  // still camera 1
    // The next Stop stops it; the next Start starts the newly chosen camera.
    controls.BitBtn1Click();
    ExpectStoppedState();
    // This Start uses the newly picked fourth camera in its first format, which gives 1280x720
    // frames.
    controls.BitBtn1Click();
    ASSERT_TRUE(GrabUntil(controls, [&] { return FrameSize() == QSize(1280, 720); }));
    EXPECT_TRUE(Near(RgbAt(window.bitmap, 1000, 600), ColourOfDevice(3), 16));
}

TEST_F(CameraControlsTest, FormatOfZeroSizeFailsEveryStartQuietly) {
    PickCamera(0);
    // A format entry of width 0 cannot be started, and the failure changes nothing in the window,
    // so the log stays empty.
    window.formats.addItem("broken", QVariant::fromValue(TVideoFormatEntry{0, 480, "YUY2"}));
    window.formats.setCurrentIndex(window.formats.count() - 1);
    window.log.clear();
    controls.BitBtn1Click();
    ExpectStoppedState();
    EXPECT_TRUE(window.log.isEmpty());
}

// When a restart fails, IsRunning turns false while the window keeps its running form, and the
// next Start tries again.
TEST_F(CameraControlsTest, FailedRestartKeepsTheRunningFormAndStartRetries) {
    StartCamera(0);
    ASSERT_TRUE(WaitForFrames(controls));
    const QImage lastPicture = window.bitmap.copy();
    window.formats.addItem("broken", QVariant::fromValue(TVideoFormatEntry{640, 0, "YUY2"}));
    PickFormat(window.formats.count() - 1);
    EXPECT_FALSE(controls.IsRunning());
    EXPECT_TRUE(window.stopForm);
    EXPECT_TRUE(window.viewShown);
    EXPECT_TRUE(window.timerOn);
    // The grab still shows the view and keeps the last picture.
    window.viewShown = window.timerOn = false;
    controls.Button2Click();
    EXPECT_TRUE(window.viewShown && window.timerOn);
    EXPECT_EQ(window.bitmap, lastPicture);
    // Start tries again, with the format now selected.
    window.formats.setCurrentIndex(0);
    controls.BitBtn1Click();
    ExpectRunningState();
    EXPECT_TRUE(WaitForFrames(controls));
}

TEST_F(CameraControlsTest, DeviceGoneBeforeStartFailsQuietly) {
    PickCamera(1);
    // The device list is emptied after the camera was picked, so Start finds no device and fails
    // without a running state.
    SetFakeCameras({});
    controls.BitBtn1Click();
    ExpectStoppedState();
}

TEST_F(CameraControlsTest, CameraFailingWhileRunningKeepsWindowAndPicture) {
    auto cameras = DefaultFakeCameras();
    // The second camera fails after eight frames.
    cameras[1].FailAfterFrames = 8;
    SetFakeCameras(cameras);
    controls.ListCameras();
    StartCamera(1);
    ASSERT_TRUE(GrabUntil(controls, [&] { return controls.CameraFailed(); }));
    EXPECT_FALSE(controls.CameraFailureText().isEmpty());
    ExpectRunningState();
    ASSERT_EQ(FrameSize(), QSize(640, 480));
    const QImage lastPicture = window.bitmap.copy();
    for (int i = 0; i < 5; ++i) {
        // Events are processed between grabs, so anything queued by the failed camera is handled
        // before each grab.
        QCoreApplication::processEvents();
        controls.Button2Click();
    }
    EXPECT_EQ(window.bitmap, lastPicture);
    ExpectRunningState();

    controls.BitBtn1Click();  // Stop releases everything
    ExpectStoppedState();
    // A new Start clears the failure flag, and the same camera then fails again after eight
    // frames.
    controls.BitBtn1Click();  // and a new Start tries again
    ExpectRunningState();
    EXPECT_FALSE(controls.CameraFailed());
    EXPECT_TRUE(GrabUntil(controls, [&] { return controls.CameraFailed(); }));
}

TEST_F(CameraControlsTest, CameraFailingAtOnceLeavesTheBitmapAsItWas) {
    auto cameras = DefaultFakeCameras();
    cameras[0].FailAfterFrames = 0;
    SetFakeCameras(cameras);
    controls.ListCameras();
    // A 7x5 bitmap filled with one colour shows that a camera failing before its first frame
    // leaves the picture as it was.
    window.bitmap = QImage(7, 5, QImage::Format_ARGB32);
    window.bitmap.fill(0xFF123456);
    const QImage before = window.bitmap.copy();
    StartCamera(0);
    ASSERT_TRUE(GrabUntil(controls, [&] { return controls.CameraFailed(); }));
    controls.Button2Click();
    EXPECT_EQ(window.bitmap, before);
}

TEST_F(CameraControlsTest, StopSequenceForAPictureStopsARunningCameraOnly) {
    // StopSequence only acts on a running camera. When nothing runs, it writes nothing to the log.
    controls.StopSequence();  // not running: nothing
    EXPECT_TRUE(window.log.isEmpty());
    StartCamera(0);
    window.log.clear();
    controls.StopSequence();
    EXPECT_EQ(window.log, (QStringList{"HideView", "StartForm"}));
    ExpectStoppedState();
}

TEST_F(CameraControlsTest, RestoreStartsTheStoredCameraAndFormat) {
    window.host.show();
    // With camera 2 and format 5, the frames are 320x240 in that device's colour.
    controls.RestoreStoredCamera(2, 5);
    ExpectRunningState();
    EXPECT_EQ(window.cameras.currentIndex(), 2);
    EXPECT_EQ(window.formats.currentIndex(), 5);
    ASSERT_TRUE(GrabUntil(controls, [&] { return FrameSize() == QSize(320, 240); }));
    EXPECT_EQ(RgbAt(window.bitmap, 300, 200), ColourOfDevice(2));
}

// Only the first call restores. Later calls change nothing, whether the camera is running or
// stopped, and the camera selection stays at 0.
TEST_F(CameraControlsTest, RestoreRunsOnTheFirstActivationOnly) {
    controls.RestoreStoredCamera(0, 0);
    ExpectRunningState();
    controls.RestoreStoredCamera(0, 0);  // a later activation: the camera keeps running
    ExpectRunningState();
    controls.BitBtn1Click();
    controls.RestoreStoredCamera(1, 0);  // ... and a stopped camera stays stopped
    ExpectStoppedState();
    EXPECT_EQ(window.cameras.currentIndex(), 0);
}

TEST_F(CameraControlsTest, RestoreWithPositionsMissingOrBeyondTheListsStartsNothing) {
    // Camera positions are read as signed low bytes, so a stored 200 arrives as -56 and counts as
    // no camera.
    const struct {
        int camera, format;
        int cameraSelected, formatCount, formatSelected;
    } cases[] = {
        {-1, 0, -1, 0, -1},   // no stored camera: nothing at all
        {-56, 0, -1, 0, -1},  // a stored 200 reads as -56
        {9, 0, -1, 0, -1},    // beyond the cameras: no selection, no formats
        {3, -1, 3, 2, 0},     // no stored format: formats listed, first selected, not started
        {3, 2, 3, 2, -1},     // beyond the formats: no selection, not started
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.camera << "," << c.format);
        // Each case needs its own window and controls, because a restore acts only on the first
        // activation.
        FakeCameraWindow fresh;
        CameraControls freshControls(fresh);
        freshControls.ListCameras();
        freshControls.RestoreStoredCamera(c.camera, c.format);
        EXPECT_FALSE(freshControls.IsRunning());
        EXPECT_EQ(fresh.cameras.currentIndex(), c.cameraSelected);
        EXPECT_EQ(fresh.formats.count(), c.formatCount);
        EXPECT_EQ(fresh.formats.currentIndex(), c.formatSelected);
        EXPECT_FALSE(fresh.viewShown);
    }
}

TEST_F(CameraControlsTest, TypedTextInTheListsIsNoSelection) {
    // An item added without an entry counts as no camera, so no formats are listed and Start does
    // nothing.
    window.cameras.addItem("typed by hand");  // an item without an entry
    window.cameras.setCurrentIndex(window.cameras.count() - 1);
    controls.ComboBox1Click();
    EXPECT_EQ(window.formats.count(), 0);
    controls.BitBtn1Click();
    ExpectStoppedState();
}

// Twenty start and stop pairs must each toggle cleanly and end in the stopped state.
TEST_F(CameraControlsTest, ManyStartsAndStopsLeaveNothingRunning) {
    PickCamera(0);
    for (int i = 0; i < 20; ++i) {
        controls.BitBtn1Click();
        ASSERT_TRUE(controls.IsRunning());
        controls.BitBtn1Click();
        ASSERT_FALSE(controls.IsRunning());
    }
    ExpectStoppedState();
}

}  // namespace
}  // namespace vistrel
