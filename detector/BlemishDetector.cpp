// The detector, step by step. It gives exactly the bytes of the plain reference
// (tests/detector/ReferenceDetector.cpp), by the same steps:
//
//   gray     each pixel's gray level: 0.2126 red + 0.7152 green + 0.0722 blue in 32-bit
//            float, rounded to a byte (ExactGrayLevel)                GrayLevelsOfRow
//   blurred  the gray levels blurred by the 19 taps of the blur plan (BlurKernel.h),
//            along each row and then down each column, each pass rounded to bytes;
//            outside the picture its border pixels repeat  BlurAlongRow, BlurDownColumns
//   flags    1 where blurred - gray > threshold                       FlagRow
//   marks    the pixels off the border at least 5 of whose 3x3 block are flagged
//                                                                     MarkedColumns
//   paint    the mark's bytes into every marked pixel                 PaintRuns
//
// Each step works on whole rows. DetectorStream takes them down a band of rows and keeps
// only the rows still needed; DetectorSchedule shares the bands among threads and has
// the marks painted once every stream is done reading the frame. The vector kernels the
// steps call (VectorKernels.h) give the same bytes as the literal arithmetic.
//
// While measuring, the marks are also kept as runs of each row with their contrasts, the
// regions they make up are labelled, and the picture's levels are summed.

#include "BlemishDetector.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "BlurKernel.h"
#include "DetectorParameters.h"
#include "DetectorSchedule.h"
#include "DetectorStream.h"
#include "HelperThreads.h"
#include "VectorKernels.h"
#include "Vectorize.h"
#include "ZoneGeometry.h"

namespace vistrel {

namespace {

// Plain loops, cloned for the wider instruction sets (see the rule at the kernel
// dispatch, VectorKernels.cpp).

// Whole-number levels as floats.
VISTREL_VECTOR_CLONES void LevelsOfRow(const std::uint8_t* gray, int width, float* levels) {
    for (int x = 0; x < width; ++x) levels[x] = float(gray[x]);
}

// The flags of each column of a row's 3x3 blocks: columns[x] for x = 0..width-1 (each 0..3).
VISTREL_VECTOR_CLONES void ColumnSums(const std::uint8_t* above, const std::uint8_t* here, const std::uint8_t* below,
                                      int width, std::uint8_t* columns) {
    for (int x = 0; x < width; ++x) columns[x] = std::uint8_t(above[x] + here[x] + below[x]);
}

void PaintRun(std::uint8_t* row, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) std::memcpy(row + x * kBytesPerPixel, kMarkBytes, kBytesPerPixel);
}

}  // namespace

void GrayLevelsOfRow(const DetectorJob& job, int y, std::uint8_t* gray, float* levels) {
    const int width = job.frame.width;
    if (job.gray) {
        LevelsOfRow(job.gray + std::size_t(y) * std::size_t(width), width, levels);
        return;
    }
    // The frame is the one thing read from memory: the next row is asked for on the way,
    // so that it arrives while this one is blurred (the processor's own prefetcher stops
    // at each page's end, and a row spans only two or four pages).
    GrayRowWithLevels(job.frame.row(y), width, gray, levels, y + 1 < job.frame.height ? job.frame.row(y + 1) : nullptr);
}

void BlurAlongRow(const BlurPlan& plan, float* padded, int width, std::uint8_t* out) {
    float* levels = padded + plan.reachBefore;
    std::fill(padded, levels, levels[0]);
    std::fill(levels + width, levels + width + plan.reachAfter, levels[width - 1]);
    const float* lo[kBlurTapCount];
    const float* hi[kBlurTapCount];
    for (int t = 0; t < kBlurTapCount; ++t) {
        lo[t] = levels + plan.taps[t].offset;
        hi[t] = lo[t] + 1;
    }
    BlurRowToBytes(plan, lo, hi, width, out);
}

void BlurDownColumns(const BlurPlan& plan, const RowRing& passOne, int height, int y, std::uint8_t* out) {
    const std::uint8_t* lo[kBlurTapCount];
    const std::uint8_t* hi[kBlurTapCount];
    for (int t = 0; t < kBlurTapCount; ++t) {
        lo[t] = passOne.Row(std::clamp(y + plan.taps[t].offset, 0, height - 1));
        hi[t] = passOne.Row(std::clamp(y + plan.taps[t].offset + 1, 0, height - 1));
    }
    BlurByteRowToBytes(plan, lo, hi, passOne.width, out);
}

void BlurDownColumnsGrouped(const BlurPlan& plan, const RowRing& passOne, int height, int y, int a,
                            std::uint8_t* const* outs) {
    // Output j's taps are the rows j .. j + 18 of these: each is read once for all.
    const std::uint8_t* rows[kBlurGroupRows];
    for (int r = 0; r < kBlurGroupRows; ++r) rows[r] = passOne.Row(std::clamp(y + (r + kFirstBlurTap) * a, 0, height - 1));
    BlurByteRowGroupToBytes(plan, rows, passOne.width, outs);
}

