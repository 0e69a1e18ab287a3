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
// Streams only read the frame: the marks they find are painted once every stream has
// finished (PaintRuns), as streams on other threads may still be reading those rows.
// While measuring, a stream also labels the regions of its runs row by row (RunLabels.h).

#include <cstdint>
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

class DetectorStream {
public:
    // The stream adds to `outcome`. Its working memory belongs to the calling thread.
    DetectorStream(const DetectorJob& job, StreamOutcome& outcome);

    // Rows are marked from `top` on (rows 0 and the last are never marked).
    void Start(int top);
    // The row it would mark next.
    int next() const { return next_; }
    // Marks the rows from next() to bottom - 1.
    void MarkRowsUpTo(int bottom);

    // The rows a stream works out at once.
    static int StripRows(const BlurPlan& plan);

private:
    struct Workspace;

    std::uint8_t* RingRow(std::uint8_t* ring, int y) const;
    // First-pass row y; rows outside the picture repeat its border rows.
    const std::uint8_t* PassOneRow(int y) const;
    const std::uint8_t* GrayOf(int y) const;
    std::uint8_t* BlurredOf(int y) const;
    std::uint8_t* FlagsOf(int y) const;

    void ComputePassOne(int y);
    // Blurred and flag rows s .. s + StripRows - 1.
    void ComputeStrip(int s);
    void MarkRow(int m);

    const DetectorJob& job_;
    StreamOutcome& out_;
    const BlurPlan& plan_;
    const int width_, height_;
    const int stripRows_;
    const int ringRows_;   // first-pass and gray rows kept
    const int stripRing_;  // blurred and flag rows kept
    int next_ = 1;         // the next row to mark
    int blurredEnd_ = 0;   // blurred and flag rows are known up to here
    int passOneEnd_ = 0;   // first-pass rows are known up to here
    std::uint8_t* passOne_;
    std::uint8_t* grayRing_;
    float* padded_;
    std::uint8_t* blurred_;
    std::uint8_t* flags_;
    std::uint8_t* columns_;
    std::uint64_t* masks_;
};

// Paints marks into the frame.
void PaintRuns(BitmapView frame, const std::vector<PendingRun>& runs);
void PaintRuns(BitmapView frame, int y, const std::vector<MarkRun>& runs);

}  // namespace vistrel
