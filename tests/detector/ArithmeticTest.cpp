// Exhaustive and high-volume checks of the shortcuts the fast kernels take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Filter.h"
#include "PixelArithmetic.h"
#include "ReferenceDetector.h"
#include "TestPictures.h"
#include "VectorKernels.h"

TEST(Arithmetic, UnitValueEqualsTheDivisionForEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const volatile float byte = float(b);
        EXPECT_EQ(vistrel::UnitValue(std::uint8_t(b)), byte / 255.0f) << b;
    }
}

TEST(Arithmetic, UnitToByteRoundsHalfwayCasesToEven) {
    // v * 255 landing exactly on .5 (representable cases) and around it.
    const std::pair<float, int> cases[] = {{0.5f / 255.0f, 0}, {1.5f / 255.0f, 2}, {2.5f / 255.0f, 2},
                                           {-1.0f, 0},          {2.0f, 255},         {1.0000001f, 255}};
    for (auto [v, expected] : cases) {
        const float scaled = std::clamp(std::nearbyint(v * 255.0f), 0.0f, 255.0f);
        EXPECT_EQ(int(vistrel::UnitToByte(v)), int(scaled)) << v;
        EXPECT_EQ(int(vistrel::UnitToByte(v)), expected) << v;
    }
}

// Every colour there is, through the vector gray conversion, against the literal
// formula: 2^24 pixels, so no halfway case can hide.
TEST(Arithmetic, GrayLevelOfEveryColourMatchesTheFormula) {
    const int width = 1 << 16;
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    std::vector<std::uint8_t> gray(width);
    long mismatches = 0;
    for (int red = 0; red < 256; ++red) {
        for (int i = 0; i < width; ++i) {
            row[4 * i + 0] = std::uint8_t(i & 0xFF);  // blue
            row[4 * i + 1] = std::uint8_t(i >> 8);    // green
            row[4 * i + 2] = std::uint8_t(red);
            row[4 * i + 3] = 255;
        }
        vistrel::GrayRow(row.data(), width, gray.data());
        for (int i = 0; i < width; ++i) {
            const float g = 0.2126f * (float(red) / 255.0f) + 0.7152f * (float(i >> 8) / 255.0f) +
                            0.0722f * (float(i & 0xFF) / 255.0f);
            const int expected = int(std::clamp(std::nearbyint(g * 255.0f), 0.0f, 255.0f));
            if (gray[i] != expected && ++mismatches < 5)
                ADD_FAILURE() << "r=" << red << " g=" << (i >> 8) << " b=" << (i & 0xFF);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Millions of blurred samples of noise at many amounts, fractional ones included,
// against the reference: enough that sums close to a halfway point occur by the
// thousand and must come out exactly as the literal arithmetic rounds them.
TEST(Arithmetic, BlurOfNoiseMatchesTheReferenceAtManyAmounts) {
    const vistrel::Bitmap noise = testpictures::Noise(1500, 9, 99);
    for (float amount : {0.01f, 0.2f, 0.5f, 0.77f, 1.0f, 1.3f, 2.0f, 3.14159f, 4.0f, 6.5f, 9.99f, 10.0f}) {
        auto blur = vistrel::FilterByName("GaussianBlur");
        blur->SetValueFloat("BlurAmount", amount);
        blur->SetValueBitmap("input", noise.view());
        const vistrel::ConstBitmapView fast = blur->ValueBitmap("output");
        const vistrel::Bitmap slow = reference::GaussianBlur(noise.view(), amount);
        for (int y = 0; y < noise.height(); ++y)
            ASSERT_EQ(std::memcmp(fast.row(y), slow.view().row(y), std::size_t(noise.width()) * 4), 0)
                << "amount " << amount << " row " << y;
    }
}
