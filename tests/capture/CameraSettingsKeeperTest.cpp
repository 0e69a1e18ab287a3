// The running camera's settings kept: applied at start, read back, set again after a
// drift (and not held meanwhile), locked, and kept per camera in the settings file.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "CameraSettingsKeeper.h"
#include "FakeV4l2.h"
#include "ProfileFile.h"

namespace vistrel {
namespace {

using namespace vistrel::testing;

// Builds an identity with an empty serial, so its settings section is named by the bus instead, as
// in "Camera USB Camera bus usb-fake-1"; the last field is the fake V4L2 node that the keeper
// opens for controls.
CameraIdentity FakeCamera(const char* node, const char* bus) {
    return CameraIdentity{"USB Camera", "", bus, node};
}

// Each test gets a fresh temporary folder and keeper, so no settings file carries over between
// tests; resetting the fake nodes before and after does the same for control values a test has
// poked.
class CameraSettingsKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FakeV4l2Loaded()) << "the fake V4L2 nodes are not preloaded";
        ResetFakeNodes();
        ASSERT_TRUE(folder.isValid());
        // The keeper reads and writes this path, and tests that need stored values write the file
        // before calling CameraStarted; a missing file still lets a camera start.
        keeper.SetSettingsFile(SettingsPath());
    }
    void TearDown() override { ResetFakeNodes(); }

    QString SettingsPath() const { return folder.filePath(QStringLiteral("Vistrel.ini")); }
    // An unopenable or missing file reads as empty text rather than failing here, so the caller's
    // EXPECT reports the mismatch.
    QByteArray SettingsText() const {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Truncate makes the given text the whole file; an ASSERT in this void helper only leaves the
    // helper, not the calling test.
    void WriteSettingsText(const QByteArray& text) const {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // An empty optional, meaning the node has no such control, compares unequal to every number,
    // so a missing control fails the EXPECT_EQ checks.
    static std::optional<int> Node(const char* node, std::uint32_t id) { return PeekFakeControl(node, id); }

    QTemporaryDir folder;
    CameraSettingsKeeper keeper;
    const CameraIdentity camera0 = FakeCamera(kFakeNode0, "usb-fake-1");
};

// Change writes to the node at once rather than at the next read-back; an ExposureAuto choice of 0
// reaches the node as V4L2_EXPOSURE_MANUAL.
TEST_F(CameraSettingsKeeperTest, AChosenValueIsSetAtOnceAndHolds) {
    keeper.CameraStarted(camera0);
    ASSERT_TRUE(keeper.Controls());
    EXPECT_TRUE(keeper.Held());
    ASSERT_TRUE(keeper.Change(CameraSetting::ExposureAuto, 0));
    ASSERT_TRUE(keeper.Change(CameraSetting::Exposure, 500));
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL));
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_EXPOSURE_ABSOLUTE), 500);
    keeper.CheckNow();
    EXPECT_TRUE(keeper.Held());
}

// For each case the node is pushed off the chosen value; the first CheckNow reports not held and
// rewrites, the second finds it held, so HeldChanged fires once per transition (false, then true)
// rather than on every check.
TEST_F(CameraSettingsKeeperTest, AValueChangedBehindTheProgramsBackIsSetAgainAndDoesNotHoldMeanwhile) {
    keeper.CameraStarted(camera0);
    keeper.Change(CameraSetting::Gain, 40);
    keeper.Change(CameraSetting::WhiteBalanceAuto, 0);
    keeper.Change(CameraSetting::WhiteBalanceTemperature, 5000);
    QSignalSpy held(&keeper, &CameraSettingsKeeper::HeldChanged);

    const struct {
        std::uint32_t id;
        int otherValue;
        int chosen;
    } cases[] = {
        {V4L2_CID_GAIN, 90, 40},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 3000, 5000},
        {V4L2_CID_AUTO_WHITE_BALANCE, 1, 0},  // the camera went back to automatic
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Cleared per case so the count of two covers only this case's transitions.
        held.clear();
        ASSERT_TRUE(PokeFakeControl(kFakeNode0, c.id, c.otherValue));
        keeper.CheckNow();  // the read-back finds the drift and sets the value again
        EXPECT_FALSE(keeper.Held());
        EXPECT_EQ(Node(kFakeNode0, c.id), c.chosen);
        keeper.CheckNow();  // the next read-back finds it held
        EXPECT_TRUE(keeper.Held());
        ASSERT_EQ(held.count(), 2);
        EXPECT_EQ(held[0][0].toBool(), false);
        EXPECT_EQ(held[1][0].toBool(), true);
    }
}

