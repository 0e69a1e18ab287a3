/*
 * Groups the rows' marked runs into 8-connected regions with union-find. Each thread labels its
 * runs of consecutive rows top down into LabelledStretch objects, each with local labels and
 * per-label sums. RegionIndex::Join then numbers all labels globally in order of each stretch's
 * first row. It joins regions across the seams where stretches meet and folds each non-root
 * label's sums into its root.
 */
#include "RunLabels.h"

#include <algorithm>

namespace vistrel {

namespace {

constexpr std::uint32_t kNoLabel = ~std::uint32_t(0);

// Union-find with path halving.
std::uint32_t Find(std::uint32_t* parent, std::uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// Joins the sets of two roots; the smaller becomes the root of both. Returns it.
std::uint32_t JoinRoots(std::uint32_t* parent, std::uint32_t a, std::uint32_t b) {
    // Keeping the smaller label as root makes each region's root its lowest label, the one from
    // its earliest stretch.
    const std::uint32_t root = std::min(a, b);
    parent[std::max(a, b)] = root;
    return root;
}

// fn(run, first, end) for every run of `here`, with the runs of the row above that touch
// it (they overlap it or meet it at a corner): always a contiguous part first .. end - 1
// of the row above, since both rows' runs are in order and apart.
template <typename Runs, typename Fn>
void ForEachRunWithTouching(const std::vector<MarkRun>* above, Runs& here, Fn&& fn) {
    const MarkRun* first = above ? above->data() : nullptr;
    const MarkRun* const aboveEnd = above ? first + above->size() : nullptr;
    for (auto& run : here) {
        while (first != aboveEnd && first->x1 + 1 < run.x0) ++first;
        const MarkRun* end = first;
        while (end != aboveEnd && end->x0 <= run.x1 + 1) ++end;
        fn(run, first, end);
    }
}

}  // namespace

void RegionSums::Add(const RegionSums& o) {
    area += o.area, twiceSumX += o.twiceSumX, twiceSumY += o.twiceSumY, contrastSum += o.contrastSum;
    left = std::min(left, o.left), right = std::max(right, o.right);
    top = std::min(top, o.top), bottom = std::max(bottom, o.bottom);
    contrastMax = std::max(contrastMax, o.contrastMax);
}

// clear keeps the vectors' capacity for reuse. bottom is one past the last row added, so top ==
// bottom means the stretch has no rows yet.
void LabelledStretch::Open(int firstRow) {
    top = bottom = firstRow;
    parent.clear();
    sums.clear();
}

void LabelledStretch::AddRow(std::vector<MarkRun>& runs, const std::vector<MarkRun>* above) {
    const int y = bottom++;
    ForEachRunWithTouching(above, runs, [&](MarkRun& run, const MarkRun* first, const MarkRun* end) {
        std::uint32_t label = kNoLabel;
        for (const MarkRun* a = first; a != end; ++a) {
            const std::uint32_t root = Find(parent.data(), a->label);
            // Every touching region above is joined into one. After the loop, label is the
            // smallest of their roots, or kNoLabel when no run above touches.
            label = label == kNoLabel ? root : root == label ? label : JoinRoots(parent.data(), label, root);
        }
        if (label == kNoLabel) {
            label = std::uint32_t(sums.size());
            parent.push_back(label);
            sums.emplace_back();
        }
        run.label = label;
        // The sums go to the label that is the root at this moment. A later run in this row may
        // still join it under another root; Join moves such sums afterwards.
        sums[label].Add(run, y);
    });
}

LabelledStretch& ThreadLabels::Open(int firstRow) {
    if (used == stretches.size()) stretches.emplace_back();
    LabelledStretch& stretch = stretches[used++];
    stretch.Open(firstRow);
    return stretch;
}

void ThreadLabels::LabelRow(std::vector<std::vector<MarkRun>>& rows, int y) {
    // The last stretch continues only when it ended just above row y. Otherwise a new stretch
    // starts, and its first row gets no row above, which leaves that seam to Join.
    LabelledStretch& stretch = used > 0 && stretches[used - 1].bottom == y ? stretches[used - 1] : Open(y);
    stretch.AddRow(rows[std::size_t(y)], y > stretch.top ? &rows[std::size_t(y) - 1] : nullptr);
}

void RegionIndex::Join(std::vector<ThreadLabels>& threads, const std::vector<std::vector<MarkRun>>& rows) {
    order_.clear();
    for (std::size_t t = 0; t < threads.size(); ++t)
        for (std::size_t s = 0; s < threads[t].used; ++s)
            if (threads[t].stretches[s].bottom > threads[t].stretches[s].top) order_.push_back({t, s});
    auto stretchOf = [&](std::pair<std::size_t, std::size_t> at) -> LabelledStretch& {
        return threads[at.first].stretches[at.second];
    };
    auto stretchAt = [&](std::size_t k) -> LabelledStretch& { return stretchOf(order_[k]); };
    // Stretches from different threads interleave, so they are ordered by first row for both the
    // numbering and the seams.
    std::sort(order_.begin(), order_.end(), [&](auto a, auto b) { return stretchOf(a).top < stretchOf(b).top; });

    // Every label numbered globally, stretch after stretch.
    firstLabel_.assign(order_.size() + 1, 0);
    // firstLabel_ is a prefix sum: stretches with 3 and 2 labels give 0, 3, 5, so local label 1 of
    // the second stretch is global label 4.
    for (std::size_t k = 0; k < order_.size(); ++k)
        firstLabel_[k + 1] = firstLabel_[k] + std::uint32_t(stretchAt(k).parent.size());
    parent_.resize(firstLabel_.back());
    for (std::size_t k = 0; k < order_.size(); ++k) {
        const std::vector<std::uint32_t>& local = stretchAt(k).parent;
        const std::uint32_t offset = firstLabel_[k];
        std::uint32_t* global = parent_.data() + offset;
        for (std::size_t i = 0; i < local.size(); ++i) global[i] = local[i] + offset;
    }

    // The seams: the first row of each stretch against the last of the one before.
    std::uint32_t* parent = parent_.data();
    for (std::size_t k = 1; k < order_.size(); ++k) {
        const int seam = stretchAt(k).top;
        if (stretchAt(k - 1).bottom != seam) continue;
        const std::uint32_t aboveOffset = firstLabel_[k - 1], hereOffset = firstLabel_[k];
        ForEachRunWithTouching(&rows[std::size_t(seam) - 1], rows[std::size_t(seam)],
                               [&](const MarkRun& run, const MarkRun* first, const MarkRun* end) {
                                   // The labels stored in the runs are local, which is why the
                                   // offsets are added; the above row's labels belong to the
                                   // previous stretch.
                                   std::uint32_t label = Find(parent, hereOffset + run.label);
                                   for (const MarkRun* a = first; a != end; ++a) {
                                       const std::uint32_t root = Find(parent, aboveOffset + a->label);
                                       if (root != label) label = JoinRoots(parent, label, root);
                                   }
                               });
    }

    // Each label that is not a root gives its sums to its root, which comes before it.
    for (std::size_t k = 0; k < order_.size(); ++k) {
        std::vector<RegionSums>& sums = stretchAt(k).sums;
        for (std::uint32_t i = 0; i < sums.size(); ++i) {
            const std::uint32_t label = firstLabel_[k] + i;
            const std::uint32_t root = Find(parent, label);
            if (root == label) continue;
            // upper_bound finds the stretch that owns root. With firstLabel_ 0, 3, 5, root 3 lies
            // in stretch 1 as its local label 0.
            const std::size_t rootStretch =
                std::size_t(std::upper_bound(firstLabel_.begin(), firstLabel_.end(), root) - firstLabel_.begin()) - 1;
            stretchAt(rootStretch).sums[root - firstLabel_[rootStretch]].Add(sums[i]);
            // The zeroed area marks a label whose sums now live in its root, so they are not
            // counted twice.
            sums[i].area = 0;
        }
    }
}

}  // namespace vistrel
