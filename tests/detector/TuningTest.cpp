// Tuning from golden samples: the chosen setting judges every sample as the sweep says,
// when inspected afresh with it, and sets that no setting separates are named.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "Inspection.h"
#include "Tuning.h"

namespace vistrel {
namespace {

constexpr int kWidth = 320, kHeight = 240;

struct Spot {
    double x, y, diameter, depth;  // depth in gray levels; negative: lighter
};

// A lens field: 180 at the centre, 8 % darker at the corners, noise of 3 levels, spots.
std::vector<std::uint8_t> Lens(unsigned seed, const std::vector<Spot>& spots) {
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    const double corner2 = (kWidth * kWidth + kHeight * kHeight) / 4.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = x + 0.5 - kWidth / 2.0, dy = y + 0.5 - kHeight / 2.0;
            double level = 180 * (1 - 0.08 * (dx * dx + dy * dy) / corner2) + noise(rng);
            for (const Spot& s : spots)
                if (std::hypot(x + 0.5 - s.x, y + 0.5 - s.y) <= s.diameter / 2) level -= s.depth;
            std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
            p[0] = p[1] = p[2] = std::uint8_t(std::clamp(std::lround(level), 0L, 255L));
            p[3] = 255;
        }
    return pixels;
}

BitmapView View(std::vector<std::uint8_t>& pixels) { return BitmapView{pixels.data(), kWidth, kHeight, kWidth * 4}; }

// Runs the sweep as the batch inspector does: every run of every OK sample, then of
// every NG sample.
// Samples numbered in `leftOut` are left out as unreadable pictures are.
TuningOutcome Tune(const std::vector<std::vector<std::uint8_t>>& ok, const std::vector<std::vector<std::uint8_t>>& ng,
                   const InspectionSettings& base, TuningGrid grid = DefaultTuningGrid(),
                   const std::vector<int>& leftOut = {}) {
    TuningSweep sweep(base, std::move(grid), int(ok.size()), int(ng.size()));
    std::vector<std::vector<std::uint8_t>> all = ok;
    all.insert(all.end(), ng.begin(), ng.end());
    for (std::size_t s = 0; s < all.size(); ++s)
        if (std::find(leftOut.begin(), leftOut.end(), int(s)) != leftOut.end())
            sweep.Leave(int(s));
        else
            for (std::size_t run = 0; run < sweep.Runs().size(); ++run) {
            std::vector<std::uint8_t> copy = all[s];
            sweep.Add(int(s), int(run),
                      InspectFrame(View(copy), sweep.Runs()[run].blur, sweep.Runs()[run].threshold, sweep.RunSettings()));
        }
    return sweep.Finish();
}

// Sets that a setting separates: OK lenses and NG lenses, the NG ones with one spot more
// than the counts allowed.
TEST(Tuning, TheChosenSettingJudgesEverySampleAsInspectingWithItDoes) {
    struct Case {
        const char* name;
        double depth;  // of the NG lenses' spots; negative: lighter
        int allowed;   // blemishes allowed; the OK lenses have that many spots too
        bool graded;   // the NG lenses also have faint spots from far below to just above the line
        double faint;  // the OK lenses have a spot this deep, a little less than the NG lenses' (0: none)
    };
    for (const Case& c : {Case{"dark spots", 22, 0, false, 0}, Case{"light spots", -22, 0, false, 0},
                          Case{"one allowed", 22, 1, false, 0}, Case{"graded spots", 22, 0, true, 0},
                          Case{"a close call", 22, 0, true, 14}}) {
        SCOPED_TRACE(c.name);
        InspectionSettings base;
        base.criteria.maxCentre = base.criteria.maxOuter = c.allowed;
        std::vector<std::vector<std::uint8_t>> ok, ng;
        for (unsigned i = 0; i < 5; ++i) {
            std::vector<Spot> allowed;
            for (int a = 0; a < c.allowed; ++a) allowed.push_back({70.5 + 30 * i, 60.5 + 20 * a, 5, 30});
            std::vector<Spot> okSpots = allowed;
            if (c.faint) okSpots.push_back({250.5 - 20 * i, 60.5 + 30 * i, 5, c.faint});
            ok.push_back(Lens(10 + i, okSpots));
            allowed.push_back({200.5 - 25 * i, 150.5 + 10 * i, 5, c.depth});
            if (c.graded)
                for (int g = 0; g < 8; ++g) allowed.push_back({40.5 + 32 * g, 200.5 - 5 * i, 3, 5.0 + 2 * g + i});
            ng.push_back(Lens(20 + i, allowed));
        }
        const TuningOutcome outcome = Tune(ok, ng, base);
        ASSERT_TRUE(outcome.separated);
        if (c.depth < 0) {
            EXPECT_NE(outcome.setting.polarity, Polarity::Dark) << "light spots need light blemishes";
        }
        EXPECT_GT(outcome.margin, 0.0);

        // Inspected afresh with the chosen setting, each sample gets the verdict, the
        // count and the largest area the sweep reports, and its margin is no worse than
        // the setting's, which is the worst sample's.
        const InspectionSettings chosen = outcome.setting.Applied(base);
        double worst = INFINITY;
        for (std::size_t s = 0; s < 10; ++s) {
            std::vector<std::uint8_t> copy = s < 5 ? ok[s] : ng[s - 5];
            const InspectionResult r = InspectFrame(View(copy), outcome.setting.blur, outcome.setting.threshold, chosen);
            const TunedSample& tuned = outcome.samples[s];
            EXPECT_EQ(r.verdict, s < 5 ? Verdict::Pass : Verdict::Fail) << s;
            EXPECT_EQ(tuned.result.verdict, r.verdict) << s;
            EXPECT_EQ(tuned.result.counted, r.counted) << s;
            EXPECT_EQ(LargestCountedArea(tuned.result), LargestCountedArea(r)) << s;
            EXPECT_GE(tuned.margin, outcome.margin - 1e-9) << s;
            worst = std::min(worst, tuned.margin);
        }
        EXPECT_NEAR(worst, outcome.margin, 1e-9);
        ASSERT_GE(outcome.weakestNg, 5);
        ASSERT_GE(outcome.weakestOk, 0);
        EXPECT_NEAR(std::min(outcome.samples[std::size_t(outcome.weakestNg)].margin,
                             outcome.samples[std::size_t(outcome.weakestOk)].margin),
                    outcome.margin, 1e-9);
    }
}

// OK lenses and NG lenses whose spot is a little deeper, with fainter spots around it.
struct CloseSet {
    std::vector<std::vector<std::uint8_t>> ok, ng;
    CloseSet() {
        for (unsigned i = 0; i < 5; ++i) {
            ok.push_back(Lens(50 + i, {{250.5 - 20 * i, 60.5 + 30 * i, 5, 12}}));
            std::vector<Spot> spots = {{200.5 - 25 * i, 150.5 + 10 * i, 5, 22}};
            for (int g = 0; g < 8; ++g) spots.push_back({40.5 + 32 * g, 200.5 - 5 * i, 4, 8.0 + 2 * g + i});
            ng.push_back(Lens(60 + i, spots));
        }
    }
};

// One setting of the sweep, its line placed by the sweep or given.
TuningGrid OneSetting(CountingRule rule, std::optional<double> line = std::nullopt) {
    TuningGrid grid;
    grid.blurs = {4};
    grid.thresholds = {4};
    grid.polarities = {Polarity::Dark};
    grid.minAreas = {4};
    grid.rules = {rule};
    (rule == CountingRule::Depth ? grid.depthLine : grid.contrastLine) = line;
    return grid;
}

// The margin is the widest: a line moved either way, or a grid of any one rule, does no better.
TEST(Tuning, TheChosenMarginIsTheWidest) {
    const CloseSet set;
    const TuningOutcome best = Tune(set.ok, set.ng, InspectionSettings{});
    ASSERT_TRUE(best.separated);
    for (CountingRule rule : {CountingRule::Auto, CountingRule::Contrast, CountingRule::Depth}) {
        TuningGrid grid = DefaultTuningGrid();
        grid.rules = {rule};
        const TuningOutcome one = Tune(set.ok, set.ng, InspectionSettings{}, grid);
        if (one.separated) {
            EXPECT_LE(one.margin, best.margin + 0.01) << CountingRuleName(rule);  // within 1 % is equal
        }
    }
    for (CountingRule rule : {CountingRule::Contrast, CountingRule::Depth}) {
        const TuningOutcome placed = Tune(set.ok, set.ng, InspectionSettings{}, OneSetting(rule));
        ASSERT_TRUE(placed.separated) << CountingRuleName(rule);
        for (double factor : {0.95, 1.05}) {
            const TuningOutcome moved =
                Tune(set.ok, set.ng, InspectionSettings{}, OneSetting(rule, placed.setting.line * factor));
            EXPECT_LT(moved.separated ? moved.margin : -INFINITY, placed.margin) << CountingRuleName(rule) << factor;
        }
    }
}

// OK lenses without a single candidate: the line still keeps clear of the detector's
// threshold, as a lens a little noisier would have candidates just short of it.
TEST(Tuning, WithoutOkCandidatesTheLineStaysAboveTheThreshold) {
    std::vector<std::vector<std::uint8_t>> ok, ng;
    for (unsigned i = 0; i < 3; ++i) {
        ok.push_back(Lens(70 + i, {}));
        ng.push_back(Lens(80 + i, {{100.5 + 40 * i, 120.5, 6, 40}}));
    }
    TuningGrid grid = OneSetting(CountingRule::Contrast);
    grid.blurs = {251};
    grid.thresholds = {12};
    const TuningOutcome outcome = Tune(ok, ng, InspectionSettings{}, grid);
    ASSERT_TRUE(outcome.separated);
    double weakest = INFINITY;
    for (std::size_t s = 0; s < 6; ++s) {
        if (s < 3) ASSERT_EQ(outcome.samples[s].strength, 0) << "no OK candidate at this threshold";
        else weakest = std::min(weakest, outcome.samples[s].strength);
    }
    EXPECT_NEAR(outcome.setting.line, std::sqrt(12 * weakest), 0.1);
    EXPECT_NEAR(outcome.margin, std::log(outcome.setting.line / 12), 0.01);
}

// With the line just above the OK lenses' strongest candidate, every NG blemish that counts
// is still in the sweep's result: the counts are those of inspecting afresh.
TEST(Tuning, BlemishesJustAboveTheLineAreKept) {
    const CloseSet set;
    for (CountingRule rule : {CountingRule::Contrast, CountingRule::Depth}) {
        const TuningOutcome placed = Tune(set.ok, set.ng, InspectionSettings{}, OneSetting(rule));
        double strongest = 0;
        for (int s = 0; s < 5; ++s) strongest = std::max(strongest, placed.samples[std::size_t(s)].strength);
        ASSERT_GT(strongest, 0) << CountingRuleName(rule);
        const TuningOutcome close = Tune(set.ok, set.ng, InspectionSettings{}, OneSetting(rule, strongest * 1.02));
        ASSERT_TRUE(close.separated) << CountingRuleName(rule);
        const InspectionSettings chosen = close.setting.Applied(InspectionSettings{});
        int counted = 0;
        for (std::size_t s = 5; s < 10; ++s) {
            std::vector<std::uint8_t> copy = set.ng[s - 5];
            const InspectionResult r = InspectFrame(View(copy), 4, 4, chosen);
            EXPECT_EQ(close.samples[s].result.counted, r.counted) << CountingRuleName(rule) << s;
            counted += r.counted;
        }
        EXPECT_GT(counted, 5) << "faint spots count too";
    }
}

// An OK lens that shows an NG lens's spot: no setting separates them, and the pair is named.
TEST(Tuning, AContradictorySetNamesThePicturesThatConflict) {
    std::vector<std::vector<std::uint8_t>> ok, ng;
    for (unsigned i = 0; i < 4; ++i) {
        ok.push_back(Lens(30 + i, {}));
        ng.push_back(Lens(40 + i, {{100.5 + 30 * i, 120.5, 5, 25}}));
    }
    ok.push_back(ng[2]);  // OK sample 4 is NG sample 2, numbered 5 + 2
    const TuningOutcome outcome = Tune(ok, ng, InspectionSettings{});
    EXPECT_FALSE(outcome.separated);
    EXPECT_NE(std::find(outcome.conflicts.begin(), outcome.conflicts.end(), std::make_pair(4, 7)),
              outcome.conflicts.end());
    for (const auto& [o, n] : outcome.conflicts) {
        EXPECT_LT(o, 5);
        EXPECT_GE(n, 5);
    }
    // The closest setting judges all but one of the pair right.
    ASSERT_EQ(outcome.wrong.size(), 1u);
    EXPECT_TRUE(outcome.wrong[0] == 4 || outcome.wrong[0] == 7);
    EXPECT_TRUE(outcome.neverRight.empty());
}

// A sample left out (its picture could not be read) weighs nothing: the set with a
// contradictory sample left out tunes as the set without it, and no pair names it.
TEST(Tuning, ALeftOutSampleIsNeitherJudgedNorNamed) {
    std::vector<std::vector<std::uint8_t>> ok, ng;
    for (unsigned i = 0; i < 4; ++i) {
        ok.push_back(Lens(30 + i, {}));
        ng.push_back(Lens(40 + i, {{100.5 + 30 * i, 120.5, 5, 25}}));
    }
    const TuningOutcome without = Tune(ok, ng, InspectionSettings{});
    ASSERT_TRUE(without.separated);
    ok.push_back(ng[2]);  // OK sample 4, NG sample 2 numbered 7
    const TuningOutcome left = Tune(ok, ng, InspectionSettings{}, DefaultTuningGrid(), {4});
    ASSERT_TRUE(left.separated);
    EXPECT_EQ(left.setting.blur, without.setting.blur);
    EXPECT_EQ(left.setting.threshold, without.setting.threshold);
    EXPECT_EQ(left.setting.rule, without.setting.rule);
    EXPECT_EQ(left.setting.minArea, without.setting.minArea);
    EXPECT_DOUBLE_EQ(left.setting.line, without.setting.line);
    EXPECT_DOUBLE_EQ(left.margin, without.margin);
    ASSERT_EQ(left.samples.size(), 9u);
    EXPECT_TRUE(left.samples[4].absent);
    EXPECT_NE(left.weakestOk, 4);
    for (int s : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_FALSE(left.samples[std::size_t(s)].absent) << s;

    // Not separated: samples left out are in no pair and never named.
    ng.push_back(ok[0]);  // NG sample 4, numbered 9, is OK sample 0
    const TuningOutcome conflict = Tune(ok, ng, InspectionSettings{}, DefaultTuningGrid(), {4, 7});
    ASSERT_FALSE(conflict.separated);
    for (const auto& [o, n] : conflict.conflicts) {
        EXPECT_NE(o, 4);
        EXPECT_NE(n, 7);
    }
    EXPECT_NE(std::find(conflict.conflicts.begin(), conflict.conflicts.end(), std::make_pair(0, 9)),
              conflict.conflicts.end());
    for (int s : {4, 7}) {
        EXPECT_EQ(std::count(conflict.wrong.begin(), conflict.wrong.end(), s), 0) << s;
        EXPECT_EQ(std::count(conflict.neverRight.begin(), conflict.neverRight.end(), s), 0) << s;
    }
}

// A picture that the picture check refuses can never pass: it is named as never right.
TEST(Tuning, AnInvalidOkPictureIsNeverRight) {
    std::vector<std::vector<std::uint8_t>> ok = {Lens(1, {}), Lens(2, {})}, ng = {Lens(3, {{160.5, 120.5, 5, 30}})};
    for (std::size_t i = 0; i < ok[1].size(); ++i)
        if (i % 4 != 3) ok[1][i] = std::uint8_t(ok[1][i] / 10);  // far too dark
    const TuningOutcome outcome = Tune(ok, ng, InspectionSettings{});
    EXPECT_FALSE(outcome.separated);
    EXPECT_EQ(outcome.neverRight, std::vector<int>{1});
}

TEST(Tuning, EveryOkSampleComesBeforeTheFirstNgSample) {
    TuningGrid grid = DefaultTuningGrid();
    grid.blurs = {251};
    grid.thresholds = {4};
    TuningSweep sweep(InspectionSettings{}, grid, 1, 1);
    std::vector<std::uint8_t> picture = Lens(5, {});
    const InspectionResult result = InspectFrame(View(picture), 251, 4, sweep.RunSettings());
    EXPECT_THROW(sweep.Add(1, 0, result), std::logic_error);
    sweep.Add(0, 0, result);
    sweep.Add(1, 0, result);
    EXPECT_FALSE(sweep.Finish().separated);
}

}  // namespace
}  // namespace vistrel