// No CheckNow here: the keeper checks on a timer of its own, and two HeldChanged signals mean it
// saw the drift and then saw the value held again.
TEST_F(CameraSettingsKeeperTest, TheReadBackRunsOnItsOwn) {
    keeper.CameraStarted(camera0);
    keeper.Change(CameraSetting::Gain, 40);
    QSignalSpy held(&keeper, &CameraSettingsKeeper::HeldChanged);
    ASSERT_TRUE(PokeFakeControl(kFakeNode0, V4L2_CID_GAIN, 7));
    // Generous bounds: only that it happens is checked, not how soon.
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.count() >= 2; }, 20000));
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_GAIN), 40);
    EXPECT_TRUE(keeper.Held());
}

TEST_F(CameraSettingsKeeperTest, LockTurnsTheAutomaticModesOffAtTheValuesOfTheMoment) {
    // Values the automatic modes have brought the camera to.
    PokeFakeControl(kFakeNode0, V4L2_CID_EXPOSURE_ABSOLUTE, 321);
    PokeFakeControl(kFakeNode0, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5230);
    PokeFakeControl(kFakeNode0, V4L2_CID_FOCUS_ABSOLUTE, 120);
    // Started after the pokes, so the lock reads the drifted values rather than the reset ones.
    keeper.CameraStarted(camera0);
    keeper.LockForInspection();
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL));
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_AUTO_WHITE_BALANCE), 0);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_FOCUS_AUTO), 0);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_EXPOSURE_ABSOLUTE), 321);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_WHITE_BALANCE_TEMPERATURE), 5230);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_FOCUS_ABSOLUTE), 120);
    // Contrast, never touched in this test, also lands in Chosen with 32, the value the node holds
    // here, so the lock records settings beyond the three automatic pairs.
    const CameraSettingValues chosen = keeper.Chosen();
    EXPECT_EQ(ValueOf(chosen, CameraSetting::ExposureAuto), 0);
    EXPECT_EQ(ValueOf(chosen, CameraSetting::Exposure), 321);
    EXPECT_EQ(ValueOf(chosen, CameraSetting::Contrast), 32);
    EXPECT_TRUE(keeper.Held());
}

TEST_F(CameraSettingsKeeperTest, SettingsPerCameraSurviveARestartAndApplyAtTheNextStart) {
    // Other sections with CRLF line ends come first, so the test can check that Store leaves them
    // in front, byte for byte.
    WriteSettingsText("[WebCam]\r\nWebCam_index=0\r\n[Language]\r\nlanguage=1\r\n");
    keeper.CameraStarted(camera0);
    keeper.Change(CameraSetting::ExposureAuto, 0);
    keeper.Change(CameraSetting::Exposure, 700);
    // Starting a second camera without CameraStopped switches to it; camera0's choices stay in the
    // keeper until Store writes them.
    keeper.CameraStarted(FakeCamera(kFakeNode1, "usb-fake-2"));
    keeper.Change(CameraSetting::Brightness, -20);
    keeper.CameraStopped();
    // The close puts them into the settings file's content and writes it.
    ASSERT_TRUE(ProfileFile::Rewrite(SettingsPath(), [&](ProfileDocument& document) { keeper.Store(document); }));

    // Each camera gets its own section with keys such as "Exposure auto" and "Exposure", written
    // with CRLF line ends like the rest of the file.
    const QByteArray text = SettingsText();
    EXPECT_TRUE(text.startsWith("[WebCam]\r\nWebCam_index=0\r\n[Language]\r\nlanguage=1\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Camera USB Camera bus usb-fake-1]\r\nExposure auto=0\r\nExposure=700\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("[Camera USB Camera bus usb-fake-2]")) << text.toStdString();

    // The next program, with cameras that forgot everything.
    ResetFakeNodes();
    // A fresh keeper learns the choices only from the file; its CameraStarted applies just the
    // section of the camera being started.
    CameraSettingsKeeper next;
    next.SetSettingsFile(SettingsPath());
    next.CameraStarted(camera0);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL));
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_EXPOSURE_ABSOLUTE), 700);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_BRIGHTNESS), 0);  // the other camera's choice
    EXPECT_TRUE(next.Held());
    next.CameraStarted(FakeCamera(kFakeNode1, "usb-fake-2"));
    EXPECT_EQ(Node(kFakeNode1, V4L2_CID_BRIGHTNESS), -20);
}

