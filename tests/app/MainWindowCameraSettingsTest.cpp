// The camera settings and cameras coming and going, through the real main window: the
// "Camera settings..." dialog over the fake cameras and their fake V4L2 nodes, settings
// that survive a restart, a drift that makes the settings not hold until they are set
// again, and the running camera unplugged and plugged in again.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "AppFixture.h"
#include "CameraControls.h"
#include "CameraSettingsDialog.h"
#include "CameraTestSupport.h"
#include "CaptionTables.h"
#include "FakeCameras.h"
#include "FakeV4l2.h"
#include "FileReplacementWatch.h"
#include "LanguageSwitch.h"

namespace vistrel::testing {
namespace {

// Generous: only that it happens is checked, never how soon.
constexpr int kPatienceMs = 20000;

// Finds a caption row by comparing item names one by one, returning -1 when no row matches.
int RowOf(const char* item) {
    for (int row = 0; row < kCaptionRowCount; ++row)
        if (std::strcmp(CaptionRows()[std::size_t(row)].item, item) == 0) return row;
    return -1;
}

class MainWindowCameraSettingsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Every test here depends on the fake V4L2 nodes, so the run stops at once when they are
        // not preloaded.
        ASSERT_TRUE(FakeV4l2Loaded()) << "the fake V4L2 nodes are not preloaded";
        // Nodes and the camera list are reset before each test and again in TearDown, so control
        // values and unplugged cameras never carry over between tests.
        ResetFakeNodes();
        SetFakeCameras(DefaultFakeCameras());
    }
    void TearDown() override {
        AppTest::TearDown();
        SetFakeCameras(DefaultFakeCameras());
        ResetFakeNodes();
    }

    TVistrel_Form& Form() { return *window; }
    CameraControls& Camera() { return Form().Camera(); }
    const QImage& Frame() { return Form().Form2().Image1Bitmap(); }

    void Start(int camera, int format) {
        Form().ComboBox1->setCurrentIndex(camera);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a
        // user's choice would emit it.
        emit Form().ComboBox1->activated(camera);
        Form().ComboBox2->setCurrentIndex(format);
        // After the camera and format are picked, clicking BitBtn1 starts the capture.
        Form().BitBtn1->click();
    }
    // Polls the event loop in slices of up to 10 ms. It returns false once kPatienceMs has passed
    // without the condition holding.
    static bool RunUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > kPatienceMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    bool WaitForFrameOf(QSize size) {
        // The target is one more frame than has been taken so far, so a frame captured before this
        // call does not count. The frame must also have the given size.
        const quint64 target = Camera().FramesTaken() + 1;
        return RunUntil([&] { return Camera().FramesTaken() >= target && Frame().size() == size; });
    }
    CameraSettingsDialog& OpenDialog() {
        // Triggering the menu action should leave the form's settings window both created and
        // visible.
        Form().CameraSettings1->trigger();
        CameraSettingsDialog* dialog = Form().CameraSettingsWindow();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return *dialog;
    }
    template <typename T>
    T* Item(const char* name) {
        // The dialog's widgets are looked up through the form too, so they are expected to be
        // found among its children.
        T* item = Form().findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(item) << name;
        return item;
    }
    static std::optional<int> Node(const char* node, std::uint32_t id) { return PeekFakeControl(node, id); }
    // Copies the default camera list without the camera at the given index, which stands for
    // unplugging that camera.
    static std::vector<FakeCamera> Without(int index) {
        auto cameras = DefaultFakeCameras();
        cameras.erase(cameras.begin() + index);
        return cameras;
    }
    // Waits until the window is first exposed and then active.
    static void Activate(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    }
};

TEST_F(MainWindowCameraSettingsTest, TheInspectionMenuComesAfterTheOtherEntries) {
    Open();
    const QList<QAction*> top = Form().MainMenu1->actions();
    ASSERT_FALSE(top.isEmpty());
    // The inspection menu must be the last top-level entry. After the language switch, its title
    // and its action's text come from the caption table rows for those items.
    EXPECT_EQ(top.last()->menu(), Form().Inspection1);
    EXPECT_EQ(Form().Inspection1->objectName(), "Inspection1");
    SwitchLanguage(&Form(), kLanguageChineseChina);
    EXPECT_EQ(Form().Inspection1->title(), CaptionText(kLanguageChineseChina, RowOf("Inspection1")));
    EXPECT_EQ(Form().CameraSettings1->text(), CaptionText(kLanguageChineseChina, RowOf("CameraSettings1")));
}

