/*
 * Checks name lookup, float values, output recomputation and the pixel results of the Monochrome
 * and GaussianBlur filters. The helpers copy each output out of the filter and use a fresh
 * GaussianBlur filter per call, so no cached result carries over between cases.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BlurKernel.h"
#include "Filter.h"
#include "TestPictures.h"

using vistrel::Bitmap;
using vistrel::FilterByName;

namespace {

// The output is copied because the view returned by ValueBitmap belongs to the filter and changes
// when the filter runs again or is destroyed.
Bitmap Apply(vistrel::Filter& f, const Bitmap& in) {
    f.SetValueBitmap("input", in.view());
    Bitmap out;
    out.assign(f.ValueBitmap("output"));
    return out;
}

Bitmap Blur(const Bitmap& in, float amount) {
    auto f = FilterByName("GaussianBlur");
    f->SetValueFloat("BlurAmount", amount);
    return Apply(*f, in);
}

}  // namespace

TEST(FilterByName, FindsRegisteredFiltersIgnoringAsciiCase) {
    for (const char* name : {"Monochrome", "monochrome", "MONOCHROME", "GaussianBlur", "gaussianblur"}) {
        auto f = FilterByName(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_TRUE(vistrel::SameNameIgnoringAsciiCase(f->name(), name));
    }
    // The last name is 12 bytes, with a NUL after "Monochrome", so its length alone stops it
    // matching.
    for (std::string_view name : {std::string_view(""), std::string_view("Mono"), std::string_view("GaussianBlur "),
                                  std::string_view("Blur"), std::string_view("Monochrome\0x", 12)})
        EXPECT_EQ(FilterByName(name), nullptr) << name;
    EXPECT_EQ(FilterByName("GAUSSİANBLUR"), nullptr) << "only ASCII letters fold";
}

TEST(FilterValues, BlurAmountIsLimitedAndNamesIgnoreCase) {
    auto f = FilterByName("GaussianBlur");
    EXPECT_FLOAT_EQ(f->ValueFloat("BlurAmount"), 1.0f);
    // Pairs of given and read-back amounts: anything below 0.01, including 0 and negative values,
    // reads back as 0.01, and anything above 10 reads back as 10.
    const std::pair<float, float> cases[] = {{0.0f, 0.01f}, {-5.0f, 0.01f}, {0.005f, 0.01f}, {0.01f, 0.01f},
                                             {0.37f, 0.37f}, {10.0f, 10.0f}, {10.5f, 10.0f}, {300.0f, 10.0f}};
    for (auto [given, stored] : cases) {
        f->SetValueFloat("blurAMOUNT", given);
        EXPECT_EQ(f->ValueFloat("BlurAmount"), stored) << given;
    }
    EXPECT_THROW(f->SetValueFloat("Radius", 1), std::invalid_argument);
    EXPECT_THROW(FilterByName("Monochrome")->SetValueFloat("BlurAmount", 1), std::invalid_argument);
    // "result" is neither "input" nor "output", so reading it throws.
    EXPECT_THROW(f->ValueBitmap("result"), std::invalid_argument);
}

TEST(FilterValues, OutputFollowsChangedInputAndAmount) {
    auto f = FilterByName("GaussianBlur");
    Bitmap edge = testpictures::Uniform(40, 4, 255, 255, 255);
    for (int y = 0; y < 4; ++y) edge.view().pixel(0, y)[0] = 0;
    f->SetValueFloat("BlurAmount", 1);
    const Bitmap first = Apply(*f, edge);
    // Only the amount changes here. Reading "output" again must recompute from the stored input
    // without the input being set again.
    f->SetValueFloat("BlurAmount", 5);
    Bitmap second;
    second.assign(f->ValueBitmap("output"));
    EXPECT_NE(first.view().pixel(3, 0)[0], second.view().pixel(3, 0)[0]) << "a changed amount recomputes";
    // A new input of a different size must resize the output to 3x2.
    const Bitmap third = Apply(*f, testpictures::Uniform(3, 2, 1, 2, 3));
    EXPECT_EQ(third.width(), 3);
    EXPECT_EQ(third.height(), 2);
}

TEST(Monochrome, Bt709GrayLevelsAndAlphaPassThrough) {
    struct Case { std::uint8_t b, g, r, a, gray; };
    // Fields are b, g, r, a and the expected gray. Pure red gives 0.2126 × 255 ≈ 54, pure green
    // 0.7152 × 255 ≈ 182 and pure blue 0.0722 × 255 ≈ 18, each written to all three colour bytes.
    // Alpha is copied unchanged.
    const Case cases[] = {{255, 255, 255, 255, 255}, {0, 0, 255, 17, 54}, {0, 255, 0, 255, 182},
                          {255, 0, 0, 0, 18}, {0, 0, 0, 99, 0}};
    auto f = FilterByName("Monochrome");
    for (const Case& c : cases) {
        const Bitmap out = Apply(*f, testpictures::Uniform(2, 2, c.b, c.g, c.r, c.a));
        const std::uint8_t* p = out.view().pixel(1, 1);
        EXPECT_EQ(p[0], c.gray);
        EXPECT_EQ(p[1], c.gray);
        EXPECT_EQ(p[2], c.gray);
        EXPECT_EQ(p[3], c.a);
    }
}

TEST(GaussianBlur, UniformPictureIsUnchangedForEveryAmount) {
    const Bitmap uniform = testpictures::Uniform(23, 11, 200, 13, 255, 77);
    // This includes amounts outside 0.01..10 and checks the alpha byte too.
    for (float amount : {0.0f, 0.01f, 0.37f, 1.0f, 2.5f, 7.0f, 10.0f, 300.0f}) {
        const Bitmap out = Blur(uniform, amount);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 23; ++x)
                ASSERT_EQ(std::memcmp(out.view().pixel(x, y), uniform.view().pixel(x, y), 4), 0) << amount;
    }
}

TEST(GaussianBlur, OutOfRangeAmountsActAsTheLimits) {
    const Bitmap picture = testpictures::Noise(30, 20, 3);
    const Bitmap at0 = Blur(picture, 0), atMin = Blur(picture, 0.01f);
    const Bitmap at300 = Blur(picture, 300), at10 = Blur(picture, 10), at1 = Blur(picture, 1);
    // An amount of 0 is limited to 0.01 and 300 to 10, so each pair gives identical bytes, while
    // 10 and 1 must differ.
    EXPECT_EQ(std::memcmp(at0.view().data, atMin.view().data, 30 * 20 * 4), 0);
    EXPECT_EQ(std::memcmp(at300.view().data, at10.view().data, 30 * 20 * 4), 0);
    EXPECT_NE(std::memcmp(at10.view().data, at1.view().data, 30 * 20 * 4), 0);
}

TEST(GaussianBlur, RepeatsTheBorderColumn) {
    // First column black, everything else white: with amount 10, column 50 gets the
    // taps k = -8..-5 on the black column (0.1807 of the weight), so 209.
    Bitmap picture = testpictures::Uniform(120, 60, 255, 255, 255);
    for (int y = 0; y < 60; ++y) {
        std::uint8_t* p = picture.view().pixel(0, y);
        p[0] = p[1] = p[2] = 0;
    }
    const Bitmap out = Blur(picture, 10);
    for (int y = 0; y < 60; ++y) {
        const std::uint8_t* p = out.view().pixel(50, y);
        // 255 × (1 − 0.1807) ≈ 208.9, which rounds to 209. Alpha is 255 in every column, so it
        // stays 255.
        ASSERT_EQ(p[0], 209);
        ASSERT_EQ(p[1], 209);
        ASSERT_EQ(p[2], 209);
        ASSERT_EQ(p[3], 255);
    }
}

TEST(GaussianBlur, EmptyInputGivesEmptyOutput) {
    // Each size has a zero dimension, so the output stays empty.
    for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
        auto f = FilterByName("GaussianBlur");
        f->SetValueBitmap("input", Bitmap(w, h).view());
        const auto out = f->ValueBitmap("output");
        EXPECT_TRUE(out.empty());
    }
}
