#include "BlemishDetector.h"

#include <omp.h>

#include <algorithm>
#include <vector>

#include "BlurKernel.h"
#include "DetectorBand.h"
#include "DetectorParameters.h"
#include "VectorKernels.h"
#include "ZoneGeometry.h"

namespace vistrel {

int GaussianBlurIdx = 0;
int ThresholdValue = 0;

namespace {

constexpr long kPixelsWorthThreading = 64 * 64;

// Splits the rows into `count` bands and works out which of each band's rows other
// bands read, whose marks must wait until every band is done.
std::vector<BandRows> SplitIntoBands(const DetectorJob& job, int count) {
    const int height = job.frame.height;
    std::vector<BandRows> bands(static_cast<std::size_t>(count));
    std::vector<RowRange> reads(bands.size());
    for (int b = 0; b < count; ++b) {
        bands[b].top = int(long(height) * b / count);
        bands[b].bottom = int(long(height) * (b + 1) / count);
        reads[b] = FrameRowsReadByBand(job, bands[b].top, bands[b].bottom);
    }
    for (int b = 0; b < count; ++b) {
        bands[b].sharedAbove = -1;
        bands[b].sharedBelow = height;
        for (int other = 0; other < count; ++other) {
            if (other == b || reads[other].first > reads[other].last) continue;
            if (other < b) bands[b].sharedAbove = std::max(bands[b].sharedAbove, reads[other].last);
            if (other > b) bands[b].sharedBelow = std::min(bands[b].sharedBelow, reads[other].first);
        }
    }
    return bands;
}

// The detector; with `measurement` set it also keeps to the zone and measures.
//
// The rows are cut into one band per thread, and each thread takes the next band not
// yet taken, so a thread that is late (its core busy with other work) leaves its band to
// the others instead of holding them up. Bands do not wait for each other: the only
// meeting point is the end of the call.
long Detect(BitmapView frame, int gaussianBlurIdx, int thresholdValue, const ZoneSettings* zoneSettings,
            MarkMeasurement* measurement) {
    if (measurement) {
        std::vector<std::vector<MarkRun>> rows = std::move(measurement->rows);  // keeps their memory
        *measurement = MarkMeasurement{};
        measurement->rows = std::move(rows);
    }
    if (frame.empty()) {
        if (measurement) measurement->rows.clear();
        return 0;
    }
    const int width = frame.width;
    const int height = frame.height;
    const std::size_t pixelCount = std::size_t(width) * std::size_t(height);
    const bool threaded = long(pixelCount) >= kPixelsWorthThreading;

    DetectorJob job;
    job.frame = frame;
    job.plan = MakeBlurPlan(LimitBlurAmount(float(gaussianBlurIdx)));
    job.threshold = thresholdValue;

    if (measurement) {
        // Finding the lens's image circle needs the whole gray picture before any mark.
        static thread_local std::vector<std::uint8_t> grayPicture;
        if (zoneSettings->mode == ZoneMode::Auto) {
            grayPicture.resize(pixelCount);
            std::uint8_t* const gray = grayPicture.data();  // the calling thread's buffer
#pragma omp parallel for schedule(static) if (threaded)
            for (int y = 0; y < height; ++y) GrayRow(frame.row(y), width, gray + std::size_t(y) * width);
            job.gray = gray;
        }
        job.zone = ResolveZone(*zoneSettings, job.gray, width, height, measurement->zoneNotFound);
        measurement->zone = job.zone;
        measurement->rows.resize(std::size_t(height));
        for (auto& runs : measurement->rows) runs.clear();
        job.measurement = measurement;
    }
    const LevelGeometry levelGeometry(job.zone, width, height);
    job.levelGeometry = &levelGeometry;

    const int bandCount = threaded ? std::clamp(omp_get_max_threads(), 1, height) : 1;
    const std::vector<BandRows> bands = SplitIntoBands(job, bandCount);
    std::vector<BandOutcome> outcomes(bands.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(bandCount) if (bandCount > 1)
    for (int b = 0; b < bandCount; ++b) RunDetectorBand(job, bands[b], outcomes[b]);

    long marked = 0;
    LevelSums levelSums;
    for (const BandOutcome& outcome : outcomes) {
        marked += outcome.marked;
        levelSums.Add(outcome.levels);
        PaintRuns(frame, outcome.pending);
    }
    if (measurement) {
        measurement->levels = LevelsOf(levelSums);
        measurement->marked = marked;
    }
    return marked;
}

}  // namespace

long DetectBlemishes(BitmapView frame) {
    return DetectBlemishes(frame, GaussianBlurIdx, ThresholdValue);
}

long DetectBlemishes(BitmapView frame, int gaussianBlurIdx, int thresholdValue) {
    return Detect(frame, gaussianBlurIdx, thresholdValue, nullptr, nullptr);
}

long DetectBlemishes(BitmapView frame, int gaussianBlurIdx, int thresholdValue, const ZoneSettings& zone,
                     MarkMeasurement& measurement) {
    return Detect(frame, gaussianBlurIdx, thresholdValue, &zone, &measurement);
}

}  // namespace vistrel
