#pragma once
// Where on the lens the counted blemishes lie: counts in an N x N grid over the zone's
// fractions fx, fy (-1..1, the zone's circle has radius 1; -1 is the left and the top
// edge). The results window and the HTML report draw the same map.

#include <QColor>
#include <vector>

namespace vistrel {

class BlemishMap {
public:
    explicit BlemishMap(int cells = 20);

    int Cells() const { return cells_; }
    // The cell of fraction f along one axis: 0..cells-1, f = 1 (the circle's right or
    // bottom edge) in the last cell; -1 when f lies outside -1..1 (or is not a number).
    static int CellOf(double f, int cells);

    // Adds a blemish at (fx, fy); one outside the square is counted in Outside() only.
    void Add(double fx, double fy);
    // Adds `count` blemishes to cell (column, row), as a database's grouped count gives them.
    void AddToCell(int column, int row, long count);

    long Count(int column, int row) const { return counts_[std::size_t(row * cells_ + column)]; }
    long Largest() const;   // the fullest cell's count
    long Total() const;     // blemishes in the grid
    long Outside() const { return outside_; }

    // The cell's square in the unit square -1..1, as fractions: left, top, side.
    double CellLeft(int column) const { return -1.0 + 2.0 * column / cells_; }

private:
    int cells_;
    std::vector<long> counts_;
    long outside_ = 0;
};

// A heat map's colour for `count` of `largest`: a light gray-blue for an empty cell, then
// from pale yellow through orange to dark red for the fullest.
QColor HeatColour(long count, long largest);

}  // namespace vistrel
