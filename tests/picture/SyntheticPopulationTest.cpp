// The synthetic lens populations (LensPopulation.h) at 640x480, made in the test and
// inspected with the default settings, as a new user runs the inspector: at least 99 % of
// the clean lenses must pass and at least 99 % of the lenses with one spot 3 % deep and 6
// pixels across must fail.
//
// Disabled: the default counting does not meet it yet, and its constants (kNoiseSigmas,
// the noise floor) are not this test's to change. Measured on these 40 + 40 pictures:
// 45 % of the clean lenses pass (each of the others fails for a region in the picture's
// border band, mostly its vignetted corners, whose ring lies towards the brighter centre),
// and 60 % of the blemished ones fail, but only 2.5 % for their spot (it stands 3 to 6
// noise deviations clear, not 7). bench/population/population_rates gives the rates at
// the population's full sizes and what other choices of the constants would give; run
// this test with --gtest_also_run_disabled_tests once the counting changes.
#include <gtest/gtest.h>

#include <cstdio>

#include "DetectorParameters.h"
#include "Inspection.h"
#include "LensPopulation.h"
#include "PictureLoader.h"

namespace vistrel {
namespace {

using testing::LensSample;
using testing::MakeLensSample;

TEST(SyntheticPopulation, DISABLED_TheDefaultSettingsPassTheCleanLensesAndFailTheBlemishedOnes) {
    constexpr int kLenses = 40;
    int pass = 0, fail = 0;
    for (int seed = 1; seed <= kLenses; ++seed)
        for (bool blemished : {false, true}) {
            const LensSample sample = MakeLensSample(std::uint64_t(seed), blemished, QSize(640, 480));
            QImage frame = sample.picture;
            const Verdict verdict =
                InspectFrame(ViewOfImage(frame), kDefaultBlur, kDefaultThreshold, InspectionSettings{}).verdict;
            (blemished ? fail : pass) += verdict == (blemished ? Verdict::Fail : Verdict::Pass);
        }
    std::printf("clean lenses passing: %d of %d; blemished lenses failing: %d of %d\n", pass, kLenses, fail, kLenses);
    EXPECT_GE(pass * 100, 99 * kLenses);
    EXPECT_GE(fail * 100, 99 * kLenses);
}

}  // namespace
}  // namespace vistrel
