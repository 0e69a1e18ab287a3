// The camera through the real main window: the lists and Start/Stop as the operator uses
// them, the frame pump's ticks grabbing into the view's bitmap, pictures loaded or
// dropped while the camera runs, the restore on activation and the settings write, over
// the fake cameras (three "USB Camera" and one "Lens Station").
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "AppFixture.h"
#include "CameraControls.h"
#include "CameraTestSupport.h"
#include "CaptionTables.h"
#include "DetectorParameters.h"
#include "ErrorReport.h"
#include "FakeCameras.h"
#include "InspectionStation.h"
#include "LanguageSwitch.h"
#include "SettingsFile.h"

namespace vistrel::testing {
namespace {

constexpr QRgb kMark = qRgba(255, 0, 0, 0x88);

class MainWindowCameraTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SetFakeCameras(DefaultFakeCameras());
    }
    void TearDown() override {
        AppTest::TearDown();
        SetFakeCameras(DefaultFakeCameras());
    }

    TVistrel_Form& Form() { return *window; }
    CameraControls& Camera() { return Form().Camera(); }
    const QImage& Frame() { return Form().Form2().Image1Bitmap(); }

    // A choice in a list as the operator makes it: the item becomes current, then the
    // list reports it as activated.
    static void Pick(QComboBox* list, int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    void Start(int camera, int format) {
        Pick(Form().ComboBox1, camera);
        Form().ComboBox2->setCurrentIndex(format);
        Form().BitBtn1->click();
    }
    // Runs the event loop, where Timer1 drives the frame pump, until `done` holds.
    // The bound only keeps a broken camera from hanging the test.
    static bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    bool WaitForFrameOf(QSize size) {
        const quint64 target = Camera().FramesTaken() + 1;
        return RunUntil([&] { return Camera().FramesTaken() >= target && Frame().size() == size; });
    }
    // One tick of Timer1, run by hand.
    void Tick() { RunHandler([this] { Form().Timer1Timer(Form().Timer1); }); }

    void ExpectRunningState() {
        TVistrel_Form& form = Form();
        EXPECT_TRUE(Camera().IsRunning());
        EXPECT_EQ(form.BitBtn1->text(), StopText(LanguageIdx()));
        EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::No);
        EXPECT_FALSE(form.BitBtn1->isDefault());
        EXPECT_TRUE(form.FireMonkeyContainer1->isEnabled());
        EXPECT_FALSE(form.FireMonkeyContainer1->isHidden());
        EXPECT_TRUE(form.Timer1->isActive());
        EXPECT_EQ(SourceMode(), 0);
        EXPECT_TRUE(form.pnlVideo->isHidden());
    }
    void ExpectStoppedState() {
        TVistrel_Form& form = Form();
        EXPECT_FALSE(Camera().IsRunning());
        EXPECT_EQ(form.BitBtn1->text(), StartText(LanguageIdx()));
        EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::OK);
        EXPECT_TRUE(form.BitBtn1->isDefault());
        EXPECT_FALSE(form.FireMonkeyContainer1->isEnabled());
        EXPECT_TRUE(form.FireMonkeyContainer1->isHidden());
        EXPECT_FALSE(form.Timer1->isActive());
    }

    void Drop(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Form(), &enter);
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Form(), &drop);
        ASSERT_TRUE(drop.isAccepted());
        // The drop is handled once the drag is over.
        ASSERT_TRUE(RunUntil([&] { return SourceMode() == 1; }));
    }

    void StoreCameraPositions(const QByteArray& camera, const QByteArray& format) const {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[WebCam]\nWebCam_index=" + camera + "\nWebCam_format_index=" + format + "\n");
    }
    QByteArray StoredSettings() const {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Activate(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    }
};

// ---- creation, the lists and Start/Stop -------------------------------------------------