TEST_F(MainWindowCameraSettingsTest, TheDialogShowsTheControlsAndAppliesChangesAtOnce) {
    Open();
    Start(0, 0);
    ASSERT_TRUE(WaitForFrameOf({640, 480}));
    OpenDialog();
    auto* exposure = Item<QSlider>("CameraExposureSlider");
    auto* exposureAuto = Item<QCheckBox>("CameraExposureAuto");
    ASSERT_TRUE(exposure && exposureAuto);
    // Range and starting value are those the fake node reports for node 0. Auto exposure being on
    // is why the slider starts disabled.
    EXPECT_EQ(exposure->minimum(), 3);
    EXPECT_EQ(exposure->maximum(), 2047);
    EXPECT_EQ(exposure->value(), 250);
    EXPECT_TRUE(exposureAuto->isChecked());
    EXPECT_FALSE(exposure->isEnabled());  // automatic: the camera's own value

    // Unticking auto exposure writes manual mode to the node at once and enables the slider. Each
    // slider change below is likewise written straight to the node.
    exposureAuto->click();
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL));
    EXPECT_TRUE(exposure->isEnabled());
    exposure->setValue(800);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_EXPOSURE_ABSOLUTE), 800);
    Item<QSlider>("CameraGainSlider")->setValue(33);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_GAIN), 33);
    auto* focus = Item<QSlider>("CameraFocusSlider");
    EXPECT_EQ(focus->singleStep(), 4);

    // Lock: the automatic modes off at the values the camera has now.
    PokeFakeControl(kFakeNode0, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5120);
    PokeFakeControl(kFakeNode0, V4L2_CID_FOCUS_ABSOLUTE, 200);
    Item<QPushButton>("CameraSettingsLock")->click();
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_AUTO_WHITE_BALANCE), 0);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_FOCUS_AUTO), 0);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_WHITE_BALANCE_TEMPERATURE), 5120);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_FOCUS_ABSOLUTE), 200);
    EXPECT_FALSE(Item<QCheckBox>("CameraWhiteBalanceAuto")->isChecked());
    EXPECT_FALSE(Item<QCheckBox>("CameraFocusAuto")->isChecked());
    EXPECT_EQ(Item<QSlider>("CameraWhiteBalanceSlider")->value(), 5120);
    EXPECT_TRUE(focus->isEnabled());
    EXPECT_TRUE(Camera().CameraSettingsHeld());
}

TEST_F(MainWindowCameraSettingsTest, WithoutControlsTheDialogSaysWhyOrShowsThemDisabled) {
    auto cameras = DefaultFakeCameras();
    // A fifth camera, at combo index 4, is added on a node that offers no controls.
    cameras.push_back({"Bare Camera", cameras[0].Caps, 0x404040, -1, kFakeBareNode, "usb-fake-9", ""});
    SetFakeCameras(cameras);
    Open();
    OpenDialog();
    // No camera runs.
    EXPECT_TRUE(Item<QLabel>("CameraSettingsNoCamera")->isVisible());
    EXPECT_FALSE(Item<QWidget>("CameraSettingsControls")->isVisible());
    EXPECT_EQ(Item<QLabel>("CameraSettingsNoCamera")->text(), "Start a camera to see its settings.");

    // The Lens Station has no device node.
    Start(3, 0);
    ASSERT_TRUE(Camera().IsRunning());
    EXPECT_TRUE(Item<QLabel>("CameraSettingsNoNode")->isVisible());
    EXPECT_FALSE(Item<QLabel>("CameraSettingsNoCamera")->isVisible());
    EXPECT_FALSE(Item<QWidget>("CameraSettingsControls")->isVisible());
    EXPECT_FALSE(Item<QPushButton>("CameraSettingsLock")->isVisible());

    // A node without controls: every control there, disabled.
    Form().BitBtn1->click();
    Start(4, 0);
    ASSERT_TRUE(Camera().IsRunning());
    EXPECT_TRUE(Item<QWidget>("CameraSettingsControls")->isVisible());
    EXPECT_FALSE(Item<QLabel>("CameraSettingsNoNode")->isVisible());
    for (const char* name : {"CameraExposureSlider", "CameraGainSlider", "CameraWhiteBalanceSlider",
                             "CameraBrightnessSlider", "CameraContrastSlider", "CameraFocusSlider"})
        EXPECT_FALSE(Item<QSlider>(name)->isEnabled()) << name;
    for (const char* name : {"CameraExposureAuto", "CameraWhiteBalanceAuto", "CameraFocusAuto"})
        EXPECT_FALSE(Item<QCheckBox>(name)->isEnabled()) << name;
    EXPECT_FALSE(Item<QPushButton>("CameraSettingsLock")->isEnabled());
    // A node without controls still counts as holding its settings.
    EXPECT_TRUE(Camera().CameraSettingsHeld());
}