// Worked out in bytes (saturating subtractions, a whole vector of pixels an instruction)
// rather than in ints, which the compiler widens to four times as many lanes.
VISTREL_VECTOR_CLONES void FlagRow(const std::uint8_t* blurred, const std::uint8_t* gray, int width, int threshold,
                                   std::uint8_t* flags) {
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

void MarkedColumns(const std::uint8_t* above, const std::uint8_t* here, const std::uint8_t* below, int width,
                   std::uint8_t* columns, std::uint64_t* masks) {
    // A block's flags are the sums of its three columns.
    ColumnSums(above, here, below, width, columns);
    MarkedColumnMasks(columns, width, masks);
}

void PaintRuns(BitmapView frame, const std::vector<PendingRun>& runs) {
    for (const PendingRun& run : runs) PaintRun(frame.row(run.y), run.x0, run.x1);
}

void PaintRuns(BitmapView frame, int y, const std::vector<MarkRun>& runs) {
    for (const MarkRun& run : runs) PaintRun(frame.row(y), run.x0, run.x1);
}

namespace {

// Empties the measurement for a new call; its run lists and labels keep their memory.
void Restart(MarkMeasurement& measurement) {
    std::vector<std::vector<MarkRun>> rows = std::move(measurement.rows);
    std::vector<ThreadLabels> labels = std::move(measurement.labels);
    RegionIndex regions = std::move(measurement.regions);
    const bool wantGrayPicture = measurement.wantGrayPicture;
    measurement = MarkMeasurement{};
    measurement.wantGrayPicture = wantGrayPicture;
    measurement.rows = std::move(rows);
    measurement.labels = std::move(labels);
    measurement.regions = std::move(regions);
    for (ThreadLabels& thread : measurement.labels) thread.used = 0;
}

// Completes the measurement once every row is marked: the regions, and the picture's
// levels, to which the first and last rows count too (they are never marked). Reads no
// row of the frame but those two, which are never painted.
void Complete(MarkMeasurement& measurement, const DetectorJob& job, const MarkedRows& found) {
    const int width = job.frame.width, height = job.frame.height;
    measurement.regions.Join(measurement.labels, measurement.rows);
    measurement.labelled = true;
    LevelSums levels = found.levels;
    std::vector<std::uint8_t> edgeRow(static_cast<std::size_t>(width));
    for (int y = 0; y < height; y += std::max(height - 1, 1)) {
        if (!job.gray) GrayRow(job.frame.row(y), width, edgeRow.data());
        job.levelGeometry->AddRow(job.gray ? job.gray + std::size_t(y) * width : edgeRow.data(), y, levels);
    }
    measurement.levels = LevelsOf(levels);
    measurement.marked = found.marked;
}

// The detector; with `measurement` set it also keeps to the zone and measures.
long Detect(BitmapView frame, const DetectorParameters& parameters, const ZoneSettings* zoneSettings,
            MarkMeasurement* measurement, const std::function<void()>& alongside) {
    if (measurement) Restart(*measurement);
    if (frame.empty()) {
        if (measurement) {
            measurement->rows.clear();
            measurement->regions.Join(measurement->labels, measurement->rows);
            measurement->labelled = true;
            if (alongside) alongside();
        }
        return 0;
    }
    DetectorSchedule& schedule = DetectorSchedule::OfThisThread();
    schedule.Begin(frame);

    DetectorJob job;
    job.frame = frame;
    job.plan = MakeBlurPlan(LimitBlurAmount(float(parameters.GaussianBlurIdx)));
    job.threshold = parameters.ThresholdValue;
    if (measurement) {
        // Finding the lens's image circle needs the whole gray picture before any mark.
        // Counting against each blemish's own surroundings needs it after the marks: the
        // streams copy their rows into it on the way.
        if (zoneSettings->mode == ZoneMode::Auto)
            job.gray = schedule.GrayPicture(frame);
        else if (measurement->wantGrayPicture)
            job.grayCopy = schedule.GrayCopyBuffer();
        measurement->gray = job.gray ? job.gray : job.grayCopy;
        job.zone = ResolveZone(*zoneSettings, job.gray, frame.width, frame.height, measurement->zoneNotFound);
        measurement->zone = job.zone;
        measurement->rows.resize(std::size_t(frame.height));
        for (auto& runs : measurement->rows) runs.clear();
        job.measurement = measurement;
    }
    const LevelGeometry levelGeometry(job.zone, frame.width, frame.height);
    job.levelGeometry = &levelGeometry;

    const MarkedRows found = schedule.MarkAllRows(job);
    if (job.grayCopy) schedule.FinishGrayCopy(frame);
    // Now that no stream reads the frame any more, the marks are painted.
    if (measurement) {
        schedule.PaintRunsWhile(frame, measurement->rows, [&] {
            Complete(*measurement, job, found);
            if (alongside) alongside();
        });
    } else {
        schedule.PaintMarks(frame);
    }
    schedule.End();
    return found.marked;
}

}  // namespace

void WakeDetectorHelpers() { HelperThreads::Shared().WakeAhead(); }

long DetectBlemishes(BitmapView frame, int gaussianBlurIdx, int thresholdValue) {
    return Detect(frame, DetectorParameters{gaussianBlurIdx, thresholdValue}, nullptr, nullptr, {});
}

long DetectBlemishes(BitmapView frame, int gaussianBlurIdx, int thresholdValue, const ZoneSettings& zone,
                     MarkMeasurement& measurement, const std::function<void()>& alongside) {
    return Detect(frame, DetectorParameters{gaussianBlurIdx, thresholdValue}, &zone, &measurement, alongside);
}

}  // namespace vistrel
