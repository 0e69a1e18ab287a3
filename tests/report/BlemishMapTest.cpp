#include "BlemishMap.h"

#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

using namespace vistrel;

namespace {

struct CellCase {
    const char* what;
    double fx, fy;
    int column, row;  // -1: outside
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.what; }

class BlemishMapCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(BlemishMapCells, ABlemishLandsInItsCell) {
    const CellCase& c = GetParam();
    BlemishMap map(20);
    map.Add(c.fx, c.fy);
    if (c.column < 0) {
        EXPECT_EQ(map.Outside(), 1);
        EXPECT_EQ(map.Total(), 0);
        return;
    }
    EXPECT_EQ(map.Outside(), 0);
    EXPECT_EQ(map.Total(), 1);
    EXPECT_EQ(map.Count(c.column, c.row), 1) << c.what;
}

const double kDiagonal = std::sqrt(0.5);  // on the circle, 45 degrees down right

INSTANTIATE_TEST_SUITE_P(
    Edges, BlemishMapCells,
    ::testing::Values(CellCase{"top left corner", -1, -1, 0, 0}, CellCase{"centre", 0, 0, 10, 10},
                      CellCase{"right edge of the circle, fx = 1", 1, 0, 19, 10},
                      CellCase{"bottom edge of the circle, fy = 1", 0, 1, 10, 19},
                      CellCase{"left edge of the circle", -1, 0, 0, 10},
                      CellCase{"on the circle at 45 degrees", kDiagonal, kDiagonal, 17, 17},
                      CellCase{"just inside a cell's left edge", -0.8999999, 0.5, 1, 15},
                      CellCase{"just left of a cell edge", -0.9000001, 0.5, 0, 15},
                      CellCase{"beyond the right edge", 1.0000001, 0, -1, -1},
                      CellCase{"above the top", 0, -1.5, -1, -1},
                      CellCase{"not a number", std::numeric_limits<double>::quiet_NaN(), 0, -1, -1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(BlemishMap, CountsAddUpAndTheFullestCellIsKnown) {
    BlemishMap map(4);
    map.Add(0.9, 0.9);
    map.Add(0.95, 0.8);
    map.Add(-0.9, 0.9);
    map.AddToCell(0, 0, 5);
    map.AddToCell(4, 0, 2);  // no such cell: outside
    EXPECT_EQ(map.Count(3, 3), 2);
    EXPECT_EQ(map.Count(0, 3), 1);
    EXPECT_EQ(map.Count(0, 0), 5);
    EXPECT_EQ(map.Largest(), 5);
    EXPECT_EQ(map.Total(), 8);
    EXPECT_EQ(map.Outside(), 2);
}

TEST(HeatColour, EmptyCellsStandApartAndFullerCellsAreDarker) {
    EXPECT_NE(HeatColour(0, 10), HeatColour(1, 10));
    EXPECT_EQ(HeatColour(10, 10), QColor(165, 0, 38));
    EXPECT_GT(HeatColour(1, 10).lightness(), HeatColour(5, 10).lightness());
    EXPECT_GT(HeatColour(5, 10).lightness(), HeatColour(10, 10).lightness());
    EXPECT_EQ(HeatColour(0, 0), HeatColour(0, 10));
}

}  // namespace
