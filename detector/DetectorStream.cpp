#include "DetectorStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "VectorKernels.h"
#include "Vectorize.h"

namespace vistrel {

namespace {

// Calls onRun(x0, x1) for every run of columns x0..x1 (inclusive, maximal) within
// begin..end-1 whose bits are set in `masks` (MarkedColumnMasks), and returns how many
// columns there were. A run may go on from one word into the next.
template <typename OnRun>
long MarkRuns(const std::uint64_t* masks, int begin, int end, OnRun&& onRun) {
    long marked = 0;
    int runStart = -1, runEnd = -1;  // the run being extended; its end is x1 + 1
    auto add = [&](int x0, int end1) {
        marked += end1 - x0;
        if (x0 == runEnd) {
            runEnd = end1;
            return;
        }
        if (runStart >= 0) onRun(runStart, runEnd - 1);
        runStart = x0, runEnd = end1;
    };
    for (int word = begin / kMaskColumns; word * kMaskColumns < end; ++word) {
        const int base = word * kMaskColumns;
        std::uint64_t bits = masks[word];
        if (base < begin) bits &= ~std::uint64_t(0) << (begin - base);
        if (end - base < kMaskColumns) bits &= (std::uint64_t(1) << (end - base)) - 1;
        while (bits != 0) {
            const int first = std::countr_zero(bits);
            const int length = std::countr_one(bits >> first);
            add(base + first, base + first + length);
            bits = length == kMaskColumns ? 0 : bits & ~(((std::uint64_t(1) << length) - 1) << first);
        }
    }
    if (runStart >= 0) onRun(runStart, runEnd - 1);
    return marked;
}

// The run x0..x1 of marks with its contrasts: blurred gray level minus gray level.
// Most runs are a few pixels long; those of up to eight within the row's first `width`
// are measured eight lanes at once, without a loop whose end would be mispredicted.
VISTREL_ALWAYS_INLINE MarkRun MeasuredRun(const std::uint8_t* blurred, const std::uint8_t* gray, int x0, int x1, int width) {
    const int length = x1 - x0 + 1;
    if (length <= 8 && x0 + 8 <= width) {
        typedef short Lanes __attribute__((vector_size(16)));
        typedef std::uint8_t Bytes __attribute__((vector_size(8)));
        Bytes b, g;
        std::memcpy(&b, blurred + x0, sizeof b);
        std::memcpy(&g, gray + x0, sizeof g);
        const Lanes contrast = __builtin_convertvector(b, Lanes) - __builtin_convertvector(g, Lanes);
        const Lanes inRun = Lanes{0, 1, 2, 3, 4, 5, 6, 7} < short(length);
        Lanes largest = inRun ? contrast : Lanes{} - 255;
        Lanes sum = inRun ? contrast : Lanes{};  // at most 8 x 255: no overflow
        auto fold = [&](Lanes other, Lanes otherSum) {
            largest = largest > other ? largest : other;
            sum += otherSum;
        };
        fold(__builtin_shufflevector(largest, largest, 4, 5, 6, 7, 0, 1, 2, 3),
             __builtin_shufflevector(sum, sum, 4, 5, 6, 7, 0, 1, 2, 3));
        fold(__builtin_shufflevector(largest, largest, 2, 3, 0, 1, 2, 3, 0, 1),
             __builtin_shufflevector(sum, sum, 2, 3, 0, 1, 2, 3, 0, 1));
        fold(__builtin_shufflevector(largest, largest, 1, 0, 1, 0, 1, 0, 1, 0),
             __builtin_shufflevector(sum, sum, 1, 0, 1, 0, 1, 0, 1, 0));
        return MarkRun{x0, x1, largest[0], sum[0]};
    }
    MarkRun run{x0, x1, -255, 0};
    for (int x = x0; x <= x1; ++x) {
        const int contrast = int(blurred[x]) - int(gray[x]);
        run.contrastMax = std::max(run.contrastMax, contrast);
        run.contrastSum += contrast;
    }
    return run;
}

// The second pass of a whole-number amount a makes rows in groups y, y + a, ... (see
// BlurByteRowGroupToBytes), so a strip holds whole sets of kBlurGroup * a rows.
int GroupSpacing(const BlurPlan& plan) { return std::max(plan.taps[1 - kFirstBlurTap].offset, 1); }

}  // namespace

DetectorStream::DetectorStream(const DetectorJob& job, StreamOutcome& outcome, StreamWorkspace* given)
    : ownWorkspace_(given ? nullptr : std::make_unique<StreamWorkspace>()), job_(job), out_(outcome),
      plan_(job.plan), width_(job.frame.width), height_(job.frame.height), stripRows_(StripRows(plan_)) {
    StreamWorkspace& workspace = given ? *given : *ownWorkspace_;
    const int ringRows = std::max(plan_.reachBefore, 2) + stripRows_ + plan_.reachAfter + 1;
    const int stripRing = stripRows_ + 2;
    const std::size_t w = std::size_t(width_);
    workspace.passOne.resize(std::size_t(ringRows) * w);
    if (!job.gray) workspace.grayRing.resize(std::size_t(ringRows) * w);
    workspace.padded.resize(std::size_t(plan_.reachBefore) + w + std::size_t(plan_.reachAfter));
    workspace.blurred.resize(std::size_t(stripRing) * w);
    workspace.flags.resize(std::size_t(stripRing) * w);
    workspace.columns.resize(1 + w + kMaskColumns);
    workspace.masks.resize((w + kMaskColumns - 1) / kMaskColumns);
    passOne_ = {workspace.passOne.data(), ringRows, width_};
    grayRing_ = {workspace.grayRing.data(), ringRows, width_};
    blurred_ = {workspace.blurred.data(), stripRing, width_};
    flags_ = {workspace.flags.data(), stripRing, width_};
    padded_ = workspace.padded.data();
    columns_ = workspace.columns.data() + 1;
    masks_ = workspace.masks.data();
}

void DetectorStream::Start(int top) {
    next_ = std::max(top, 1);
    blurredEnd_ = next_ - 1;
    passOneEnd_ = std::max(0, blurredEnd_ - plan_.reachBefore);
}

void DetectorStream::MarkRowsUpTo(int bottom) {
    bottom = std::min(bottom, height_ - 1);
    while (next_ < bottom) {
        if (blurredEnd_ <= next_ + 1) {
            ComputeStrip(blurredEnd_);
            blurredEnd_ += stripRows_;
        } else {
            MarkRow(next_++);
        }
    }
}

int DetectorStream::StripRows(const BlurPlan& plan) {
    constexpr int kAboutStripRows = 32;
    if (!plan.wholeOffsets) return kAboutStripRows;
    const int groupRows = kBlurGroup * GroupSpacing(plan);
    return groupRows * ((kAboutStripRows + groupRows - 1) / groupRows);
}

const std::uint8_t* DetectorStream::GrayOf(int y) const {
    return job_.gray ? job_.gray + std::size_t(y) * std::size_t(width_) : grayRing_.Row(y);
}

void DetectorStream::ComputePassOne(int y) {
    GrayLevelsOfRow(job_, y, job_.gray ? nullptr : grayRing_.Row(y), padded_ + plan_.reachBefore);
    BlurAlongRow(plan_, padded_, width_, passOne_.Row(y));
}

void DetectorStream::ComputeStrip(int s) {
    const int needed = std::min(height_ - 1, s + stripRows_ - 1 + plan_.reachAfter);
    for (; passOneEnd_ <= needed; ++passOneEnd_) ComputePassOne(passOneEnd_);
    // The second pass: rows past the picture's last are worked out too, and never used.
    if (!plan_.wholeOffsets) {
        for (int y = s; y < s + stripRows_; ++y) BlurDownColumns(plan_, passOne_, height_, y, blurred_.Row(y));
    } else {
        const int a = GroupSpacing(plan_);
        std::uint8_t* outs[kBlurGroup];
        for (int block = s; block < s + stripRows_; block += kBlurGroup * a)
            for (int y = block; y < block + a; ++y) {
                for (int j = 0; j < kBlurGroup; ++j) outs[j] = blurred_.Row(y + j * a);
                BlurDownColumnsGrouped(plan_, passOne_, height_, y, a, outs);
            }
    }
    for (int y = s; y < std::min(s + stripRows_, height_); ++y)
        FlagRow(blurred_.Row(y), GrayOf(y), width_, job_.threshold, flags_.Row(y));
}

void DetectorStream::MarkRow(int m) {
    if (job_.grayCopy) std::memcpy(job_.grayCopy + std::size_t(m) * std::size_t(width_), GrayOf(m), std::size_t(width_));
    if (job_.measurement) job_.levelGeometry->AddRow(GrayOf(m), m, out_.levels);
    int begin = 1, end = width_ - 1;
    if (job_.zone) {
        const RowSpan inside = CircleRowSpan(*job_.zone, m, width_);
        begin = std::max(begin, inside.begin);
        end = std::min(end, inside.end);
    }
    if (begin < end) MarkedColumns(flags_.Row(m - 1), flags_.Row(m), flags_.Row(m + 1), width_, columns_, masks_);
    if (!job_.measurement) {
        out_.marked += MarkRuns(masks_, begin, end, [&](int x0, int x1) { out_.pending.push_back({m, x0, x1}); });
        return;
    }
    std::vector<MarkRun>& runs = job_.measurement->rows[std::size_t(m)];
    const std::uint8_t* blurred = blurred_.Row(m);
    const std::uint8_t* gray = GrayOf(m);
    out_.marked += MarkRuns(masks_, begin, end,
                            [&](int x0, int x1) { runs.push_back(MeasuredRun(blurred, gray, x0, x1, width_)); });
    // The row above is this stream's own unless m starts a stretch.
    out_.labels->LabelRow(job_.measurement->rows, m);
}

}  // namespace vistrel
