// Counting against each blemish's own surroundings and the picture's noise.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <algorithm>
#include <optional>

#include "BlemishCounting.h"
#include "BlemishDetector.h"
#include "Inspection.h"
#include "TestPictures.h"

namespace vistrel {
namespace {

// A gray field of `level` with normal noise of deviation `sigma`, as a BGRA bitmap.
std::vector<std::uint8_t> NoisyField(int width, int height, double level, double sigma, unsigned seed) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const auto v = std::uint8_t(std::clamp(std::lround(level + noise(rng)), 0L, 255L));
        pixels[i] = pixels[i + 1] = pixels[i + 2] = v;
        pixels[i + 3] = 255;
    }
    return pixels;
}

// Adds a round spot `depth` levels deep (negative: lighter) of `diameter` pixels at (cx, cy).
void AddSpot(std::vector<std::uint8_t>& pixels, int width, double cx, double cy, double diameter, double depth) {
    const int height = int(pixels.size() / 4 / std::size_t(width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > diameter / 2) continue;
            std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            const auto v = std::uint8_t(std::clamp(std::lround(p[0] - depth), 0L, 255L));
            p[0] = p[1] = p[2] = v;
        }
}

BitmapView View(std::vector<std::uint8_t>& pixels, int width, int height) {
    return BitmapView{pixels.data(), width, height, width * 4};
}

// On a vignetted field a blemish at the picture's edge is measured against the field
// beside it, not against the brighter field further in, which the part of its ring left
// inside the picture reaches: a uniform 10 levels deep everywhere.
TEST(NoiseAwareCounting, ABlemishAtTheEdgeOfAVignettedFieldIsAsDeepAsInside) {
    const int w = 240, h = 180;
    // Vignetting: brightest in the middle, 60 levels darker in the corners, falling by
    // about 0.6 levels a pixel at the edges.
    const double cx = w / 2.0, cy = h / 2.0;
    const auto level = [&](int x, int y) {
        return 200.0 - 60.0 * ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy)) / (cx * cx + cy * cy);
    };
    struct Case {
        const char* where;
        int left, top, width, height;
    } cases[] = {
        {"inside", 60, 40, 4, 20},   {"left edge", 0, 78, 4, 24},        {"right edge", w - 4, 78, 4, 24},
        {"top edge", 105, 0, 30, 3}, {"bottom edge", 105, h - 3, 30, 3}, {"a corner", 0, 0, 6, 6},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> gray(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                gray[std::size_t(y) * w + x] = std::uint8_t(std::lround(level(x, y) - (inside ? 10 : 0)));
            }
        std::vector<Blemish> blemishes(1);
        Blemish& b = blemishes[0];
        b.left = c.left, b.top = c.top, b.width = c.width, b.height = c.height;
        b.area = long(c.width) * c.height;
        CountBlemishes(blemishes, gray.data(), w, h, NoiseEstimate{1, 1, 1}, CountingSettings{}, 1, false);
        // The darkest pixel lies at the region's outer end; the field beside it there is
        // what it is measured against, within the field's fall across the region.
        EXPECT_GE(b.contrast, 8) << c.where;
        EXPECT_LE(b.contrast, c.where == std::string("a corner") ? 16 : 14) << c.where;
    }
}

TEST(NoiseEstimate, FindsTheDeviationOfNormalNoiseAtEveryLevel) {
    for (double sigma : {2.0, 4.0, 8.0}) {
        std::vector<std::uint8_t> field = NoisyField(400, 300, 128, sigma, 5);
        std::vector<std::uint8_t> gray(400 * 300);
        for (std::size_t i = 0; i < gray.size(); ++i) gray[i] = field[4 * i];
        const NoiseEstimate noise = EstimateNoise(gray.data(), 400, 300, std::nullopt, 128);
        // A pixel against the median of its ring: a little more than the pixel's own deviation.
        EXPECT_GT(noise.pixel, sigma * 0.95) << sigma;
        EXPECT_LT(noise.pixel, sigma * 1.3) << sigma;
        // Means of 3x3 and 5x5 blocks deviate less, down to the ring median's own share.
        EXPECT_LT(noise.smoothed, noise.pixel) << sigma;
        EXPECT_LT(noise.wide, noise.smoothed * 1.05) << sigma;
    }
}