// This file uses LF line ends only, so the reader accepts both forms.
TEST_F(CameraSettingsKeeperTest, StoredValuesTheDeviceCannotHoldAsTheyAreStillHold) {
    // A value off the step and out of range, a value whose automatic mode is stored on,
    // a value that is no number: none of them may leave the settings never holding.
    WriteSettingsText(
        "[Camera USB Camera bus usb-fake-1]\nFocus auto=0\nFocus=70\nGain=500\n"
        "White balance auto=1\nWhite balance temperature=3000\nContrast=high\n");
    keeper.CameraStarted(camera0);
    // The node ends at the values it can hold (72, 100), and the later CheckNow still finds them
    // held, so the comparison is made against what the device took.
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_FOCUS_ABSOLUTE), 72);
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_GAIN), 100);
    // With the stored automatic mode on, the stored temperature is not forced, and automatic white
    // balance stays on.
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_AUTO_WHITE_BALANCE), 1);
    // The non-numeric contrast is not applied, so the node keeps its own value.
    EXPECT_EQ(Node(kFakeNode0, V4L2_CID_CONTRAST), 32);
    keeper.CheckNow();
    EXPECT_TRUE(keeper.Held());
}

TEST_F(CameraSettingsKeeperTest, AValueTheCameraHoldsCoarserThanItsStepIsTakenAsItHoldsIt) {
    // video2 keeps exposure in tens from its minimum (3, 13, 23, ...), whatever step it reports.
    keeper.CameraStarted(FakeCamera(kFakeNode2, "usb-fake-3"));
    // The node takes 493 rather than the 500 asked, and Chosen records 493, so the read-back
    // compares against what the camera holds.
    ASSERT_TRUE(keeper.Change(CameraSetting::Exposure, 500));
    EXPECT_EQ(Node(kFakeNode2, V4L2_CID_EXPOSURE_ABSOLUTE), 493);
    EXPECT_EQ(ValueOf(keeper.Chosen(), CameraSetting::Exposure), 493);
    keeper.CheckNow();
    EXPECT_TRUE(keeper.Held());
    // A drift is still found and set right.
    PokeFakeControl(kFakeNode2, V4L2_CID_EXPOSURE_ABSOLUTE, 1003);
    keeper.CheckNow();
    EXPECT_FALSE(keeper.Held());
    EXPECT_EQ(Node(kFakeNode2, V4L2_CID_EXPOSURE_ABSOLUTE), 493);
    keeper.CheckNow();
    EXPECT_TRUE(keeper.Held());
}

// The bare node has no controls but is still opened, so Controls is non-null; the identity without
// a node path gets none. Either way Change fails, and lock and checks leave Held true.
TEST_F(CameraSettingsKeeperTest, ACameraWithoutControlsAlwaysHolds) {
    for (const CameraIdentity& camera : {CameraIdentity{"Bare", "", "usb-fake-9", kFakeBareNode},
                                         CameraIdentity{"Lens Station", "", "", ""}}) {
        SCOPED_TRACE(camera.Name.toStdString());
        keeper.CameraStarted(camera);
        EXPECT_EQ(keeper.Controls() != nullptr, !camera.NodePath.isEmpty());
        EXPECT_FALSE(keeper.Change(CameraSetting::Gain, 10));
        keeper.LockForInspection();
        keeper.CheckNow();
        EXPECT_TRUE(keeper.Held());
    }
}

TEST_F(CameraSettingsKeeperTest, StoppingClosesTheNodeAndHolds) {
    // Counts handles rather than assuming zero, so handles left open elsewhere do not matter.
    const int before = OpenFakeNodeHandles();
    keeper.CameraStarted(camera0);
    EXPECT_EQ(OpenFakeNodeHandles(), before + 1);
    keeper.Change(CameraSetting::Gain, 40);
    PokeFakeControl(kFakeNode0, V4L2_CID_GAIN, 1);
    keeper.CheckNow();
    ASSERT_FALSE(keeper.Held());
    // Stopping releases the single handle CameraStarted opened and clears the not-held state.
    keeper.CameraStopped();
    EXPECT_EQ(OpenFakeNodeHandles(), before);
    EXPECT_TRUE(keeper.Held());  // no camera: nothing that could not hold
}

TEST_F(CameraSettingsKeeperTest, ASectionNameHoldsNoCharacterThatWouldBreakTheFile) {
    // With a serial, the section name uses "serial" and it in place of the bus; ']' and the
    // newline become '_' so the section header stays on one line and stays closed.
    const CameraIdentity odd{"Cam]era\nX", "S]1", "", ""};
    EXPECT_EQ(CameraSettingsSection(odd), QByteArray("Camera Cam_era_X serial S_1"));
}

}  // namespace
}  // namespace vistrel
