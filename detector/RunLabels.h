#pragma once
// The 8-connected regions of the marked runs, found while the rows are marked.
//
// A thread that marks a stretch of consecutive rows labels each row's runs as soon as
// the row is done, joining them with the row above (still in its cache): a run that
// touches no run above opens a new label, one that touches several joins their labels
// (union-find, the smaller label becoming the root). Each label sums the runs it was
// given. Once every stretch is done, the stretches are put in row order, each seam
// between two of them is joined the same way, and the sums of every label that is no
// longer a root are added to its root's.
//
// Labels are opened in reading order, so a region's root is the label of its first run
// and the regions come out in the reading order of their first runs.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

#include "MarkRun.h"

namespace vistrel {

// What a region's runs add up to.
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
    void Add(const RegionSums& other);
};

// The labels of a stretch of consecutive rows top .. bottom - 1, marked by one thread.
// Labels are numbered from 0 within the stretch; a run's label is kept in the run.
struct LabelledStretch {
    int top = 0, bottom = 0;
    std::vector<std::uint32_t> parent;  // of each label, within the stretch
    std::vector<RegionSums> sums;       // of the runs each label was given

    void Open(int firstRow);
    // Labels row `bottom`'s runs (and extends the stretch by it); `above` is the row
    // before, null for the stretch's first row.
    void AddRow(std::vector<MarkRun>& runs, const std::vector<MarkRun>* above);
};

// The stretches one thread labelled, in the order it made them. Entries from `used` on
// are kept only for their memory, so a thread that marks frame after frame allocates
// nothing once its lists have grown.
struct ThreadLabels {
    std::vector<LabelledStretch> stretches;
    std::size_t used = 0;

    // A new stretch, even where the last one ends at `firstRow`.
    LabelledStretch& Open(int firstRow);
    // Labels the runs of rows[y]: in the last stretch, against the row above, when that
    // stretch ends at y; else in a new stretch starting at y.
    void LabelRow(std::vector<std::vector<MarkRun>>& rows, int y);
};

// The regions of all stretches, once their seams are joined.
class RegionIndex {
public:
    // Puts the stretches in row order and joins them across their seams. `rows` holds the
    // labelled runs of every row (stretches tile the rows they cover without overlap).
    void Join(std::vector<ThreadLabels>& threads, const std::vector<std::vector<MarkRun>>& rows);

    // fn(sums) for every region, in the reading order of their first runs.
    template <typename Fn>
    void ForEachRegion(const std::vector<ThreadLabels>& threads, Fn&& fn) const {
        for (const auto& [thread, stretch] : order_)
            for (const RegionSums& sums : threads[thread].stretches[stretch].sums)
                if (sums.area > 0) fn(sums);
    }

private:
    std::vector<std::pair<std::size_t, std::size_t>> order_;  // (thread, stretch) by row
    std::vector<std::uint32_t> firstLabel_;  // global number of each stretch's label 0; the total last
    std::vector<std::uint32_t> parent_;      // of every label, numbered globally
};

}  // namespace vistrel
