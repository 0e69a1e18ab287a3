#include "DetectorBand.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "BlemishDetector.h"
#include "VectorKernels.h"
#include "Vectorize.h"

namespace vistrel {

namespace {

VISTREL_VECTOR_CLONES void FlagRow(const std::uint8_t* blurred, const std::uint8_t* gray, int width,
                                   int threshold, std::uint8_t* flags) {
    for (int x = 0; x < width; ++x) flags[x] = (int(blurred[x]) - int(gray[x])) > threshold;
}

// Flag counts of the 3x3 blocks of one row: counts[x] for x = 1..width-2 (each 0..9).
VISTREL_VECTOR_CLONES void CountRow(const std::uint8_t* above, const std::uint8_t* here,
                                    const std::uint8_t* below, int width, std::uint8_t* columns,
                                    std::uint8_t* counts) {
    for (int x = 0; x < width; ++x) columns[x] = std::uint8_t(above[x] + here[x] + below[x]);
    for (int x = 1; x + 1 < width; ++x) counts[x] = std::uint8_t(columns[x - 1] + columns[x] + columns[x + 1]);
}

VISTREL_VECTOR_CLONES void LevelsOfRow(const std::uint8_t* gray, int width, float* levels) {
    for (int x = 0; x < width; ++x) levels[x] = float(gray[x]);
}

// Calls onRun(x0, x1) for every run of columns x0..x1 (inclusive, maximal) within
// begin..end-1 whose counts are 5 or more, and returns how many columns there were.
// Eight counts are tested at once: adding 123 to a count of 0..9 sets its top bit
// exactly when the count is at least 5, and no byte carries into the next.
template <typename OnRun>
long MarkRuns(const std::uint8_t* counts, int begin, int end, OnRun&& onRun) {
    constexpr std::uint64_t kLift = 0x7B7B7B7B7B7B7B7Bull;
    constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
    constexpr std::uint64_t kGather = 0x0102040810204080ull;  // the eight top bits into one byte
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
    int x = begin;
    for (; x + 8 <= end; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, counts + x, sizeof eight);
        const std::uint64_t hits = (eight + kLift) & kTopBits;
        if (hits == 0) continue;
        unsigned bits = unsigned(((hits >> 7) * kGather) >> 56);  // bit i: column x + i
        while (bits != 0) {
            const int first = std::countr_zero(bits);
            const int length = std::countr_one(bits >> first);
            add(x + first, x + first + length);
            bits &= ~(((1u << length) - 1u) << first);
        }
    }
    for (; x < end; ++x)
        if (counts[x] >= 5) add(x, x + 1);
    if (runStart >= 0) onRun(runStart, runEnd - 1);
    return marked;
}

void PaintRun(std::uint8_t* row, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) std::memcpy(row + x * kBytesPerPixel, kMarkBytes, kBytesPerPixel);
}