TEST_F(MainWindowCameraSettingsTest, SettingsPerCameraSurviveARestartOfTheProgram) {
    Open();
    Start(1, 0);
    ASSERT_TRUE(WaitForFrameOf({640, 480}));
    OpenDialog();
    Item<QCheckBox>("CameraExposureAuto")->click();
    Item<QSlider>("CameraExposureSlider")->setValue(600);
    Item<QSlider>("CameraBrightnessSlider")->setValue(10);
    // Closing the form writes the settings file that the next window reads.
    ASSERT_TRUE(Form().close());

    // The sixteen entries come first, in their order; the camera's section follows.
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("[WebCam]")) << text.toStdString();
    const qsizetype language = text.indexOf("[Language]");
    // The section name is built from the camera's name and its bus.
    const qsizetype camera = text.indexOf("[Camera USB Camera bus usb-fake-2]");
    ASSERT_GT(language, 0);
    EXPECT_GT(camera, language) << text.toStdString();
    EXPECT_TRUE(text.mid(camera).contains("Exposure auto=0")) << text.toStdString();
    // Destroying the window ends this run of the program; the next Open stands for the restart.
    window.reset();

    // The cameras forgot everything; the next program restores camera 2 and its settings.
    ResetFakeNodes();
    Open();
    // The restored camera is only waited for after the window is exposed and active.
    Activate(Form());
    ASSERT_TRUE(RunUntil([&] { return Camera().IsRunning(); }));
    EXPECT_EQ(Form().ComboBox1->currentIndex(), 1);
    EXPECT_EQ(Node(kFakeNode1, V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL));
    EXPECT_EQ(Node(kFakeNode1, V4L2_CID_EXPOSURE_ABSOLUTE), 600);
    EXPECT_EQ(Node(kFakeNode1, V4L2_CID_BRIGHTNESS), 10);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_BRIGHTNESS), 0);  // another camera keeps its own
    EXPECT_TRUE(Camera().CameraSettingsHeld());
}

TEST_F(MainWindowCameraSettingsTest, ACloseAfterALockReplacesTheSettingsFileOnceWithEveryCameraSetting) {
    // A crash during the close leaves the old file or the new one whole: never the
    // exposure lock without the white balance and focus locks.
    WriteText(QStringLiteral("Vistrel.ini"), "; mine\n[Language]\nlanguage=0\n");
    Open();
    Start(0, 0);
    ASSERT_TRUE(WaitForFrameOf({640, 480}));
    PokeFakeControl(kFakeNode0, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5120);
    PokeFakeControl(kFakeNode0, V4L2_CID_FOCUS_ABSOLUTE, 200);
    OpenDialog();
    Item<QPushButton>("CameraSettingsLock")->click();
    // The watch is set up just before the close, so it sees only the writes the close makes.
    FileReplacementWatch watch(SettingsPath());
    ASSERT_TRUE(watch.IsValid());
    ASSERT_TRUE(Form().close());
    // Exactly one rename onto the path and no in-place write mean the new content arrived whole,
    // in a single step.
    EXPECT_EQ(watch.RenamedOnto(), 1);
    EXPECT_EQ(watch.WrittenInPlace(), 0);

    // The sixteen entries, then the station's sections, then the camera's.
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const qsizetype language = text.indexOf("[Language]");
    const qsizetype inspection = text.indexOf("[Inspection]");
    const qsizetype records = text.indexOf("[Records]");
    const qsizetype camera = text.indexOf("[Camera USB Camera bus usb-fake-1]");
    ASSERT_GE(language, 0);
    EXPECT_GT(inspection, language) << text.toStdString();
    EXPECT_GT(records, inspection) << text.toStdString();
    EXPECT_GT(camera, records) << text.toStdString();
    for (const char* entry : {"Exposure auto=0\n", "White balance auto=0\n", "White balance temperature=5120\n",
                              "Focus auto=0\n", "Focus=200\n"})
        EXPECT_TRUE(text.mid(camera).contains(entry)) << entry << "\n" << text.toStdString();
}

TEST_F(MainWindowCameraSettingsTest, AControlChangedBehindTheProgramsBackIsSetAgainAndNotHeldMeanwhile) {
    Open();
    Start(0, 0);
    ASSERT_TRUE(WaitForFrameOf({640, 480}));
    OpenDialog();
    Item<QSlider>("CameraGainSlider")->setValue(40);
    ASSERT_TRUE(Camera().CameraSettingsHeld());
    // The spy records only changes from here on, so the gain set just above is not counted.
    QSignalSpy held(&Camera(), &CameraControls::CameraSettingsHeldChanged);

    // Writing the node directly stands for a change made by another program.
    ASSERT_TRUE(PokeFakeControl(kFakeNode0, V4L2_CID_GAIN, 90));  // another program
    ASSERT_TRUE(RunUntil([&] { return !Camera().CameraSettingsHeld(); }));
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_GAIN), 40);  // set again
    ASSERT_TRUE(RunUntil([&] { return Camera().CameraSettingsHeld(); }));
    // Exactly two emissions are expected: first not held, then held again once the gain is back at
    // 40.
    ASSERT_EQ(held.count(), 2);
    EXPECT_FALSE(held[0][0].toBool());
    EXPECT_TRUE(held[1][0].toBool());
    EXPECT_EQ(std::string(kCameraSettingsChangedReason), "camera settings changed");
}

