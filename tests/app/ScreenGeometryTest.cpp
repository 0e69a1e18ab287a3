/*
 * Checks the window placement and view sizing helpers against fixed tables. PlaceWindow moves a
 * stored rectangle sideways, and down or up, into the desktop and cuts any side longer than the
 * desktop, yet leaves a negative top alone while the window's height fits. UsableWindowRect,
 * applied to PlaceWindow's result, then pulls the top to zero and enlarges the window to at least
 * the design size, but never past the desktop. ViewSizeFor scales a pixel size by 96 over the
 * density.
 */
#include <gtest/gtest.h>

#include "ScreenGeometry.h"

namespace vistrel {
namespace {

// One row of the placement table; what labels a failing row in the test output.
struct PlacementCase {
    const char* what;
    QRect stored;
    QSize desktop;
    QRect expected;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, MovesAndCutsTheWindowIntoTheDesktop) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(PlaceWindow(c.stored, c.desktop), c.expected) << c.what;
}

// Worked rows: past the right edge, 1800 + 1060 overruns 1920, so x becomes 1920 - 1060 = 860;
// below the bottom gives y = 1080 - 700 = 380; a 2000-high window on a 600-high desktop is cut to
// 600, and its -50 top becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Desktop, PlacementTest,
    ::testing::Values(
        PlacementCase{"fits", {100, 100, 1060, 700}, {1920, 1080}, {100, 100, 1060, 700}},
        PlacementCase{"past the right edge", {1800, 100, 1060, 700}, {1920, 1080}, {860, 100, 1060, 700}},
        PlacementCase{"left of the desktop", {-200, 100, 1060, 700}, {1920, 1080}, {0, 100, 1060, 700}},
        PlacementCase{"negative top stays", {100, -50, 1060, 700}, {1920, 1080}, {100, -50, 1060, 700}},
        PlacementCase{"wider than the desktop", {100, 100, 3000, 700}, {1920, 1080}, {0, 100, 1920, 700}},
        PlacementCase{"below the bottom", {100, 900, 1060, 700}, {1920, 1080}, {100, 380, 1060, 700}},
        PlacementCase{"taller than the desktop", {0, -50, 1060, 1500}, {1920, 1080}, {0, 0, 1060, 1080}},
        PlacementCase{"design size on a small desktop", {0, 0, 1039, 640}, {800, 600}, {0, 0, 800, 600}},
        PlacementCase{"negative top of a window that must move up", {0, -50, 100, 2000}, {800, 600},
                      {0, 0, 100, 600}}));

TEST(UsablePlacement, StoredNumbersOfAnySizeEndWhollyOnTheDesktopAndAtLeastTheDesignSize) {
    // The 32-bit extremes, held as qint64: kMax as width or height is cut to the desktop, and kMin
    // as a size gives the design size at 0, 0.
    constexpr qint64 kMin = -2147483648LL, kMax = 2147483647LL;
    const QSize design(1055, 668);
    const struct {
        const char* what;
        WindowBounds stored;
        QSize desktop;
        QRect expected;
    } cases[] = {
        {"usable stays", {100, 100, 1060, 700}, {1920, 1080}, {100, 100, 1060, 700}},
        {"the Part's steps first", {1800, 100, 1060, 700}, {1920, 1080}, {860, 100, 1060, 700}},
        {"title bar above the desktop", {100, -50, 1060, 700}, {1920, 1080}, {100, 0, 1060, 700}},
        {"far above", {100, -3000, 1060, 700}, {1920, 1080}, {100, 0, 1060, 700}},
        {"far above and tall", {100, -3000, 1060, 3500}, {1920, 1080}, {100, 0, 1060, 1080}},
        {"no width or height", {10, 20, 0, 0}, {1920, 1080}, {10, 20, 1055, 668}},
        {"smallest numbers", {kMin, kMin, kMin, kMin}, {1920, 1080}, {0, 0, 1055, 668}},
        {"largest numbers", {kMax, kMax, kMax, kMax}, {1920, 1080}, {0, 0, 1920, 1080}},
        {"far right and below", {kMax, kMax, 1060, 700}, {1920, 1080}, {860, 380, 1060, 700}},
        {"smaller than designed at the corner", {1900, 1000, 300, 200}, {1920, 1080}, {865, 412, 1055, 668}},
        {"desktop smaller than the design", {0, 0, 100, 100}, {800, 600}, {0, 0, 800, 600}},
    };
    for (const auto& c : cases) {
        // Worked row: {1900, 1000, 300, 200} is enlarged to the 1055 x 668 design size, which
        // would overrun the corner, so it moves to 1920 - 1055 = 865 and 1080 - 668 = 412.
        const QRect usable = UsableWindowRect(PlaceWindow(c.stored, c.desktop), c.desktop, design);
        EXPECT_EQ(usable, c.expected) << c.what;
    }
}

struct ViewSizeCase {
    QSize pixels;
    double ppi;
    QSize expected;
};

class ViewSizeTest : public ::testing::TestWithParam<ViewSizeCase> {};

TEST_P(ViewSizeTest, DividesByTheDensityAndRoundsHalvesToEven) {
    const ViewSizeCase& c = GetParam();
    EXPECT_EQ(ViewSizeFor(c.pixels, c.ppi), c.expected) << c.pixels.width() << "x" << c.pixels.height() << " at "
                                                        << c.ppi;
}

// Each side is pixels × 96 / ppi, halves rounded to even: 836 at 120 gives 668.8 → 669; 837 at 192
// gives 418.5 → 418, 835 gives 417.5 → 418, and 575 gives 287.5 → 288.
INSTANTIATE_TEST_SUITE_P(Density, ViewSizeTest,
                         ::testing::Values(ViewSizeCase{{836, 574}, 96, {836, 574}},
                                           ViewSizeCase{{836, 574}, 120, {669, 459}},
                                           ViewSizeCase{{836, 574}, 144, {557, 383}},
                                           ViewSizeCase{{837, 574}, 192, {418, 287}},
                                           ViewSizeCase{{835, 575}, 192, {418, 288}},
                                           ViewSizeCase{{0, 0}, 120, {0, 0}}));

}  // namespace
}  // namespace vistrel
