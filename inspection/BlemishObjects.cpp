#include "BlemishObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include <omp.h>

#include "HelperThreads.h"

namespace vistrel {

namespace {

struct RegionSums {
    long area = 0;
    std::int64_t twiceSumX = 0, twiceSumY = 0;  // sums of 2x + 1 and 2y + 1: the centres, doubled
    int left = 0, right = 0, top = 0, bottom = 0;
    int contrastMax = 0;
    std::int64_t contrastSum = 0;

    void Add(const MarkRun& run, int y) {
        const long length = run.x1 - run.x0 + 1;
        if (area == 0) left = run.x0, right = run.x1, top = bottom = y, contrastMax = run.contrastMax;
        area += length;
        twiceSumX += std::int64_t(length) * (run.x0 + run.x1 + 1);
        twiceSumY += std::int64_t(length) * (2 * std::int64_t(y) + 1);
        left = std::min(left, run.x0), right = std::max(right, run.x1);
        top = std::min(top, y), bottom = std::max(bottom, y);
        contrastMax = std::max(contrastMax, run.contrastMax);
        contrastSum += run.contrastSum;
    }
    void Add(const RegionSums& o) {
        area += o.area, twiceSumX += o.twiceSumX, twiceSumY += o.twiceSumY, contrastSum += o.contrastSum;
        left = std::min(left, o.left), right = std::max(right, o.right);
        top = std::min(top, o.top), bottom = std::max(bottom, o.bottom);
        contrastMax = std::max(contrastMax, o.contrastMax);
    }
};

// Runs of neighbouring rows touch when they overlap or meet at a corner.
bool Touch(const MarkRun& a, const MarkRun& b) { return a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1; }

// Union-find over the runs, numbered in reading order, with path halving. The smaller
// index becomes the root, so a region's root is its first run and every run's parent
// comes before it.
std::uint32_t Find(std::uint32_t* parent, std::uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

void Join(std::uint32_t* parent, std::uint32_t a, std::uint32_t b) {
    a = Find(parent, a), b = Find(parent, b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
}

// The regions of the runs, measured.
//
// The rows are cut into one chunk per thread. Each chunk joins the runs of its own rows
// (touching only its own entries of the parent array) and sums them into parts, one per
// root within the chunk. The rows on the seams between chunks are then joined, and each
// part whose root lies in an earlier chunk is added to that root's part.
class RegionFinder {
public:
    // Finds and measures the regions of the runs; ForEachRegion then visits them.
    void Label(const std::vector<std::vector<MarkRun>>& rows) {
        rows_ = &rows;
        firstRun_.assign(rows.size() + 1, 0);
        for (std::size_t y = 0; y < rows.size(); ++y) firstRun_[y + 1] = firstRun_[y] + rows[y].size();
        const std::size_t runCount = firstRun_.back();
        parent_.resize(runCount);  // a frame has fewer than 2^32 runs (16384 x 16384 / 2)
        partOf_.resize(runCount);
        constexpr std::size_t kRunsWorthThreading = 4096;
        const int chunkCount = runCount >= kRunsWorthThreading ? std::max(1, omp_get_max_threads()) : 1;
        chunkRows_.clear();
        chunkFirstRun_.clear();
        // Chunks of about equal numbers of runs: the marks of a picture may crowd into a
        // few of its rows.
        for (int c = 0; c <= chunkCount; ++c) {
            const std::size_t target = runCount * std::size_t(c) / std::size_t(chunkCount);
            const std::size_t row = std::size_t(std::lower_bound(firstRun_.begin(), firstRun_.end() - 1, target) - firstRun_.begin());
            chunkRows_.push_back(c == chunkCount ? rows.size() : row);
            chunkFirstRun_.push_back(firstRun_[chunkRows_.back()]);
        }
        parts_.resize(std::size_t(chunkCount));

        HelperThreads::Shared().ForEach(chunkCount, [this](int c) { SumChunk(c); });

        for (int c = 1; c < chunkCount; ++c)
            if (chunkRows_[c] > 0 && chunkRows_[c] < rows.size()) JoinRows(chunkRows_[c]);

        // A part whose root moved on across a seam (to an earlier chunk, or to an earlier
        // part of its own chunk through a later one) is added to the part of that root.
        std::uint32_t* parent = parent_.data();
        for (int c = 0; c < chunkCount; ++c)
            for (Part& part : parts_[std::size_t(c)]) {
                const std::uint32_t root = Find(parent, part.root);
                if (root == part.root) continue;
                PartAt(root).sums.Add(part.sums);
                part.sums.area = 0;
            }
    }

    // fn(sums) for every region, in the reading order of their first runs.
    template <typename Fn>
    void ForEachRegion(Fn&& fn) const {
        for (const std::vector<Part>& parts : parts_)
            for (const Part& part : parts)
                if (part.sums.area > 0) fn(part.sums);
    }

private:
    struct Part {
        std::uint32_t root;
        RegionSums sums;
    };

    void JoinRows(std::size_t y) {
        const auto& above = (*rows_)[y - 1];
        const auto& here = (*rows_)[y];
        const std::size_t aboveFirst = firstRun_[y - 1], hereFirst = firstRun_[y];
        std::size_t i = 0, j = 0;
        while (i < above.size() && j < here.size()) {
            if (Touch(above[i], here[j])) Join(parent_.data(), std::uint32_t(aboveFirst + i), std::uint32_t(hereFirst + j));
            if (above[i].x1 < here[j].x1) ++i;
            else ++j;
        }
    }

    Part& PartAt(std::uint32_t root) {
        const std::size_t chunk =
            std::size_t(std::upper_bound(chunkFirstRun_.begin(), chunkFirstRun_.end(), root) - chunkFirstRun_.begin()) - 1;
        return parts_[chunk][partOf_[root]];
    }

    void SumChunk(int c) {
        const std::size_t top = chunkRows_[c], bottom = chunkRows_[c + 1];
        std::uint32_t* parent = parent_.data();
        for (std::size_t i = firstRun_[top]; i < firstRun_[bottom]; ++i) parent[i] = std::uint32_t(i);
        for (std::size_t y = top + 1; y < bottom; ++y) JoinRows(y);
        std::vector<Part>& parts = parts_[std::size_t(c)];
        parts.clear();
        for (std::size_t y = top; y < bottom; ++y)
            for (std::size_t r = 0; r < (*rows_)[y].size(); ++r) {
                const std::size_t i = firstRun_[y] + r;
                parent[i] = parent[parent[i]];  // its parent already points at the root
                if (parent[i] == i) {
                    partOf_[i] = std::uint32_t(parts.size());
                    parts.push_back({std::uint32_t(i), {}});
                }
                parts[partOf_[parent[i]]].sums.Add((*rows_)[y][r], int(y));
            }
    }

    const std::vector<std::vector<MarkRun>>* rows_ = nullptr;
    std::vector<std::size_t> firstRun_;       // row y's first run; one more entry at the end
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> partOf_;       // at a chunk's root: its part in the chunk's list
    std::vector<std::size_t> chunkRows_;      // chunk c: rows chunkRows_[c] .. chunkRows_[c + 1] - 1
    std::vector<std::size_t> chunkFirstRun_;  // and its first run
    std::vector<std::vector<Part>> parts_;    // each chunk's parts
};

}  // namespace

std::vector<Blemish> BlemishesOf(const MarkMeasurement& measurement, const InspectionSettings& settings) {
    static thread_local RegionFinder finder;  // keeps its memory from call to call
    finder.Label(measurement.rows);

    // Largest first, equal areas in reading order: a counting sort by area, which keeps
    // the order of equal keys and costs little when a noisy picture has countless specks.
    // One huge region (a flat picture at threshold 0 or below) would make the counting
    // array as long as its area, so a few large regions are sorted by comparison instead.
    long largest = 0;
    std::size_t count = 0;
    finder.ForEachRegion([&](const RegionSums& s) { largest = std::max(largest, s.area), ++count; });
    const bool countingSort = std::size_t(largest) <= 8 * count + 65536;
    std::vector<std::uint32_t> slot;
    if (countingSort) {
        slot.assign(std::size_t(largest) + 2, 0);
        finder.ForEachRegion([&](const RegionSums& s) { ++slot[std::size_t(largest - s.area) + 1]; });
        for (std::size_t i = 1; i < slot.size(); ++i) slot[i] += slot[i - 1];
    }
    std::vector<Blemish> blemishes(count);
    std::size_t next = 0;
    finder.ForEachRegion([&](const RegionSums& s) {
        Blemish& b = blemishes[countingSort ? slot[std::size_t(largest - s.area)]++ : next++];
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
    });
    if (!countingSort)
        std::stable_sort(blemishes.begin(), blemishes.end(),
                         [](const Blemish& a, const Blemish& b) { return a.area > b.area; });
    return blemishes;
}

}  // namespace vistrel
