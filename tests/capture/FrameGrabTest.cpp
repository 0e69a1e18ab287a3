// The frame grab: the frame bitmap's size, orientation, colours and alpha, the picture
// kept between grabs, and the detector's marks on a camera frame.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "BlemishDetector.h"
#include "CameraControls.h"
#include "CameraTestSupport.h"
#include "DetectorParameters.h"
#include "FakeCameraWindow.h"
#include "FakeCameras.h"
#include "PictureLoader.h"

namespace vistrel {
namespace {

using namespace vistrel::testing;

constexpr QRgb kMark = qRgba(255, 0, 0, 0x88);

class FrameGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFakeCameras(DefaultFakeCameras());
        controls.ListCameras();
    }
    void TearDown() override { SetFakeCameras(DefaultFakeCameras()); }

    void Start(int camera, int format) {
        window.cameras.setCurrentIndex(camera);
        controls.ComboBox1Click();
        window.formats.setCurrentIndex(format);
        controls.BitBtn1Click();
        ASSERT_TRUE(controls.IsRunning());
    }
    bool AllAlpha255() const {
        for (int y = 0; y < window.bitmap.height(); ++y)
            for (int x = 0; x < window.bitmap.width(); ++x)
                if (qAlpha(window.bitmap.pixel(x, y)) != 255) return false;
        return true;
    }

    FakeCameraWindow window;
    CameraControls controls{window};
};

TEST_F(FrameGrabTest, WithoutCameraTheGrabShowsTheViewAndCopiesNothing) {
    window.bitmap = QImage(3, 2, QImage::Format_ARGB32);
    window.bitmap.fill(0xFF00FF00);
    const QImage before = window.bitmap.copy();
    controls.Button2Click();
    EXPECT_TRUE(window.viewShown);
    EXPECT_TRUE(window.timerOn);
    EXPECT_EQ(window.bitmap, before);
}

TEST_F(FrameGrabTest, Rgb32FrameArrivesExactlyUprightWithAlpha255) {
    Start(2, 5);  // 320x240 BGRx: no conversion, so every byte is known
    ASSERT_TRUE(WaitForFrames(controls));
    ASSERT_EQ(window.bitmap.format(), QImage::Format_ARGB32);
    ASSERT_EQ(window.bitmap.size(), QSize(320, 240));
    QImage expected(320, 240, QImage::Format_ARGB32);
    PaintFakePicture(expected.bits(), 320, 240, expected.bytesPerLine(), ColourOfDevice(2));
    EXPECT_EQ(window.bitmap, expected);
    EXPECT_EQ(window.bitmap.pixel(0, 0), 0xFFFFFFFFu);  // the white band is on top
    EXPECT_EQ(RgbAt(window.bitmap, 0, 239), ColourOfDevice(2));
}

TEST_F(FrameGrabTest, ConvertedFramesKeepSizeOrientationColoursAndAlpha) {
    const struct {
        int format;
        QSize size;
        int tolerance;
    } cases[] = {
        {0, {640, 480}, 10},    // YUY2
        {1, {1920, 1080}, 14},  // MJPG
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Start(0, c.format);
        ASSERT_TRUE(GrabUntil(controls, [&] { return window.bitmap.size() == c.size; }));
        const auto layout = FakePictureLayoutFor(c.size.width(), c.size.height());
        const std::uint32_t background = ColourOfDevice(0);
        for (int x : {0, c.size.width() / 2, c.size.width() - 1}) {
            EXPECT_TRUE(Near(RgbAt(window.bitmap, x, 0), 0xFFFFFF, c.tolerance)) << x;
            EXPECT_TRUE(Near(RgbAt(window.bitmap, x, c.size.height() - 1), background, c.tolerance)) << x;
        }
        EXPECT_TRUE(Near(RgbAt(window.bitmap, layout.SpotX, layout.SpotY), 0x101010, c.tolerance));
        EXPECT_TRUE(Near(RgbAt(window.bitmap, c.size.width() - 5, c.size.height() / 2), background, c.tolerance));
        EXPECT_TRUE(AllAlpha255());
        controls.BitBtn1Click();
    }
}

TEST_F(FrameGrabTest, BitmapOfAnotherSizeIsReplacedByTheCameraFrame) {
    window.bitmap = QImage(2000, 10, QImage::Format_RGB32);
    Start(1, 0);
    ASSERT_TRUE(WaitForFrames(controls));
    EXPECT_EQ(window.bitmap.size(), QSize(640, 480));
    EXPECT_EQ(window.bitmap.format(), QImage::Format_ARGB32);
}

TEST_F(FrameGrabTest, DetectionMarksTheSpotAndTheNextGrabStartsClean) {
    // A camera that stops after a few frames: from then on every grab has only the
    // kept frame to copy, which must come back without the marks of the last run.
    auto cameras = DefaultFakeCameras();
    cameras[3].FailAfterFrames = 3;
    SetFakeCameras(cameras);
    controls.ListCameras();
    Start(3, 1);  // Lens Station, YUY2 640x480
    ASSERT_TRUE(GrabUntil(controls, [&] { return controls.CameraFailed(); }));
    controls.Button2Click();
    ASSERT_EQ(window.bitmap.size(), QSize(640, 480));
    const QImage clean = window.bitmap.copy();
    const auto layout = FakePictureLayoutFor(640, 480);

    const long marked = DetectBlemishes(ViewOfImage(window.bitmap), 251, 2);
    EXPECT_GT(marked, 0);
    EXPECT_EQ(window.bitmap.pixel(layout.SpotX, layout.SpotY), kMark);
    EXPECT_NE(window.bitmap.pixel(600, 400), kMark);  // the plain background is not marked

    controls.Button2Click();
    EXPECT_EQ(window.bitmap, clean);
    EXPECT_EQ(DetectBlemishes(ViewOfImage(window.bitmap), 251, 2), marked);  // marks do not pile up
}

TEST_F(FrameGrabTest, FrameThatArrivedBeforeTheFailureIsKeptEvenIfNeverGrabbed) {
    // No grab runs until the failure has been noticed by the bus poll: the frames the
    // camera delivered before it failed are still the ones shown.
    auto cameras = DefaultFakeCameras();
    cameras[3].FailAfterFrames = 3;
    SetFakeCameras(cameras);
    controls.ListCameras();
    Start(3, 1);  // Lens Station, YUY2 640x480
    QElapsedTimer clock;
    clock.start();
    while (!controls.CameraFailed() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(controls.CameraFailed());
    EXPECT_EQ(controls.FramesTaken(), 0u);
    EXPECT_TRUE(controls.Button2Click());
    EXPECT_EQ(controls.FramesTaken(), 1u);
    EXPECT_EQ(window.bitmap.size(), QSize(640, 480));
    const QImage kept = window.bitmap.copy();
    // Every later grab copies the same frame again.
    EXPECT_TRUE(controls.Button2Click());
    EXPECT_EQ(controls.FramesTaken(), 1u);
    EXPECT_EQ(window.bitmap, kept);
}

TEST_F(FrameGrabTest, StopDropsTheKeptFrame) {
    Start(0, 5);
    ASSERT_TRUE(WaitForFrames(controls));
    controls.BitBtn1Click();
    window.bitmap = QImage(4, 4, QImage::Format_ARGB32);
    window.bitmap.fill(0xFF0000FF);
    const QImage picture = window.bitmap.copy();
    controls.Button2Click();
    EXPECT_EQ(window.bitmap, picture);
}

}  // namespace
}  // namespace vistrel