TEST(NoiseEstimate, AFlatPictureHasTheLeastNoise) {
    std::vector<std::uint8_t> gray(200 * 200, 200);
    const NoiseEstimate noise = EstimateNoise(gray.data(), 200, 200, std::nullopt, 200);
    EXPECT_DOUBLE_EQ(noise.pixel, kLeastNoiseShare * 200);
    EXPECT_DOUBLE_EQ(noise.wide, kLeastNoiseShare * 200);
}

// Noise alone marks pixels everywhere at the default threshold; none of them counts. A
// spot well clear of the noise counts, and only it.
TEST(NoiseAwareCounting, NoiseDoesNotCountAndASpotClearOfItDoes) {
    const int w = 640, h = 480;
    for (unsigned seed : {1u, 2u, 3u}) {
        std::vector<std::uint8_t> clean = NoisyField(w, h, 200, 4, seed);
        std::vector<std::uint8_t> spotted = clean;
        AddSpot(spotted, w, 300.5, 200.5, 6, 40);
        const InspectionResult noise = InspectFrame(View(clean, w, h), 251, 2, InspectionSettings{});
        EXPECT_GT(noise.blemishes.size(), 50u) << "the detector marks the noise";
        EXPECT_EQ(noise.counted, 0) << seed;
        EXPECT_EQ(noise.verdict, Verdict::Pass) << seed;
        EXPECT_NEAR(noise.level.noise, 4, 1.2) << seed;

        const InspectionResult spot = InspectFrame(View(spotted, w, h), 251, 2, InspectionSettings{});
        ASSERT_EQ(spot.counted, 1) << seed;
        const auto counted = std::find_if(spot.blemishes.begin(), spot.blemishes.end(),
                                          [](const Blemish& b) { return b.counted; });
        EXPECT_NEAR(counted->x, 300, 3);
        EXPECT_NEAR(counted->y, 200, 3);
        EXPECT_NEAR(counted->background, 200, 3);
        EXPECT_GT(counted->depthPercent, 15);
        EXPECT_FALSE(counted->light);
    }
}

// The options: a fixed contrast in gray levels, a smallest depth, and 0 for every region.
TEST(NoiseAwareCounting, FixedContrastAndDepth) {
    const int w = 320, h = 240;
    std::vector<std::uint8_t> field = NoisyField(w, h, 200, 0, 1);
    AddSpot(field, w, 100.5, 100.5, 4, 20);  // 10 % deep
    AddSpot(field, w, 220.5, 140.5, 4, 6);   // 3 % deep
    const struct {
        std::optional<double> minContrast;
        double minDepth;
        int counted;
    } cases[] = {// auto: on a flat field the least noise, 0.8 % of the level, times 7: 11.2 levels
                 {std::nullopt, 0, 1}, {10.0, 0, 1}, {25.0, 0, 0}, {5.0, 0, 2}, {0.0, 0, 2}, {5.0, 5, 1}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> copy = field;
        InspectionSettings settings;
        settings.counting.minContrast = c.minContrast;
        settings.counting.minDepthPercent = c.minDepth;
        const InspectionResult r = InspectFrame(View(copy, w, h), 251, 2, settings);
        EXPECT_EQ(r.counted, c.counted) << c.minContrast.value_or(-1) << " " << c.minDepth;
    }
}

