#include "DetectorStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "BlemishDetector.h"
#include "VectorKernels.h"
#include "Vectorize.h"

namespace vistrel {

namespace {

// flags[x] = blurred[x] - gray[x] > threshold, worked out in bytes (saturating
// subtractions, a whole vector of pixels an instruction) rather than in ints, which the
// compiler widens to four times as many lanes.
VISTREL_VECTOR_CLONES void FlagRow(const std::uint8_t* blurred, const std::uint8_t* gray, int width,
                                   int threshold, std::uint8_t* flags) {
    if (threshold >= 255 || threshold < -255) {  // the difference lies in -255..255
        std::memset(flags, threshold < 0, std::size_t(width));
    } else if (threshold >= 0) {  // only a positive difference can exceed it
        const auto limit = std::uint8_t(threshold);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t darker = blurred[x] > gray[x] ? std::uint8_t(blurred[x] - gray[x]) : 0;
            flags[x] = darker > limit;
        }
    } else {  // flagged unless the pixel is brighter by -threshold or more
        const auto limit = std::uint8_t(-threshold);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t brighter = gray[x] > blurred[x] ? std::uint8_t(gray[x] - blurred[x]) : 0;
            flags[x] = brighter < limit;
        }
    }
}

// The flags of each column of a row's 3x3 blocks: columns[x] for x = 0..width-1 (each 0..3).
VISTREL_VECTOR_CLONES void ColumnSums(const std::uint8_t* above, const std::uint8_t* here, const std::uint8_t* below,
                                      int width, std::uint8_t* columns) {
    for (int x = 0; x < width; ++x) columns[x] = std::uint8_t(above[x] + here[x] + below[x]);
}

VISTREL_VECTOR_CLONES void LevelsOfRow(const std::uint8_t* gray, int width, float* levels) {
    for (int x = 0; x < width; ++x) levels[x] = float(gray[x]);
}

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

void PaintRun(std::uint8_t* row, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) std::memcpy(row + x * kBytesPerPixel, kMarkBytes, kBytesPerPixel);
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


// Working memory of a stream, kept by its thread from call to call.
struct StreamWorkspace {
    std::vector<std::uint8_t> passOne;   // ring of first-pass rows
    std::vector<std::uint8_t> grayRing;  // ring of gray rows, beside them
    std::vector<float> padded;           // one row of levels with its borders repeated
    std::vector<std::uint8_t> blurred;   // ring of blurred rows
    std::vector<std::uint8_t> flags;     // ring of flag rows, beside them
    std::vector<std::uint8_t> columns;  // with a byte before and a mask word after (MarkedColumnMasks)
    std::vector<std::uint64_t> masks;
};

}  // namespace

struct DetectorStream::Workspace : StreamWorkspace {};