TEST_F(MainWindowCameraTest, CreationListsTheCamerasWithNothingSelected) {
    Open();
    QComboBox* cameras = Form().ComboBox1;
    ASSERT_EQ(cameras->count(), 4);
    EXPECT_EQ(cameras->itemText(0), "USB Camera");
    EXPECT_EQ(cameras->itemText(1), "USB Camera(2)");
    EXPECT_EQ(cameras->itemText(2), "USB Camera(3)");
    EXPECT_EQ(cameras->itemText(3), "Lens Station");
    EXPECT_EQ(cameras->currentIndex(), -1);
    EXPECT_EQ(Form().ComboBox2->count(), 0);
    EXPECT_EQ(cameras->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(Form().ComboBox2->insertPolicy(), QComboBox::NoInsert);
    ExpectStoppedState();
}

TEST_F(MainWindowCameraTest, EachOfTheSameNameCamerasStartsItsOwnDevice) {
    Open();
    window->Pump().SourceMode = InspectionSource::LoadedFile;
    for (int camera = 0; camera < 3; ++camera) {
        SCOPED_TRACE(camera);
        Start(camera, 0);
        ExpectRunningState();
        ASSERT_TRUE(WaitForFrameOf({640, 480}));
        EXPECT_TRUE(Near(RgbAt(Frame(), 600, 400), ColourOfDevice(camera), 12))
            << std::hex << RgbAt(Frame(), 600, 400) << " vs " << ColourOfDevice(camera);
        Form().BitBtn1->click();
        ExpectStoppedState();
        EXPECT_EQ(SourceMode(), 0);  // a stop leaves the source as it was
    }
    EXPECT_NE(ColourOfDevice(0), ColourOfDevice(1));
    EXPECT_NE(ColourOfDevice(1), ColourOfDevice(2));
}

TEST_F(MainWindowCameraTest, ChoosingACameraListsItsFormatsAndStartsNothing) {
    Open();
    Form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
    Pick(Form().ComboBox1, 3);
    EXPECT_EQ(Form().ComboBox2->count(), 2);
    EXPECT_EQ(Form().ComboBox2->currentIndex(), 0);
    EXPECT_EQ(Form().focusWidget(), Form().ComboBox2);
    ExpectStoppedState();
    // Choosing the format starts the camera.
    Pick(Form().ComboBox2, 1);
    ExpectRunningState();
    EXPECT_TRUE(WaitForFrameOf({640, 480}));
}

TEST_F(MainWindowCameraTest, AnotherFormatWhileRunningRestartsInThatFormat) {
    Open();
    Start(0, 0);
    ASSERT_TRUE(WaitForFrameOf({640, 480}));
    Pick(Form().ComboBox2, 1);  // MJPG 1920x1080
    ExpectRunningState();
    ASSERT_TRUE(WaitForFrameOf({1920, 1080}));
    Pick(Form().ComboBox2, 5);  // RGB32 320x240
    ExpectRunningState();
    ASSERT_TRUE(WaitForFrameOf({320, 240}));
    EXPECT_EQ(RgbAt(Frame(), 300, 200), ColourOfDevice(0));
    // The restart sized the hidden video panel to GroupBox3, less the caption strip.
    EXPECT_EQ(Form().pnlVideo->size(), QSize(Form().GroupBox3->width(), Form().GroupBox3->height() - 23));
}

TEST_F(MainWindowCameraTest, AnotherCameraWhileRunningRefillsTheFormatsAndKeepsThePipeline) {
    Open();
    Start(0, 0);
    ASSERT_TRUE(WaitForFrameOf({640, 480}));
    Pick(Form().ComboBox1, 3);
    EXPECT_EQ(Form().ComboBox2->count(), 2);
    EXPECT_EQ(Form().ComboBox2->currentIndex(), 0);
    ExpectRunningState();
    ASSERT_TRUE(WaitForFrameOf({640, 480}));
    EXPECT_TRUE(Near(RgbAt(Frame(), 600, 400), ColourOfDevice(0), 12));  // still the first camera
    // Stop, then Start: the newly chosen camera in its first format.
    Form().BitBtn1->click();
    ExpectStoppedState();
    Form().BitBtn1->click();
    ExpectRunningState();
    ASSERT_TRUE(WaitForFrameOf({1280, 720}));
    EXPECT_TRUE(Near(RgbAt(Frame(), 1000, 600), ColourOfDevice(3), 16));
}

// Choosing another camera while one runs only lists its formats: a result saved then
// names the camera and format that took the picture, not what the lists show.
TEST_F(MainWindowCameraTest, ASavedResultNamesTheRunningCameraAndFormat) {
    Open();
    StationSettings settings = Form().Station().Settings();
    settings.records.folder = files.filePath("results");
    Form().Station().Apply(settings);
    Start(0, 1);
    const QString format = Form().ComboBox2->currentText();
    ASSERT_TRUE(WaitForFrameOf({1920, 1080}));
    Pick(Form().ComboBox1, 3);
    ASSERT_EQ(Form().ComboBox1->currentText(), "Lens Station");
    ASSERT_NE(Form().ComboBox2->currentText(), format);
    Tick();
    dialogs.textAnswers = {QString("CAM-1")};
    Form().SaveResult1->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    ASSERT_TRUE(Form().Station().LastSaved().has_value());
    QFile record(Form().Station().LastSaved()->recordPath);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const auto json = nlohmann::json::parse(record.readAll().toStdString());
    EXPECT_EQ(json["source"]["camera"], "USB Camera");
    EXPECT_EQ(json["source"]["format"], format.toStdString());
}

TEST_F(MainWindowCameraTest, StartWithoutASelectionDoesNothing) {
    Open();
    Form().BitBtn1->click();  // nothing selected at all
    ExpectStoppedState();
    Form().ComboBox1->setCurrentIndex(0);  // a camera, but its formats not listed
    Form().BitBtn1->click();
    ExpectStoppedState();
    // A name typed into the camera list is no item and no selection of a device.
    Form().ComboBox1->setCurrentIndex(-1);
    QTest::keyClicks(Form().ComboBox1->lineEdit(), "My Camera");
    QTest::keyClick(Form().ComboBox1, Qt::Key_Return);
    EXPECT_EQ(Form().ComboBox1->count(), 4);
    Form().BitBtn1->click();
    ExpectStoppedState();
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(MainWindowCameraTest, TextsOfTheButtonFollowTheLanguageInForce) {
    Open();
    Form().ChineseChina1->trigger();
    Start(1, 0);
    ExpectRunningState();  // the Stop text of the Chinese(China) table
    EXPECT_NE(Form().BitBtn1->text(), "Stop");
    Form().English1->trigger();
    EXPECT_EQ(Form().BitBtn1->text(), "Stop");
    Form().BitBtn1->click();
    ExpectStoppedState();
}

// ---- a camera that fails ------------------------------------------------------------------

TEST_F(MainWindowCameraTest, CameraFailingWhileRunningKeepsTheWindowAliveAndStopReleasesIt) {
    auto cameras = DefaultFakeCameras();
    cameras[1].FailAfterFrames = 8;
    SetFakeCameras(cameras);
    Open();
    int ticks = 0;
    QObject::connect(Form().Timer1, &QTimer::timeout, &Form(), [&] { ++ticks; });
    Start(1, 0);
    ASSERT_TRUE(RunUntil([&] { return Camera().CameraFailed(); }));
    ASSERT_EQ(Frame().size(), QSize(640, 480));
    const QImage lastPicture = Frame().copy();
    // The pump goes on ticking on the last picture; the window stays in its running state.
    const int ticksAtFailure = ticks;
    ASSERT_TRUE(RunUntil([&] { return ticks >= ticksAtFailure + 5; }));
    EXPECT_EQ(Frame(), lastPicture);
    ExpectRunningState();
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    Form().BitBtn1->click();  // Stop releases the pipeline
    ExpectStoppedState();
    Form().BitBtn1->click();  // Start tries again
    ExpectRunningState();
    EXPECT_FALSE(Camera().CameraFailed());
    EXPECT_TRUE(RunUntil([&] { return Camera().CameraFailed(); }));
}

TEST_F(MainWindowCameraTest, DeviceGoneBeforeStartLeavesTheWindowStopped) {
    Open();
    Pick(Form().ComboBox1, 2);
    SetFakeCameras({});
    Form().BitBtn1->click();
    ExpectStoppedState();
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// ---- pictures loaded or dropped while the camera runs -----------------------------------

TEST_F(MainWindowCameraTest, DropWhileRunningStopsTheCameraAndShowsThePicture) {
    Open();
    const QString path = WritePicture("drop.png", Solid(50, 40, qRgb(10, 200, 30)));
    Start(0, 0);
    ASSERT_TRUE(WaitForFrameOf({640, 480}));
    Drop(path);
    EXPECT_FALSE(Camera().IsRunning());
    EXPECT_EQ(SourceMode(), 1);
    EXPECT_EQ(Form().BitBtn1->text(), StartText(LanguageIdx()));
    EXPECT_EQ(KindOf(Form().BitBtn1), ButtonKind::OK);
    // The pump goes on with the dropped file.
    EXPECT_TRUE(Form().Timer1->isActive());
    EXPECT_FALSE(Form().FireMonkeyContainer1->isHidden());
    EXPECT_EQ(Frame().size(), QSize(50, 40));
    Tick();
    EXPECT_EQ(RgbAt(Frame(), 25, 20), 0x0AC81Eu);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainWindowCameraTest, LoadFileWhileRunningLoadsFirstThenStops) {
    Open();
    const QString broken = WriteText("broken.png", "not a picture");
    const QString good = WritePicture("good.png", Solid(30, 20, qRgb(200, 10, 10)));
    Start(2, 0);
    ASSERT_TRUE(WaitForFrameOf({640, 480}));

    // A picture that fails to load: its error, and the camera goes on.
    dialogs.openAnswers.push_back(broken);
    Form().Loadfile1->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    ExpectRunningState();
    ASSERT_TRUE(WaitForFrameOf({640, 480}));

    dialogs.openAnswers.push_back(good);
    Form().Loadfile1->trigger();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_FALSE(Camera().IsRunning());
    EXPECT_EQ(SourceMode(), 2);
    EXPECT_EQ(Form().BitBtn1->text(), StartText(LanguageIdx()));
    EXPECT_TRUE(Form().Timer1->isActive());
    EXPECT_FALSE(Form().FireMonkeyContainer1->isHidden());
    EXPECT_EQ(Frame().size(), QSize(30, 20));
    EXPECT_EQ(RgbAt(Frame(), 5, 5), 0xC80A0Au);
}

// ---- the frame grab ----------------------------------------------------------------------

TEST_F(MainWindowCameraTest, TickGrabsTheFrameUprightWithAlpha255IntoTheViewsBitmap) {
    Open();
    Form().resize(1100, 700);
    Form().Form2().SetFrame(Solid(320, 240, qRgb(0, 0, 0)));
    Start(2, 5);  // 320x240 BGRx: no conversion, so every byte is known
    Form().Form2().PrepareDisplay();  // the view is up to date before the first grab
    ASSERT_TRUE(WaitForFrameOf({320, 240}));
    QImage expected(320, 240, QImage::Format_ARGB32);
    PaintFakePicture(expected.bits(), 320, 240, expected.bytesPerLine(), ColourOfDevice(2));
    EXPECT_EQ(Frame().format(), QImage::Format_ARGB32);
    EXPECT_EQ(Frame(), expected);  // the white band on top, alpha 255 everywhere
    EXPECT_EQ(Frame().pixel(0, 0), 0xFFFFFFFFu);
    // With detection off the view shows the grabbed frame too.
    const QImage& shown = Form().Form2().PrepareDisplay();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(Near(shown.pixel(shown.width() / 2, shown.height() - 2) & 0xFFFFFF, ColourOfDevice(2), 4));
}

TEST_F(MainWindowCameraTest, DetectionMarksTheCameraPictureAndMarksNeverPileUp) {
    // A camera that stops after a few frames: every later tick copies the kept frame
    // again, which must come back clean before the detector marks it.
    auto cameras = DefaultFakeCameras();
    cameras[3].FailAfterFrames = 3;
    SetFakeCameras(cameras);
    Open();
    DetectEnabled() = 1;
    Start(3, 1);  // Lens Station, YUY2 640x480
    ASSERT_TRUE(RunUntil([&] { return Camera().CameraFailed() && Frame().size() == QSize(640, 480); }));
    Tick();
    const auto layout = FakePictureLayoutFor(640, 480);
    const int marked = MarkedPixels(Frame());
    EXPECT_GT(marked, 0);
    EXPECT_EQ(Frame().pixel(layout.SpotX, layout.SpotY), kMark);
    EXPECT_NE(Frame().pixel(600, 400), kMark);  // the plain background is not marked
    for (int i = 0; i < 5; ++i) {
        Tick();
        EXPECT_EQ(MarkedPixels(Frame()), marked) << i;
    }
    // Detection off: the next tick shows the camera's picture without marks.
    DetectEnabled() = 0;
    Tick();
    EXPECT_EQ(MarkedPixels(Frame()), 0);
    EXPECT_TRUE(Near(RgbAt(Frame(), layout.SpotX, layout.SpotY), 0x101010, 12));
}

TEST_F(MainWindowCameraTest, LiveCameraWithDetectionIsMarkedOnEveryTick) {
    Open();
    DetectEnabled() = 1;
    Start(0, 1);  // MJPG 1920x1080
    ASSERT_TRUE(WaitForFrameOf({1920, 1080}));
    const auto layout = FakePictureLayoutFor(1920, 1080);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitForFrameOf({1920, 1080}));
        EXPECT_EQ(Frame().pixel(layout.SpotX, layout.SpotY), kMark) << i;
        EXPECT_NE(Frame().pixel(1900, 1000), kMark) << i;
    }
}

TEST_F(MainWindowCameraTest, HiddenGrabButtonWithoutCameraShowsTheViewAndCopiesNothing) {
    Open();
    Form().Form2().SetFrame(Solid(8, 6, qRgb(1, 2, 3)));
    const QImage before = Frame().copy();
    Form().Button2->click();
    EXPECT_TRUE(Form().Timer1->isActive());
    EXPECT_TRUE(Form().FireMonkeyContainer1->isEnabled());
    EXPECT_FALSE(Form().FireMonkeyContainer1->isHidden());
    EXPECT_EQ(Frame(), before);
}

// ---- restore on activation and the settings write ---------------------------------------

TEST_F(MainWindowCameraTest, FirstActivationRestoresTheStoredCameraAndFormat) {
    const struct {
        const char* camera;
        const char* format;
        bool starts;
        int cameraSelected, formatCount, formatSelected;
    } cases[] = {
        {"2", "5", true, 2, 6, 5},
        {"256", "0", true, 0, 6, 0},      // read as 0: the first camera
        {"200", "0", false, -1, 0, -1},   // read as -56: none
        {"-1", "0", false, -1, 0, -1},
        {"9", "0", false, -1, 0, -1},     // beyond the cameras
        {"3", "2", false, 3, 2, -1},      // beyond the Lens Station's formats
        {"3", "-1", false, 3, 2, 0},      // no stored format: listed, first selected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.camera << "," << c.format);
        StoreCameraPositions(c.camera, c.format);
        Open();
        Activate(Form());
        EXPECT_EQ(Camera().IsRunning(), c.starts);
        EXPECT_EQ(Form().ComboBox1->currentIndex(), c.cameraSelected);
        EXPECT_EQ(Form().ComboBox2->count(), c.formatCount);
        EXPECT_EQ(Form().ComboBox2->currentIndex(), c.formatSelected);
        if (c.starts) {
            ExpectRunningState();
            EXPECT_TRUE(RunUntil([&] { return Camera().FramesTaken() > 0; }));
        } else {
            ExpectStoppedState();
        }
        EXPECT_TRUE(dialogs.errors.isEmpty());
        window.reset();
        QFile::remove(SettingsPath());
    }
}

TEST_F(MainWindowCameraTest, LaterActivationsLeaveTheCameraAsItIs) {
    StoreCameraPositions("1", "0");
    Open();
    Activate(Form());
    ExpectRunningState();
    QWidget other;
    Activate(other);
    Activate(Form());
    ExpectRunningState();  // not stopped by a second restore
    Form().BitBtn1->click();
    Activate(other);
    Activate(Form());
    ExpectStoppedState();  // and not started again either
}

TEST_F(MainWindowCameraTest, CloseWritesTheListsCurrentPositionsAndTheNextStartRestoresThem) {
    Open();
    Start(2, 5);
    ExpectRunningState();
    ASSERT_TRUE(Form().close());
    const QByteArray stored = StoredSettings();
    EXPECT_TRUE(stored.contains("WebCam_index=2")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("WebCam_format_index=5")) << stored.toStdString();
    window.reset();

    Open();
    Activate(Form());
    ExpectRunningState();
    ASSERT_TRUE(WaitForFrameOf({320, 240}));
    EXPECT_EQ(RgbAt(Frame(), 300, 200), ColourOfDevice(2));
}

}  // namespace
}  // namespace vistrel::testing