// A speck lighter than its surroundings is found with polarity light or both, marked in
// the second colour, and never with the default polarity.
TEST(LightBlemishes, FoundMarkedAndCountedOnlyWhenAskedFor) {
    const int w = 320, h = 240;
    std::vector<std::uint8_t> field = NoisyField(w, h, 150, 2, 9);
    AddSpot(field, w, 80.5, 60.5, 5, -60);  // light
    AddSpot(field, w, 240.5, 180.5, 5, 60);  // dark
    const struct {
        Polarity polarity;
        int dark, light;
    } cases[] = {{Polarity::Dark, 1, 0}, {Polarity::Light, 0, 1}, {Polarity::Both, 1, 1}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> copy = field;
        InspectionSettings settings;
        settings.counting.polarity = c.polarity;
        const InspectionResult r = InspectFrame(View(copy, w, h), 251, 2, settings);
        int dark = 0, light = 0;
        for (const Blemish& b : r.blemishes)
            if (b.counted) (b.light ? light : dark) += 1;
        EXPECT_EQ(dark, c.dark) << PolarityName(c.polarity);
        EXPECT_EQ(light, c.light) << PolarityName(c.polarity);
        const std::uint8_t* lightCentre = &copy[(std::size_t(60) * w + 80) * 4];
        const std::uint8_t* darkCentre = &copy[(std::size_t(180) * w + 240) * 4];
        const bool lightMarked = std::equal(lightCentre, lightCentre + 4, kLightMarkBytes);
        const bool darkMarked = std::equal(darkCentre, darkCentre + 4, kMarkBytes);
        EXPECT_EQ(lightMarked, c.light == 1) << PolarityName(c.polarity);
        EXPECT_EQ(darkMarked, c.dark == 1) << PolarityName(c.polarity);
        if (c.light) {
            const auto b = std::find_if(r.blemishes.begin(), r.blemishes.end(), [](const Blemish& x) { return x.light && x.counted; });
            EXPECT_NEAR(b->background, 150, 3);
            EXPECT_GT(b->depthPercent, 30);
        }
    }
}

// Both polarities find the light blemishes of the picture itself, as light alone does,
// not of the picture with the dark marks already painted in (noise marks them all over).
TEST(LightBlemishes, BothFindsWhatLightAloneFinds) {
    const int w = 320, h = 240;
    std::vector<std::uint8_t> field = NoisyField(w, h, 160, 4, 11);
    AddSpot(field, w, 100.5, 120.5, 6, -30);
    const auto lightOnes = [&](Polarity polarity) {
        std::vector<std::uint8_t> copy = field;
        InspectionSettings settings;
        settings.counting.polarity = polarity;
        std::vector<std::tuple<int, int, long, bool, double>> light;
        for (const Blemish& b : InspectFrame(View(copy, w, h), 251, 2, settings).blemishes)
            if (b.light) light.emplace_back(b.left, b.top, b.area, b.counted, b.contrast);
        std::sort(light.begin(), light.end());
        return light;
    };
    const auto alone = lightOnes(Polarity::Light);
    EXPECT_GT(alone.size(), 20u) << "noise marks light pixels too";
    EXPECT_EQ(lightOnes(Polarity::Both), alone);
}

