// Counted blemishes only: the frame shows the picture again with the marks of the counted
// blemishes alone, as the detector painted them; and the legend that tells the two mark
// colours apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BlemishDetector.h"
#include "CountedMarks.h"
#include "Inspection.h"
#include "InspectionOverlay.h"

namespace vistrel {
namespace {

// A BGRA picture of width x height pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    Picture(int w, int h, std::uint8_t level) : width(w), height(h), bytes(std::size_t(w) * h * 4, level) {
        for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    }
    BitmapView View() { return {bytes.data(), width, height, width * 4}; }
    std::uint8_t* At(int x, int y) { return &bytes[(std::size_t(y) * width + x) * 4]; }
    bool Marked(int x, int y, const std::uint8_t* mark) { return std::equal(At(x, y), At(x, y) + 4, mark); }
    void Paint(int x, int y, const std::uint8_t* mark) { std::copy(mark, mark + 4, At(x, y)); }
};

// A field of `level` with normal noise of deviation `sigma` and a round spot of
// `diameter` pixels at (cx, cy), `depth` levels darker (negative: lighter).
Picture NoisyFieldWithSpot(int w, int h, double level, double sigma, double cx, double cy, double diameter,
                           double depth, unsigned seed) {
    Picture p(w, h, 0);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = level + noise(rng);
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= diameter / 2) v -= depth;
            std::uint8_t* px = p.At(x, y);
            px[0] = px[1] = px[2] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    return p;
}

// Noise marked everywhere at the default threshold, one clear spot: with only the counted
// blemishes painted, exactly the spot's marks are left, as the detector painted them, and
// every other pixel is the picture's own again. The same for a light speck in the second
// colour.
TEST(CountedMarks, OnlyTheCountedSpotKeepsItsMarks) {
    const struct {
        Polarity polarity;
        double depth;
        const std::uint8_t* mark;
    } cases[] = {{Polarity::Dark, 40, kMarkBytes}, {Polarity::Light, -40, kLightMarkBytes},
                 {Polarity::Both, 40, kMarkBytes}, {Polarity::Both, -40, kLightMarkBytes}};
    for (const auto& c : cases) {
        const Picture unmarked = NoisyFieldWithSpot(320, 240, 180, 4, 160.5, 120.5, 6, c.depth, 7);
        Picture all = unmarked;
        InspectionSettings settings;
        settings.counting.polarity = c.polarity;
        const InspectionResult result = InspectFrame(all.View(), 251, 2, settings);
        ASSERT_EQ(result.counted, 1) << PolarityName(c.polarity);
        ASSERT_GT(result.blemishes.size(), 50u) << "the noise is marked";
        const Blemish& spot = *std::find_if(result.blemishes.begin(), result.blemishes.end(),
                                            [](const Blemish& b) { return b.counted; });

        Picture counted = all;
        KeepOnlyCountedMarks(counted.View(), ConstBitmapView(unmarked.bytes.data(), 320, 240, 320 * 4),
                            result.blemishes);
        long kept = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inSpot = x >= spot.left && x < spot.left + spot.width && y >= spot.top &&
                                    y < spot.top + spot.height;
                if (inSpot && all.Marked(x, y, c.mark)) {
                    EXPECT_TRUE(counted.Marked(x, y, c.mark)) << x << "," << y;
                    ++kept;
                } else {
                    const std::uint8_t* own = &unmarked.bytes[(std::size_t(y) * 320 + x) * 4];
                    ASSERT_TRUE(std::equal(own, own + 4, counted.At(x, y)))
                        << PolarityName(c.polarity) << " " << x << "," << y << " is not the picture's own";
                }
            }
        EXPECT_EQ(kept, spot.area) << PolarityName(c.polarity);
        EXPECT_NEAR(spot.x, 160, 2);
        EXPECT_NEAR(spot.y, 120, 2);
    }
}

