#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BlemishDetector.h"
#include "DetectorParameters.h"
#include "Filter.h"
#include "TestPictures.h"

using vistrel::Bitmap;
using vistrel::DetectBlemishes;

namespace {

bool IsMarked(const Bitmap& b, int x, int y) {
    return std::memcmp(b.view().pixel(x, y), vistrel::kMarkBytes, 4) == 0;
}

// A bright gray field in which the pixels at the given offsets from (20, 20) are dark.
// Blurred, the field stays bright around them, so exactly the dark pixels are flagged
// at a high threshold.
Bitmap BlockWithDarkPixels(const std::vector<std::pair<int, int>>& dark) {
    Bitmap b = testpictures::Uniform(40, 40, 200, 200, 200);
    for (auto [dx, dy] : dark) {
        std::uint8_t* p = b.view().pixel(20 + dx, 20 + dy);
        p[0] = p[1] = p[2] = 120;
    }
    return b;
}

}  // namespace

TEST(Detector, EmptyFrameIsLeftAlone) {
    for (auto [w, h] : {std::pair{0, 0}, {0, 3}, {3, 0}}) {
        Bitmap b(w, h);
        EXPECT_EQ(DetectBlemishes(b.view(), 251, -10), 0);
    }
    vistrel::BitmapView nothing;
    EXPECT_EQ(DetectBlemishes(nothing, 251, -10), 0);
}

TEST(Detector, UniformPictureByThreshold) {
    for (int threshold = -10; threshold <= 10; ++threshold) {
        Bitmap b = testpictures::Uniform(9, 6, 10, 150, 90);
        const long marked = DetectBlemishes(b.view(), 251, threshold);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool border = x == 0 || y == 0 || x == 8 || y == 5;
                ASSERT_EQ(IsMarked(b, x, y), threshold <= -1 && !border) << threshold << " at " << x << "," << y;
            }
        EXPECT_EQ(marked, threshold <= -1 ? 7 * 4 : 0);
    }
}

TEST(Detector, FramesNarrowerThanThreeAreNeverMarked) {
    for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {2, 50}, {50, 2}, {1, 7}}) {
        Bitmap b = testpictures::Uniform(w, h, 1, 2, 3);
        Bitmap before;
        before.assign(b.view());
        EXPECT_EQ(DetectBlemishes(b.view(), 3, -10), 0);
        EXPECT_EQ(std::memcmp(b.view().data, before.view().data, std::size_t(w) * h * 4), 0);
    }
}

TEST(Detector, FiveFlaggedPixelsOfABlockMarkTheCentreFourDoNot) {
    // Dark pixels in a bright field are flagged at threshold 10 with a strong blur; the
    // centre (0, 0) itself stays bright in both cases.
    const std::vector<std::pair<int, int>> four = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    std::vector<std::pair<int, int>> five = four;
    five.push_back({0, -1});

    Bitmap withFour = BlockWithDarkPixels(four);
    DetectBlemishes(withFour.view(), 3, 10);
    EXPECT_FALSE(IsMarked(withFour, 20, 20));

    Bitmap withFive = BlockWithDarkPixels(five);
    DetectBlemishes(withFive.view(), 3, 10);
    EXPECT_TRUE(IsMarked(withFive, 20, 20));
}

TEST(Detector, DifferenceEqualToThresholdIsNotFlagged) {
    // A dark 3x3 block in a bright field. Its differences (blurred minus own gray level)
    // come from the filters; at a threshold equal to the smallest of the nine the centre
    // still has eight flagged pixels, at the largest it has none.
    const std::vector<std::pair<int, int>> nine = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                                   {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    const Bitmap block = BlockWithDarkPixels(nine);
    auto mono = vistrel::FilterByName("Monochrome");
    mono->SetValueBitmap("input", block.view());
    Bitmap gray;
    gray.assign(mono->ValueBitmap("output"));
    auto blur = vistrel::FilterByName("GaussianBlur");
    blur->SetValueFloat("BlurAmount", 3);
    blur->SetValueBitmap("input", gray.view());
    const vistrel::ConstBitmapView blurred = blur->ValueBitmap("output");
    std::vector<int> differences;
    for (auto [dx, dy] : nine)
        differences.push_back(blurred.pixel(20 + dx, 20 + dy)[1] - gray.view().pixel(20 + dx, 20 + dy)[1]);
    const int smallest = *std::min_element(differences.begin(), differences.end());
    const int largest = *std::max_element(differences.begin(), differences.end());
    ASSERT_GT(smallest, 10) << "the block must stand out";

    for (int threshold : {smallest - 1, smallest, largest - 1, largest}) {
        const long flagged = std::count_if(differences.begin(), differences.end(), [&](int d) { return d > threshold; });
        const bool centreMarked = flagged >= 5;
        Bitmap frame;
        frame.assign(block.view());
        DetectBlemishes(frame.view(), 3, threshold);
        EXPECT_EQ(IsMarked(frame, 20, 20), centreMarked) << "threshold " << threshold;
    }
}

TEST(Detector, MarkBytesReplaceWhateverThePixelHeld) {
    Bitmap b = testpictures::Uniform(5, 5, 1, 2, 3, 4);
    DetectBlemishes(b.view(), 0, -1);
    const std::uint8_t expected[4] = {0x00, 0x00, 0xFF, 0x88};
    EXPECT_EQ(std::memcmp(b.view().pixel(2, 2), expected, 4), 0);
    EXPECT_FALSE(IsMarked(b, 0, 2));
}

TEST(Detector, SecondRunSeesTheFirstRunsMarksAsPicture) {
    // A mark's gray level is 54: in a white field the marked block is now much darker
    // than its surroundings and is found again at a high threshold.
    Bitmap b = testpictures::Uniform(30, 30, 255, 255, 255);
    for (int y = 12; y < 18; ++y)
        for (int x = 12; x < 18; ++x) std::memset(b.view().pixel(x, y), 0, 3);
    const long first = DetectBlemishes(b.view(), 4, 10);
    ASSERT_GT(first, 0);
    const long second = DetectBlemishes(b.view(), 4, 10);
    EXPECT_GT(second, 0);
}

TEST(Detector, ReadsTheParametersItIsGiven) {
    Bitmap b = testpictures::Uniform(6, 6, 50, 50, 50);
    vistrel::DetectorParameters parameters;
    parameters.GaussianBlurIdx = 251;
    parameters.ThresholdValue = 0;
    EXPECT_EQ(DetectBlemishes(b.view(), parameters.GaussianBlurIdx, parameters.ThresholdValue), 0);
    parameters.ThresholdValue = -1;
    EXPECT_EQ(DetectBlemishes(b.view(), parameters.GaussianBlurIdx, parameters.ThresholdValue), 16);
}
