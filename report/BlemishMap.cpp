#include "BlemishMap.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vistrel {

BlemishMap::BlemishMap(int cells) : cells_(std::clamp(cells, 1, 1000)), counts_(std::size_t(cells_ * cells_), 0) {}

int BlemishMap::CellOf(double f, int cells) {
    if (!(f >= -1.0 && f <= 1.0)) return -1;  // NaN too
    // The same arithmetic as the results database's grouping (ResultsQueries), so that
    // both put a blemish on a cell edge in the same cell.
    const int cell = int(std::floor((f + 1.0) * cells / 2.0));
    return std::min(cell, cells - 1);
}

void BlemishMap::Add(double fx, double fy) {
    const int column = CellOf(fx, cells_), row = CellOf(fy, cells_);
    if (column < 0 || row < 0) {
        ++outside_;
        return;
    }
    ++counts_[std::size_t(row * cells_ + column)];
}

void BlemishMap::AddToCell(int column, int row, long count) {
    if (column < 0 || row < 0 || column >= cells_ || row >= cells_) {
        outside_ += count;
        return;
    }
    counts_[std::size_t(row * cells_ + column)] += count;
}

long BlemishMap::Largest() const { return counts_.empty() ? 0 : *std::max_element(counts_.begin(), counts_.end()); }

long BlemishMap::Total() const { return std::accumulate(counts_.begin(), counts_.end(), 0L); }

QColor HeatColour(long count, long largest) {
    if (count <= 0 || largest <= 0) return QColor(232, 236, 242);
    // A square root spreads the few-blemish cells, which are most of them, over the scale.
    const double t = std::sqrt(double(std::min(count, largest)) / double(largest));
    // Pale yellow (255, 237, 160) -> orange (253, 141, 60) -> dark red (165, 0, 38).
    auto mix = [](double a, double b, double s) { return int(std::lround(a + (b - a) * s)); };
    if (t <= 0.5) {
        const double s = t / 0.5;
        return QColor(mix(255, 253, s), mix(237, 141, s), mix(160, 60, s));
    }
    const double s = (t - 0.5) / 0.5;
    return QColor(mix(253, 165, s), mix(141, 0, s), mix(60, 38, s));
}

}  // namespace vistrel