TEST_F(MainWindowCameraSettingsTest, UnpluggedWhileRunningShowsDisconnectedAndComesBackByItself) {
    Open();
    // Camera index 2 and format index 5 are remembered and must be selected again after the
    // replug.
    Start(2, 5);  // the third USB Camera, RGB32 320x240
    ASSERT_TRUE(WaitForFrameOf({320, 240}));
    OpenDialog();
    Item<QSlider>("CameraContrastSlider")->setValue(50);
    auto* disconnected = Item<QLabel>("CameraDisconnected1");
    auto* frameInfo = Item<QLabel>("CameraFrameInfo");
    ASSERT_TRUE(RunUntil([&] { return !frameInfo->isHidden(); }));
    // The frame info begins with the width, a multiplication sign, the height and two spaces.
    EXPECT_TRUE(frameInfo->text().startsWith(QStringLiteral("320\u00D7240  "))) << frameInfo->text().toStdString();
    EXPECT_TRUE(disconnected->isHidden());

    // Removing the running camera from the list stands for unplugging it.
    SetFakeCameras(Without(2));
    ASSERT_TRUE(RunUntil([&] { return !disconnected->isHidden(); }));
    EXPECT_FALSE(Camera().IsRunning());
    EXPECT_EQ(disconnected->text(), "Camera disconnected");
    EXPECT_EQ(Form().BitBtn1->text(), StartText(LanguageIdx()));
    EXPECT_EQ(KindOf(Form().BitBtn1), ButtonKind::OK);
    EXPECT_FALSE(Form().FireMonkeyContainer1->isHidden());  // the last picture stays
    EXPECT_FALSE(Form().Timer1->isActive());
    EXPECT_EQ(Frame().size(), QSize(320, 240));
    EXPECT_TRUE(frameInfo->isHidden());
    // Only the three remaining cameras are listed while one is unplugged.
    EXPECT_EQ(Form().ComboBox1->count(), 3);
    // The caption follows the language, and the language switch keeps the Start form.
    SwitchLanguage(&Form(), kLanguageChineseTaiwan);
    EXPECT_EQ(disconnected->text(), CaptionText(kLanguageChineseTaiwan, RowOf("CameraDisconnected1")));
    EXPECT_EQ(Form().BitBtn1->text(), StartText(LanguageIdx()));

    ResetFakeNodes();  // plugged in again, the camera has forgotten its settings
    SetFakeCameras(DefaultFakeCameras());
    ASSERT_TRUE(RunUntil([&] { return Camera().IsRunning(); }));
    ASSERT_TRUE(WaitForFrameOf({320, 240}));
    EXPECT_TRUE(disconnected->isHidden());
    // Coming back selects the same camera and format indices and starts capturing again without a
    // click.
    EXPECT_EQ(Form().ComboBox1->currentIndex(), 2);
    EXPECT_EQ(Form().ComboBox2->currentIndex(), 5);
    EXPECT_EQ(Form().BitBtn1->text(), StopText(LanguageIdx()));
    EXPECT_TRUE(Form().FireMonkeyContainer1->isEnabled());
    EXPECT_TRUE(Form().Timer1->isActive());
    // The contrast set earlier is written back to the replugged camera, although its node was
    // reset.
    EXPECT_EQ(Node(kFakeNode2, V4L2_CID_CONTRAST), 50);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(MainWindowCameraSettingsTest, APictureLoadedWhileDisconnectedEndsTheWait) {
    Open();
    Start(0, 0);
    ASSERT_TRUE(WaitForFrameOf({640, 480}));
    SetFakeCameras(Without(0));
    auto* disconnected = Item<QLabel>("CameraDisconnected1");
    ASSERT_TRUE(RunUntil([&] { return !disconnected->isHidden(); }));
    // A drop handled directly with mode 1 replaces the camera as the source, which ends the wait
    // for the camera.
    Form().Pump().HandleFileDrop(1, WritePicture("spot.png", SpotPicture()));
    EXPECT_TRUE(disconnected->isHidden());
    SetFakeCameras(DefaultFakeCameras());
    // Once the camera is listed again, a further 300 ms gives any automatic restart time to
    // happen, so that its absence can be checked.
    ASSERT_TRUE(RunUntil([&] { return Form().ComboBox1->count() == 4; }));
    QTest::qWait(300);
    EXPECT_FALSE(Camera().IsRunning());
}

}  // namespace
}  // namespace vistrel::testing
