#include "BlemishObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace vistrel {

namespace {

// Union-find over the runs, with path halving; the smaller index becomes the root so
// that a region's root is its first run in reading order.
class RunSets {
public:
    explicit RunSets(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0u); }
    std::uint32_t Find(std::uint32_t i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void Join(std::uint32_t a, std::uint32_t b) {
        a = Find(a), b = Find(b);
        if (a != b) parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::uint32_t> parent_;  // a frame has fewer than 2^32 runs (16384 x 16384 / 2)
};

struct RegionSums {
    long area = 0;
    std::int64_t twiceSumX = 0, twiceSumY = 0;  // sums of 2x + 1 and 2y + 1: the centres, doubled
    int left = 0, right = 0, top = 0, bottom = 0;
    int contrastMax = 0;
    std::int64_t contrastSum = 0;
};

// Runs of neighbouring rows touch when they overlap or meet at a corner.
bool Touch(const MarkRun& a, const MarkRun& b) { return a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1; }

}  // namespace

std::vector<Blemish> BlemishesOf(const MarkMeasurement& measurement, const InspectionSettings& settings) {
    const auto& rows = measurement.rows;
    std::vector<std::size_t> firstRun(rows.size() + 1, 0);
    for (std::size_t y = 0; y < rows.size(); ++y) firstRun[y + 1] = firstRun[y] + rows[y].size();
    RunSets sets(firstRun.back());

    for (std::size_t y = 1; y < rows.size(); ++y) {
        const auto& above = rows[y - 1];
        const auto& here = rows[y];
        std::size_t i = 0, j = 0;
        while (i < above.size() && j < here.size()) {
            if (Touch(above[i], here[j])) sets.Join(std::uint32_t(firstRun[y - 1] + i), std::uint32_t(firstRun[y] + j));
            if (above[i].x1 < here[j].x1) ++i;
            else ++j;
        }
    }

    constexpr std::uint32_t kNone = UINT32_MAX;
    std::vector<std::uint32_t> regionOfRoot(firstRun.back(), kNone);
    std::vector<RegionSums> regions;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t r = 0; r < rows[y].size(); ++r) {
            const MarkRun& run = rows[y][r];
            const std::uint32_t root = sets.Find(std::uint32_t(firstRun[y] + r));
            if (regionOfRoot[root] == kNone) {
                regionOfRoot[root] = std::uint32_t(regions.size());
                regions.push_back({0, 0, 0, run.x0, run.x1, int(y), int(y), run.contrastMax, 0});
            }
            RegionSums& s = regions[regionOfRoot[root]];
            const long length = run.x1 - run.x0 + 1;
            s.area += length;
            s.twiceSumX += std::int64_t(length) * (run.x0 + run.x1 + 1);
            s.twiceSumY += std::int64_t(length) * (2 * std::int64_t(y) + 1);
            s.left = std::min(s.left, run.x0);
            s.right = std::max(s.right, run.x1);
            s.bottom = int(y);
            s.contrastMax = std::max(s.contrastMax, run.contrastMax);
            s.contrastSum += run.contrastSum;
        }
    }

    // Largest first, equal areas in reading order: a counting sort by area, which keeps
    // the order of equal keys and costs little when a noisy picture has countless specks.
    long largest = 0;
    for (const RegionSums& s : regions) largest = std::max(largest, s.area);
    std::vector<std::uint32_t> slot(std::size_t(largest) + 2, 0);
    for (const RegionSums& s : regions) ++slot[std::size_t(largest - s.area) + 1];
    for (std::size_t i = 1; i < slot.size(); ++i) slot[i] += slot[i - 1];
    std::vector<Blemish> blemishes(regions.size());
    for (const RegionSums& s : regions) {
        Blemish& b = blemishes[slot[std::size_t(largest - s.area)]++];
        b.area = s.area;
        b.x = double(s.twiceSumX) / (2.0 * double(s.area));
        b.y = double(s.twiceSumY) / (2.0 * double(s.area));
        b.left = s.left;
        b.top = s.top;
        b.width = s.right - s.left + 1;
        b.height = s.bottom - s.top + 1;
        b.contrastMax = s.contrastMax;
        b.contrastMean = double(s.contrastSum) / double(s.area);
        if (measurement.zone) {
            const ZoneCircle& zone = *measurement.zone;
            const double distance = std::hypot(b.x - zone.cx, b.y - zone.cy);
            b.region = distance <= settings.centreFraction * zone.radius ? BlemishRegion::Centre
                                                                          : BlemishRegion::Outer;
        }
        b.counted = b.area >= settings.criteria.minArea;
    }
    return blemishes;
}

}  // namespace vistrel
