// The V4L2 control access against the preloaded stand-in for device nodes: the query,
// set, read-back and menu code as it runs on a camera.
#include <gtest/gtest.h>

#include "FakeV4l2.h"
#include "V4l2ControlAccess.h"

namespace vistrel {
namespace {

using namespace vistrel::testing;

class V4l2ControlAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FakeV4l2Loaded()) << "the fake V4L2 nodes are not preloaded";
        ResetFakeNodes();
    }
    void TearDown() override { ResetFakeNodes(); }
};

TEST_F(V4l2ControlAccessTest, ReportsEachControlWithTheDevicesRangeStepAndDefault) {
    auto access = V4l2ControlAccess::Open(kFakeNode0);
    ASSERT_TRUE(access);
    const struct {
        CameraSetting setting;
        CameraSettingRange range;
    } cases[] = {
        {CameraSetting::ExposureAuto, {0, 1, 1, 1}},  // the menu seen as a switch, automatic by default
        {CameraSetting::Exposure, {3, 2047, 1, 250}},
        {CameraSetting::Gain, {0, 100, 1, 0}},
        {CameraSetting::WhiteBalanceAuto, {0, 1, 1, 1}},
        {CameraSetting::WhiteBalanceTemperature, {2800, 6500, 10, 4600}},
        {CameraSetting::Brightness, {-64, 64, 1, 0}},
        {CameraSetting::Contrast, {0, 95, 1, 32}},
        {CameraSetting::FocusAuto, {0, 1, 1, 1}},
        {CameraSetting::Focus, {0, 1020, 4, 68}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SettingKey(c.setting));
        const auto range = access->Range(c.setting);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->minimum, c.range.minimum);
        EXPECT_EQ(range->maximum, c.range.maximum);
        EXPECT_EQ(range->step, c.range.step);
        EXPECT_EQ(range->defaultValue, c.range.defaultValue);
    }
}

TEST_F(V4l2ControlAccessTest, ExposureModeGoesThroughTheMenuEntriesTheCameraOffers) {
    auto access = V4l2ControlAccess::Open(kFakeNode0);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->Get(CameraSetting::ExposureAuto), 1);
    ASSERT_TRUE(access->Set(CameraSetting::ExposureAuto, 0));
    EXPECT_EQ(PeekFakeControl(kFakeNode0, V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL));
    EXPECT_EQ(access->Get(CameraSetting::ExposureAuto), 0);
    // No fully automatic entry in the menu: aperture priority stands for automatic.
    ASSERT_TRUE(access->Set(CameraSetting::ExposureAuto, 1));
    EXPECT_EQ(PeekFakeControl(kFakeNode0, V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_APERTURE_PRIORITY));
}

TEST_F(V4l2ControlAccessTest, AValueIsRefusedWhileItsAutomaticModeIsOnAndTakenAfter) {
    auto access = V4l2ControlAccess::Open(kFakeNode1);
    ASSERT_TRUE(access);
    EXPECT_FALSE(access->Set(CameraSetting::Exposure, 500));
    EXPECT_EQ(access->Get(CameraSetting::Exposure), 250);
    ASSERT_TRUE(access->Set(CameraSetting::ExposureAuto, 0));
    ASSERT_TRUE(access->Set(CameraSetting::Exposure, 500));
    EXPECT_EQ(access->Get(CameraSetting::Exposure), 500);
    EXPECT_EQ(PeekFakeControl(kFakeNode1, V4L2_CID_EXPOSURE_ABSOLUTE), 500);
}

TEST_F(V4l2ControlAccessTest, ValuesAreSentAsTheDeviceWillHoldThem) {
    auto access = V4l2ControlAccess::Open(kFakeNode0);
    ASSERT_TRUE(access);
    // Focus is governed by automatic focus and would be refused while that is on.
    ASSERT_TRUE(access->Set(CameraSetting::FocusAuto, 0));
    const struct {
        CameraSetting setting;
        int value;
        int held;
    } cases[] = {
        {CameraSetting::Focus, 70, 72},      // step 4 from 0
        {CameraSetting::Focus, 5000, 1020},  // above the range
        {CameraSetting::Brightness, -100, -64},
        {CameraSetting::Gain, 37, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Normalize has to predict the value the device will hold, before that value is sent.
        EXPECT_EQ(access->Range(c.setting)->Normalize(c.value), c.held);
        ASSERT_TRUE(access->Set(c.setting, c.value));
        EXPECT_EQ(access->Get(c.setting), c.held);
    }
}

// Each control query on the bare node fails with EINVAL.
TEST_F(V4l2ControlAccessTest, ANodeWithoutControlsOffersNone) {
    auto access = V4l2ControlAccess::Open(kFakeBareNode);
    ASSERT_TRUE(access);
    for (CameraSetting setting : kCameraSettings) {
        EXPECT_FALSE(access->Has(setting)) << SettingKey(setting);
        EXPECT_FALSE(access->Get(setting));
        EXPECT_FALSE(access->Set(setting, 1));
    }
}

// A missing path under the fake prefix fails with ENOENT, and /dev/null is really opened but fails
// the capability query.
TEST_F(V4l2ControlAccessTest, OnlyV4l2NodesOpen) {
    EXPECT_FALSE(V4l2ControlAccess::Open("/dev/vistrel-fake/missing"));
    EXPECT_FALSE(V4l2ControlAccess::Open("/dev/null"));  // opens, but answers no V4L2 query
    EXPECT_FALSE(V4l2ControlAccess::Open(""));
}

// The handles are counted relative to the start, since resetting the nodes leaves open handles
// open. Each open is a separate descriptor of /dev/null, and each close removes one from the
// count.
TEST_F(V4l2ControlAccessTest, TheNodeIsClosedWithTheAccess) {
    const int before = OpenFakeNodeHandles();
    {
        auto first = V4l2ControlAccess::Open(kFakeNode0);
        auto second = V4l2ControlAccess::Open(kFakeNode0);  // V4L2 nodes open more than once
        ASSERT_TRUE(first && second);
        EXPECT_EQ(OpenFakeNodeHandles(), before + 2);
    }
    EXPECT_EQ(OpenFakeNodeHandles(), before);
}

}  // namespace
}  // namespace vistrel
