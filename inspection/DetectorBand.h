#pragma once
// One band of rows of the detector, worked through by one thread on its own.
//
// The band goes down its rows in strips of a few dozen. For each strip it computes the
// first blur pass of the rows the strip needs (kept as the bytes that pass rounds to, in
// a ring of rows), the second pass of the strip's rows, their flags, and then marks the
// rows whose three flag rows are known. Everything but the frame stays in a few hundred
// rows of working memory, so it stays in the cache, and the band needs nothing from any
// other band: the rows of the first pass that reach over its edges are computed again.
//
// Other bands read the frame rows near this band's edges (their gray levels feed their
// own blur), so the marks of those rows are kept as runs and painted once every band
// has finished (PaintRuns).

#include <cstdint>
#include <optional>
#include <vector>

#include "Bitmap.h"
#include "BlurKernel.h"
#include "MarkMeasurement.h"
#include "ZoneGeometry.h"

namespace vistrel {

// What every band of one detector call shares.
struct DetectorJob {
    BitmapView frame;
    BlurPlan plan;
    int threshold = 0;
    // The whole gray picture when it was computed beforehand; null to compute each
    // row's gray levels from the frame as the band needs them.
    const std::uint8_t* gray = nullptr;
    // Set while measuring: the zone to keep to, the runs of each row and the levels.
    MarkMeasurement* measurement = nullptr;
    std::optional<ZoneCircle> zone;
    const LevelGeometry* levelGeometry = nullptr;
};

// Marked pixels x0..x1 of row y, to be painted later.
struct PendingRun {
    int y, x0, x1;
};

struct BandOutcome {
    long marked = 0;
    LevelSums levels;                // the band's own rows, while measuring
    std::vector<PendingRun> pending;  // marks not yet painted
};

// Rows [top, bottom) of the frame make up one band. Marks are painted at once except on
// rows other bands may still read: those at or above `sharedAbove` and below
// `sharedBelow` (pass -1 and the frame's height where there is no such band).
struct BandRows {
    int top = 0, bottom = 0;
    int sharedAbove = -1;  // rows <= sharedAbove are read by a band above
    int sharedBelow = 0;   // rows >= sharedBelow are read by a band below
};

// The frame rows a band over rows [top, bottom) reads, as [first, last].
struct RowRange {
    int first, last;
};
RowRange FrameRowsReadByBand(const DetectorJob& job, int top, int bottom);

void RunDetectorBand(const DetectorJob& job, const BandRows& rows, BandOutcome& outcome);

// Paints runs into the frame.
void PaintRuns(BitmapView frame, const std::vector<PendingRun>& runs);

}  // namespace vistrel