// The run x0..x1 of marks with its contrasts: blurred gray level minus gray level.
MarkRun MeasuredRun(const std::uint8_t* blurred, const std::uint8_t* gray, int x0, int x1) {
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

int StripRows(const BlurPlan& plan) {
    constexpr int kAboutStripRows = 32;
    if (!plan.wholeOffsets) return kAboutStripRows;
    const int groupRows = kBlurGroup * GroupSpacing(plan);
    return groupRows * ((kAboutStripRows + groupRows - 1) / groupRows);
}

// Working memory of one band, kept by its thread from call to call.
struct BandWorkspace {
    std::vector<std::uint8_t> passOne;   // ring of first-pass rows
    std::vector<std::uint8_t> grayRing;  // ring of gray rows, beside them
    std::vector<float> padded;           // one row of levels with its borders repeated
    std::vector<std::uint8_t> blurred;   // the strip's blurred rows after the previous strip's last
    std::vector<std::uint8_t> flags;     // three rows: row y in slot y % 3
    std::vector<std::uint8_t> columns, counts;
};

class Band {
public:
    Band(const DetectorJob& job, const BandRows& rows, BandOutcome& outcome, BandWorkspace& workspace)
        : job_(job), rows_(rows), out_(outcome), plan_(job.plan), width_(job.frame.width),
          height_(job.frame.height), stripRows_(StripRows(plan_)),
          ringRows_(std::max(plan_.reachBefore, 1) + stripRows_ + plan_.reachAfter + 1) {
        const std::size_t w = std::size_t(width_);
        workspace.passOne.resize(std::size_t(ringRows_) * w);
        if (!job.gray) workspace.grayRing.resize(std::size_t(ringRows_) * w);
        workspace.padded.resize(std::size_t(plan_.reachBefore) + w + std::size_t(plan_.reachAfter));
        workspace.blurred.resize(std::size_t(stripRows_ + 1) * w);
        workspace.flags.resize(3 * w);
        workspace.columns.resize(w);
        workspace.counts.resize(w);
        passOne_ = workspace.passOne.data();
        grayRing_ = workspace.grayRing.data();
        padded_ = workspace.padded.data();
        blurred_ = workspace.blurred.data();
        flags_ = workspace.flags.data();
        columns_ = workspace.columns.data();
        counts_ = workspace.counts.data();
    }

    void Run() {
        out_ = BandOutcome{};
        const int blurredTop = std::max(0, rows_.top - 1);
        const int blurredBottom = std::min(height_, rows_.bottom + 1);
        int nextPassOneRow = std::max(0, blurredTop - plan_.reachBefore);
        for (int s = blurredTop; s < blurredBottom; s += stripRows_) {
            const int needed = std::min(height_ - 1, s + stripRows_ - 1 + plan_.reachAfter);
            for (; nextPassOneRow <= needed; ++nextPassOneRow) ComputePassOne(nextPassOneRow);
            ComputePassTwo(s);
            const int stripEnd = std::min(s + stripRows_, blurredBottom);
            for (int y = s; y < stripEnd; ++y) {
                FlagRow(BlurredRow(s, y), GrayOf(y), width_, job_.threshold, FlagsOf(y));
                if (job_.measurement && y >= rows_.top && y < rows_.bottom)
                    job_.levelGeometry->AddRow(GrayOf(y), y, out_.levels);
                const int m = y - 1;  // its three flag rows are now known
                if (m >= std::max(rows_.top, 1) && m < std::min(rows_.bottom, height_ - 1)) MarkRow(s, m);
            }
            std::memcpy(blurred_, BlurredRow(s, stripEnd - 1), std::size_t(width_));
        }
    }

private:
    std::uint8_t* RingRow(std::uint8_t* ring, int y) const {
        return ring + std::size_t(y % ringRows_) * std::size_t(width_);
    }
    // First-pass row y; rows outside the picture repeat its border rows.
    const std::uint8_t* PassOneRow(int y) const { return RingRow(passOne_, std::clamp(y, 0, height_ - 1)); }
    const std::uint8_t* GrayOf(int y) const {
        return job_.gray ? job_.gray + std::size_t(y) * std::size_t(width_) : RingRow(grayRing_, y);
    }
    // Blurred row y while the strip starting at row s is worked on (s - 1 is kept).
    std::uint8_t* BlurredRow(int s, int y) const {
        return blurred_ + std::size_t(y - s + 1) * std::size_t(width_);
    }
    std::uint8_t* FlagsOf(int y) const { return flags_ + std::size_t(y % 3) * std::size_t(width_); }

    void ComputePassOne(int y) {
        if (!job_.gray) GrayRow(job_.frame.row(y), width_, RingRow(grayRing_, y));
        float* levels = padded_ + plan_.reachBefore;
        LevelsOfRow(GrayOf(y), width_, levels);
        std::fill(padded_, levels, levels[0]);
        std::fill(levels + width_, levels + width_ + plan_.reachAfter, levels[width_ - 1]);
        const float* lo[kBlurTapCount];
        const float* hi[kBlurTapCount];
        for (int t = 0; t < kBlurTapCount; ++t) {
            lo[t] = levels + plan_.taps[t].offset;
            hi[t] = lo[t] + 1;
        }
        BlurRowToBytes(plan_, lo, hi, width_, RingRow(passOne_, y));
    }

    // Blurred rows s .. s + stripRows - 1 (those past the band are worked out and unused).
    void ComputePassTwo(int s) {
        if (!plan_.wholeOffsets) {
            const std::uint8_t* lo[kBlurTapCount];
            const std::uint8_t* hi[kBlurTapCount];
            for (int y = s; y < s + stripRows_; ++y) {
                for (int t = 0; t < kBlurTapCount; ++t) {
                    lo[t] = PassOneRow(y + plan_.taps[t].offset);
                    hi[t] = PassOneRow(y + plan_.taps[t].offset + 1);
                }
                BlurByteRowToBytes(plan_, lo, hi, width_, BlurredRow(s, y));
            }
            return;
        }
        const int a = GroupSpacing(plan_);
        const std::uint8_t* rows[kBlurGroupRows];
        std::uint8_t* outs[kBlurGroup];
        for (int block = s; block < s + stripRows_; block += kBlurGroup * a)
            for (int y = block; y < block + a; ++y) {
                for (int r = 0; r < kBlurGroupRows; ++r) rows[r] = PassOneRow(y + (r + kFirstBlurTap) * a);
                for (int j = 0; j < kBlurGroup; ++j) outs[j] = BlurredRow(s, y + j * a);
                BlurByteRowGroupToBytes(plan_, rows, width_, outs);
            }
    }

    // Row m, whose flag rows m - 1, m and m + 1 are known.
    void MarkRow(int s, int m) {
        CountRow(FlagsOf(m - 1), FlagsOf(m), FlagsOf(m + 1), width_, columns_, counts_);
        int begin = 1, end = width_ - 1;
        if (job_.zone) {
            const RowSpan inside = CircleRowSpan(*job_.zone, m, width_);
            begin = std::max(begin, inside.begin);
            end = std::min(end, inside.end);
        }
        const bool paintNow = m > rows_.sharedAbove && m < rows_.sharedBelow;
        std::uint8_t* pixels = job_.frame.row(m);
        if (!job_.measurement) {
            if (paintNow)
                out_.marked += MarkRuns(counts_, begin, end, [&](int x0, int x1) { PaintRun(pixels, x0, x1); });
            else
                out_.marked += MarkRuns(counts_, begin, end, [&](int x0, int x1) { out_.pending.push_back({m, x0, x1}); });
            return;
        }
        std::vector<MarkRun>& runs = job_.measurement->rows[std::size_t(m)];
        const std::uint8_t* blurred = m >= s ? BlurredRow(s, m) : blurred_;
        const std::uint8_t* gray = GrayOf(m);
        out_.marked += MarkRuns(counts_, begin, end, [&](int x0, int x1) {
            if (paintNow)
                PaintRun(pixels, x0, x1);
            else
                out_.pending.push_back({m, x0, x1});
            runs.push_back(MeasuredRun(blurred, gray, x0, x1));
        });
    }

    const DetectorJob& job_;
    const BandRows& rows_;
    BandOutcome& out_;
    const BlurPlan& plan_;
    const int width_, height_;
    const int stripRows_;
    const int ringRows_;
    std::uint8_t* passOne_;
    std::uint8_t* grayRing_;
    float* padded_;
    std::uint8_t* blurred_;
    std::uint8_t* flags_;
    std::uint8_t* columns_;
    std::uint8_t* counts_;
};

}  // namespace

RowRange FrameRowsReadByBand(const DetectorJob& job, int top, int bottom) {
    const int height = job.frame.height;
    const int stripRows = StripRows(job.plan);
    const int blurredTop = std::max(0, top - 1);
    const int blurredBottom = std::min(height, bottom + 1);
    if (job.gray || blurredTop >= blurredBottom) return {0, -1};
    const int lastStrip = blurredTop + (blurredBottom - 1 - blurredTop) / stripRows * stripRows;
    return {std::max(0, blurredTop - job.plan.reachBefore),
            std::min(height - 1, lastStrip + stripRows - 1 + job.plan.reachAfter)};
}

void RunDetectorBand(const DetectorJob& job, const BandRows& rows, BandOutcome& outcome) {
    static thread_local BandWorkspace workspace;
    Band(job, rows, outcome, workspace).Run();
}

void PaintRuns(BitmapView frame, const std::vector<PendingRun>& runs) {
    for (const PendingRun& run : runs) PaintRun(frame.row(run.y), run.x0, run.x1);
}

}  // namespace vistrel