// A counted blemish keeps exactly its own region: not the marks of another region inside
// its bounding box. Should its region not be found as the detector measured it (a pixel of
// the picture in the mark colour touching it), every mark of its colour in its box is kept
// rather than any of its own lost.
TEST(CountedMarks, ACountedBlemishKeepsItsOwnRegionAndNeverLosesIt) {
    // An L of red marks at (1..4, 1) and (1, 2..4), and a red mark at (3, 3) inside its box.
    Blemish ell;
    ell.left = 1, ell.top = 1, ell.width = 4, ell.height = 4, ell.area = 7, ell.counted = true;
    Blemish dot;
    dot.left = 3, dot.top = 3, dot.width = 1, dot.height = 1, dot.area = 1;
    const struct {
        const char* what;
        bool dotCounted;
        bool pictureRedBesideTheEll;  // a red pixel of the picture itself touching the L
        bool dotKept;
    } cases[] = {{"the uncounted mark inside the box is cleared", false, false, false},
                 {"both counted", true, false, true},
                 {"the region not found: its whole box is kept", false, true, true}};
    for (const auto& c : cases) {
        Picture unmarked(8, 6, 90);
        if (c.pictureRedBesideTheEll) unmarked.Paint(5, 0, kMarkBytes);
        Picture marked = unmarked;
        for (int x = 1; x <= 4; ++x) marked.Paint(x, 1, kMarkBytes);
        for (int y = 2; y <= 4; ++y) marked.Paint(1, y, kMarkBytes);
        marked.Paint(3, 3, kMarkBytes);
        Blemish d = dot;
        d.counted = c.dotCounted;
        Picture after = marked;
        KeepOnlyCountedMarks(after.View(), ConstBitmapView(unmarked.bytes.data(), 8, 6, 32), {ell, d});
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inEll = (y == 1 && x >= 1 && x <= 4) || (x == 1 && y >= 2 && y <= 4);
                const bool expectMark = inEll || (x == 3 && y == 3 && c.dotKept) || (x == 5 && y == 0 && c.pictureRedBesideTheEll);
                EXPECT_EQ(after.Marked(x, y, kMarkBytes), expectMark) << c.what << " at " << x << "," << y;
                if (!expectMark) EXPECT_TRUE(std::equal(after.At(x, y), after.At(x, y) + 4, unmarked.At(x, y)));
            }
    }
}

TEST(MarkLegend, TellsRedFromCyanInTheThreeLanguagesWhenLightBlemishesAreLookedFor) {
    for (int language = 0; language < 3; ++language) {
        EXPECT_TRUE(MarkLegend(Polarity::Dark, language).empty()) << "red only: no legend, the view as before";
        const std::vector<LegendLine> light = MarkLegend(Polarity::Light, language);
        ASSERT_EQ(light.size(), 1u);
        EXPECT_EQ(light[0].colour, kLightMarkColour);
        const std::vector<LegendLine> both = MarkLegend(Polarity::Both, language);
        ASSERT_EQ(both.size(), 2u);
        EXPECT_EQ(both[0].colour, kDarkMarkColour);
        EXPECT_EQ(both[1].colour, kLightMarkColour);
        EXPECT_EQ(both[1].text, light[0].text);
        EXPECT_NE(both[0].text, both[1].text);
    }
    EXPECT_EQ(MarkLegend(Polarity::Both, 0)[0].text, "Red: darker than its surroundings");
    EXPECT_EQ(MarkLegend(Polarity::Both, 0)[1].text, "Cyan: lighter than its surroundings");
    // In their own scripts: Traditional and Simplified differ where the characters do.
    EXPECT_EQ(MarkLegend(Polarity::Both, 1)[0].text, QString::fromUtf16(u"\u7D05\u8272: \u6BD4\u5468\u570D\u6697"));
    EXPECT_EQ(MarkLegend(Polarity::Both, 2)[0].text, QString::fromUtf16(u"\u7EA2\u8272: \u6BD4\u5468\u56F4\u6697"));
    EXPECT_EQ(MarkLegend(Polarity::Both, 1)[1].text, QString::fromUtf16(u"\u9752\u8272: \u6BD4\u5468\u570D\u4EAE"));
    EXPECT_EQ(MarkLegend(Polarity::Both, 2)[1].text, QString::fromUtf16(u"\u9752\u8272: \u6BD4\u5468\u56F4\u4EAE"));
}

// The marks as the view shows them are the detector's bytes without their alpha.
TEST(MarkLegend, ItsColoursAreTheMarksAsShown) {
    EXPECT_EQ(kDarkMarkColour, QColor(kMarkBytes[kRed], kMarkBytes[kGreen], kMarkBytes[kBlue]));
    EXPECT_EQ(kLightMarkColour, QColor(kLightMarkBytes[kRed], kLightMarkBytes[kGreen], kLightMarkBytes[kBlue]));
}

}  // namespace
}  // namespace vistrel