DetectorStream::DetectorStream(const DetectorJob& job, StreamOutcome& outcome)
    : job_(job), out_(outcome), plan_(job.plan), width_(job.frame.width), height_(job.frame.height),
      stripRows_(StripRows(plan_)),
      ringRows_(std::max(plan_.reachBefore, 2) + stripRows_ + plan_.reachAfter + 1),
      stripRing_(stripRows_ + 2) {
    static thread_local Workspace workspace;
    const std::size_t w = std::size_t(width_);
    workspace.passOne.resize(std::size_t(ringRows_) * w);
    if (!job.gray) workspace.grayRing.resize(std::size_t(ringRows_) * w);
    workspace.padded.resize(std::size_t(plan_.reachBefore) + w + std::size_t(plan_.reachAfter));
    workspace.blurred.resize(std::size_t(stripRing_) * w);
    workspace.flags.resize(std::size_t(stripRing_) * w);
    workspace.columns.resize(1 + w + kMaskColumns);
    workspace.masks.resize((w + kMaskColumns - 1) / kMaskColumns);
    passOne_ = workspace.passOne.data();
    grayRing_ = workspace.grayRing.data();
    padded_ = workspace.padded.data();
    blurred_ = workspace.blurred.data();
    flags_ = workspace.flags.data();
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

std::uint8_t* DetectorStream::RingRow(std::uint8_t* ring, int y) const {
    return ring + std::size_t(y % ringRows_) * std::size_t(width_);
}

const std::uint8_t* DetectorStream::PassOneRow(int y) const {
    return RingRow(passOne_, std::clamp(y, 0, height_ - 1));
}

const std::uint8_t* DetectorStream::GrayOf(int y) const {
    return job_.gray ? job_.gray + std::size_t(y) * std::size_t(width_) : RingRow(grayRing_, y);
}

std::uint8_t* DetectorStream::BlurredOf(int y) const {
    return blurred_ + std::size_t(y % stripRing_) * std::size_t(width_);
}

std::uint8_t* DetectorStream::FlagsOf(int y) const {
    return flags_ + std::size_t(y % stripRing_) * std::size_t(width_);
}

void DetectorStream::ComputePassOne(int y) {
    float* levels = padded_ + plan_.reachBefore;
    if (job_.gray) {
        LevelsOfRow(GrayOf(y), width_, levels);
    } else {
        // The frame is the one thing read from memory: the next row is asked for on the
        // way, so that it arrives while this one is blurred (the processor's own
        // prefetcher stops at each page's end, and a row spans only two or four pages).
        GrayRowWithLevels(job_.frame.row(y), width_, RingRow(grayRing_, y), levels,
                          y + 1 < height_ ? job_.frame.row(y + 1) : nullptr);
    }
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

void DetectorStream::ComputeStrip(int s) {
    const int needed = std::min(height_ - 1, s + stripRows_ - 1 + plan_.reachAfter);
    for (; passOneEnd_ <= needed; ++passOneEnd_) ComputePassOne(passOneEnd_);
    // The second pass: rows past the picture's last are worked out too, and never used.
    if (!plan_.wholeOffsets) {
        const std::uint8_t* lo[kBlurTapCount];
        const std::uint8_t* hi[kBlurTapCount];
        for (int y = s; y < s + stripRows_; ++y) {
            for (int t = 0; t < kBlurTapCount; ++t) {
                lo[t] = PassOneRow(y + plan_.taps[t].offset);
                hi[t] = PassOneRow(y + plan_.taps[t].offset + 1);
            }
            BlurByteRowToBytes(plan_, lo, hi, width_, BlurredOf(y));
        }
    } else {
        const int a = GroupSpacing(plan_);
        const std::uint8_t* rows[kBlurGroupRows];
        std::uint8_t* outs[kBlurGroup];
        for (int block = s; block < s + stripRows_; block += kBlurGroup * a)
            for (int y = block; y < block + a; ++y) {
                for (int r = 0; r < kBlurGroupRows; ++r) rows[r] = PassOneRow(y + (r + kFirstBlurTap) * a);
                for (int j = 0; j < kBlurGroup; ++j) outs[j] = BlurredOf(y + j * a);
                BlurByteRowGroupToBytes(plan_, rows, width_, outs);
            }
    }
    for (int y = s; y < std::min(s + stripRows_, height_); ++y)
        FlagRow(BlurredOf(y), GrayOf(y), width_, job_.threshold, FlagsOf(y));
}

void DetectorStream::MarkRow(int m) {
    if (job_.measurement) job_.levelGeometry->AddRow(GrayOf(m), m, out_.levels);
    int begin = 1, end = width_ - 1;
    if (job_.zone) {
        const RowSpan inside = CircleRowSpan(*job_.zone, m, width_);
        begin = std::max(begin, inside.begin);
        end = std::min(end, inside.end);
    }
    if (begin < end) {
        ColumnSums(FlagsOf(m - 1), FlagsOf(m), FlagsOf(m + 1), width_, columns_);
        MarkedColumnMasks(columns_, width_, masks_);
    }
    if (!job_.measurement) {
        out_.marked += MarkRuns(masks_, begin, end, [&](int x0, int x1) { out_.pending.push_back({m, x0, x1}); });
        return;
    }
    std::vector<MarkRun>& runs = job_.measurement->rows[std::size_t(m)];
    const std::uint8_t* blurred = BlurredOf(m);
    const std::uint8_t* gray = GrayOf(m);
    out_.marked += MarkRuns(masks_, begin, end,
                            [&](int x0, int x1) { runs.push_back(MeasuredRun(blurred, gray, x0, x1, width_)); });
    // The row above is this stream's own unless m starts a stretch.
    out_.labels->LabelRow(job_.measurement->rows, m);
}

void PaintRuns(BitmapView frame, const std::vector<PendingRun>& runs) {
    for (const PendingRun& run : runs) PaintRun(frame.row(run.y), run.x0, run.x1);
}

void PaintRuns(BitmapView frame, int y, const std::vector<MarkRun>& runs) {
    for (const MarkRun& run : runs) PaintRun(frame.row(y), run.x0, run.x1);
}

}  // namespace vistrel
