#pragma once
// The detector working down the frame's rows on one thread.
//
// A stream goes down the rows in strips of a few dozen. For each strip it computes the
// first blur pass of the rows the strip needs (kept as the bytes that pass rounds to, in
// a ring of rows), the second pass of the strip's rows and their flags, and then finds
// the marks of the rows whose three flag rows are known. Everything but the frame stays
// in a few hundred rows of working memory, so it stays in the cache. A stream that
// starts anywhere but at the top first computes the first-pass rows above its start
// that its blur reaches; going on where it stopped costs nothing extra.
//
// What it computes on each row are the detector's steps (declared at the end, defined in
// BlemishDetector.cpp); the stream only decides which rows are worked out when and
// where they are kept.
//
// Streams only read the frame: the marks they find are painted once every stream has
// finished (PaintRuns), as streams on other threads may still be reading those rows.
// While measuring, a stream also labels the regions of its runs row by row (RunLabels.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Bitmap.h"
#include "BlurKernel.h"
#include "MarkMeasurement.h"
#include "ZoneGeometry.h"

namespace vistrel {

// What every stream of one detector call shares.
struct DetectorJob {
    BitmapView frame;
    BlurPlan plan;
    int threshold = 0;
    // The whole gray picture when it was computed beforehand; null to compute each
    // row's gray levels from the frame as the stream needs them.
    const std::uint8_t* gray = nullptr;
    // Without `gray`: where each marked row's gray levels are copied (rows packed), so
    // that the whole gray picture is there afterwards without a pass of its own; null
    // when it is not wanted.
    std::uint8_t* grayCopy = nullptr;
    // Set while measuring: the zone to keep to, the runs of each row and the levels.
    MarkMeasurement* measurement = nullptr;
    std::optional<ZoneCircle> zone;
    const LevelGeometry* levelGeometry = nullptr;
};

// Marked pixels x0..x1 of row y, to be painted.
struct PendingRun {
    int y, x0, x1;
};

struct StreamOutcome {
    long marked = 0;
    LevelSums levels;                 // of the rows it marked, while measuring
    std::vector<PendingRun> pending;  // its marks, unless measuring (then they are in the runs)
    ThreadLabels* labels = nullptr;   // while measuring: where its runs' regions are labelled
};

// The working memory of a stream. Whoever runs streams one after the other may keep one
// and hand it to each, which then reuses its memory.
struct StreamWorkspace {
    std::vector<std::uint8_t> passOne;   // ring of first-pass rows
    std::vector<std::uint8_t> grayRing;  // ring of gray rows, beside them
    std::vector<float> padded;           // one row of levels with its borders repeated
    std::vector<std::uint8_t> blurred;   // ring of blurred rows
    std::vector<std::uint8_t> flags;     // ring of flag rows, beside them
    std::vector<std::uint8_t> columns;   // with a byte before and a mask word after (MarkedColumnMasks)
    std::vector<std::uint64_t> masks;
};

// Rows of `width` bytes kept in a ring of `rows` rows: row y is at y modulo rows.
struct RowRing {
    std::uint8_t* base = nullptr;
    int rows = 1;
    int width = 0;
    std::uint8_t* Row(int y) const { return base + std::size_t(y % rows) * std::size_t(width); }
};

class DetectorStream {
public:
    // The stream adds to `outcome` and works in `workspace`, which no other stream may
    // use while this one marks; without one, in memory of its own.
    DetectorStream(const DetectorJob& job, StreamOutcome& outcome, StreamWorkspace* workspace = nullptr);

    // Rows are marked from `top` on (rows 0 and the last are never marked).
    void Start(int top);
    // The row it would mark next.
    int next() const { return next_; }
    // Marks the rows from next() to bottom - 1.
    void MarkRowsUpTo(int bottom);

    // The rows a stream works out at once.
    static int StripRows(const BlurPlan& plan);

private:
    const std::uint8_t* GrayOf(int y) const;

    void ComputePassOne(int y);
    // Blurred and flag rows s .. s + StripRows - 1.
    void ComputeStrip(int s);
    void MarkRow(int m);

    std::unique_ptr<StreamWorkspace> ownWorkspace_;  // when none was given
    const DetectorJob& job_;
    StreamOutcome& out_;
    const BlurPlan& plan_;
    const int width_, height_;
    const int stripRows_;
    int next_ = 1;        // the next row to mark
    int blurredEnd_ = 0;  // blurred and flag rows are known up to here
    int passOneEnd_ = 0;  // first-pass rows are known up to here
    RowRing passOne_;     // first-pass rows, and gray rows beside them unless the job has them
    RowRing grayRing_;
    RowRing blurred_;     // blurred rows of the strip, with one row either side; flags beside them
    RowRing flags_;
    float* padded_;
    std::uint8_t* columns_;
    std::uint64_t* masks_;
};

// The detector's steps on one row, in the order a stream takes them (BlemishDetector.cpp).

// Gray levels of frame row y, as bytes into `gray` and as levels (floats) into `levels`
// for the blur; with the job's gray picture, only its row y into `levels` (`gray` unused).
void GrayLevelsOfRow(const DetectorJob& job, int y, std::uint8_t* gray, float* levels);
// The first blur pass, along a row: the levels start at padded + plan.reachBefore and
// room is left for plan.reachAfter more.
void BlurAlongRow(const BlurPlan& plan, float* padded, int width, std::uint8_t* out);
// The second pass, down the columns, of row y over the first-pass rows of a picture of
// `height` rows.
void BlurDownColumns(const BlurPlan& plan, const RowRing& passOne, int height, int y, std::uint8_t* out);
// The same for the kBlurGroup rows y, y + a, y + 2a, ... where every tap's offset is a
// whole multiple of a (plan.wholeOffsets).
void BlurDownColumnsGrouped(const BlurPlan& plan, const RowRing& passOne, int height, int y, int a,
                            std::uint8_t* const* outs);
// flags[x] = 1 where blurred[x] - gray[x] > threshold, else 0.
void FlagRow(const std::uint8_t* blurred, const std::uint8_t* gray, int width, int threshold, std::uint8_t* flags);
// The marked pixels of a row from its flag row and the two around it, as bits in `masks`
// (MarkedColumnMasks), with `columns` to work in (width bytes, readable from -1 to
// width + kMaskColumns - 1).
void MarkedColumns(const std::uint8_t* above, const std::uint8_t* here, const std::uint8_t* below, int width,
                   std::uint8_t* columns, std::uint64_t* masks);
// Paints marks into the frame.
void PaintRuns(BitmapView frame, const std::vector<PendingRun>& runs);
void PaintRuns(BitmapView frame, int y, const std::vector<MarkRun>& runs);

}  // namespace vistrel