// Counting again from a result's measures decides exactly what inspecting with those
// settings decides: the same blemishes counted, the same verdict and reasons. One
// inspection measuring both polarities stands for every setting.
TEST(Recount, DecidesAsAnInspectionWithThoseSettings) {
    const int w = 400, h = 300;
    std::vector<std::uint8_t> field = NoisyField(w, h, 180, 3, 4);
    AddSpot(field, w, 60.5, 60.5, 3, 30);    // small and deep
    AddSpot(field, w, 200.5, 150.5, 9, 12);  // wide and shallow
    AddSpot(field, w, 320.5, 80.5, 5, 20);
    AddSpot(field, w, 120.5, 240.5, 4, -40);  // light
    InspectionSettings measuring;
    measuring.counting.polarity = Polarity::Both;
    std::vector<std::uint8_t> copy = field;
    const InspectionResult measured = InspectFrame(View(copy, w, h), 251, 2, measuring);

    struct Case {
        std::optional<double> minContrast;
        double minDepth;
        long minArea;
        Polarity polarity;
        int maxCentre;
    };
    const Case cases[] = {
        {std::nullopt, 0, 1, Polarity::Dark, 0}, {std::nullopt, 0, 1, Polarity::Both, 0},
        {std::nullopt, 0, 1, Polarity::Light, 0}, {std::nullopt, 0, 12, Polarity::Dark, 0},
        {14.0, 0, 1, Polarity::Dark, 0},          {14.0, 0, 3, Polarity::Both, 1},
        {0.0, 6, 1, Polarity::Dark, 0},           {0.0, 0, 1, Polarity::Dark, 0},
        {0.0, 0, 4, Polarity::Both, 2},           {std::nullopt, 8, 1, Polarity::Both, 0},
    };
    for (const Case& c : cases) {
        InspectionSettings settings;
        settings.counting = {c.minContrast, c.minDepth, c.polarity};
        settings.criteria.minArea = c.minArea;
        settings.criteria.maxCentre = settings.criteria.maxOuter = c.maxCentre;
        copy = field;
        const InspectionResult inspected = InspectFrame(View(copy, w, h), 251, 2, settings);
        InspectionResult recounted = measured;
        Recount(recounted, settings.counting, settings.criteria);

        const auto countedOf = [](const InspectionResult& r) {
            std::vector<std::tuple<int, int, long, bool>> counted;
            for (const Blemish& b : r.blemishes)
                if (b.counted) counted.emplace_back(b.left, b.top, b.area, b.light);
            std::sort(counted.begin(), counted.end());
            return counted;
        };
        const std::string name = std::to_string(c.minContrast.value_or(-1)) + " " + std::to_string(c.minDepth) + " " +
                                 std::to_string(c.minArea) + " " + PolarityName(c.polarity);
        EXPECT_EQ(countedOf(recounted), countedOf(inspected)) << name;
        EXPECT_EQ(recounted.counted, inspected.counted) << name;
        EXPECT_EQ(recounted.verdict, inspected.verdict) << name;
        EXPECT_EQ(recounted.reasons, inspected.reasons) << name;
    }
    // The cases tell the settings apart: some count nothing, some several, some fail.
    InspectionResult all = measured;
    Recount(all, {0.0, 0, Polarity::Both}, InspectionCriteria{});
    InspectionResult none = measured;
    InspectionCriteria strict;
    strict.minArea = 10000;
    Recount(none, {std::nullopt, 0, Polarity::Dark}, strict);
    EXPECT_GT(all.counted, 20);
    EXPECT_EQ(none.counted, 0);
    EXPECT_EQ(none.verdict, Verdict::Pass);
}

// Both polarities paint what each paints alone: the dark marks, and over them the light
// marks found on the picture as it was before any mark (a red mark, inverted, is a light
// patch whose surroundings must not turn into light blemishes).
TEST(LightBlemishes, BothPaintsTheDarkMarksAndTheLightMarksOfThePictureItself) {
    const int w = 320, h = 240;
    std::vector<std::uint8_t> field = NoisyField(w, h, 180, 3, 4);
    AddSpot(field, w, 160.5, 120.5, 8, 80);   // dark
    AddSpot(field, w, 60.5, 50.5, 5, -50);    // light
    auto inspect = [&](Polarity polarity, std::vector<std::uint8_t>& frame) {
        frame = field;
        InspectionSettings settings;
        settings.counting.polarity = polarity;
        return InspectFrame(View(frame, w, h), 251, 2, settings);
    };
    std::vector<std::uint8_t> dark, light, both;
    const InspectionResult darkResult = inspect(Polarity::Dark, dark);
    const InspectionResult lightResult = inspect(Polarity::Light, light);
    const InspectionResult bothResult = inspect(Polarity::Both, both);
    std::vector<std::uint8_t> expected = dark;
    for (std::size_t i = 0; i < expected.size(); i += 4)
        if (std::equal(&light[i], &light[i] + 4, kLightMarkBytes)) std::copy(kLightMarkBytes, kLightMarkBytes + 4, &expected[i]);
    EXPECT_TRUE(both == expected) << "the frame of both is the dark frame with the light marks over it";
    EXPECT_EQ(bothResult.blemishes.size(), darkResult.blemishes.size() + lightResult.blemishes.size());
    EXPECT_EQ(bothResult.counted, darkResult.counted + lightResult.counted);
    EXPECT_EQ(bothResult.counted, 2);
}

}  // namespace
}  // namespace vistrel
