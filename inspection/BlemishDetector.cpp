#include "BlemishDetector.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "BlurKernel.h"
#include "DetectorParameters.h"
#include "VectorKernels.h"
#include "ZoneGeometry.h"
#include "Vectorize.h"

namespace vistrel {

int GaussianBlurIdx = 0;
int ThresholdValue = 0;

namespace {

// Working memory reused from call to call: 6 bytes a pixel in all, 7 while measuring.
struct DetectorWorkspace {
    std::vector<std::uint8_t> gray;     // Monochrome gray levels of the frame
    std::vector<std::uint8_t> flags;    // 1 where the pixel is flagged, else 0
    std::vector<std::uint8_t> blurred;  // blurred gray levels, kept only while measuring
    ChannelBlur blur;                   // holds the blur's intermediate picture
};

VISTREL_VECTOR_CLONES void FlagRow(const std::uint8_t* blurred, const std::uint8_t* gray,
                                   int width, int threshold, std::uint8_t* flags) {
    for (int x = 0; x < width; ++x) flags[x] = (int(blurred[x]) - int(gray[x])) > threshold;
}

// Flag counts of the 3x3 blocks of one row: counts[x] for x = 1..width-2 (each 0..9).
VISTREL_VECTOR_CLONES void CountRow(const std::uint8_t* above, const std::uint8_t* here,
                                    const std::uint8_t* below, int width, std::uint8_t* columns,
                                    std::uint8_t* counts) {
    for (int x = 0; x < width; ++x) columns[x] = std::uint8_t(above[x] + here[x] + below[x]);
    for (int x = 1; x + 1 < width; ++x) counts[x] = std::uint8_t(columns[x - 1] + columns[x] + columns[x + 1]);
}

// Writes the mark where a count in columns begin..end-1 is 5 or more, tells `onMark`
// each column it marked, and returns how many it marked. Marks are rare, so eight
// counts are tested at once: adding 123 to a count of 0..9 sets its top bit exactly
// when the count is at least 5, and no byte carries into the next.
template <typename OnMark>
long MarkSpan(const std::uint8_t* counts, int begin, int end, std::uint8_t* pixels, OnMark&& onMark) {
    constexpr std::uint64_t kLift = 0x7B7B7B7B7B7B7B7Bull;
    constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
    std::uint32_t mark;
    std::memcpy(&mark, kMarkBytes, sizeof mark);
    long marked = 0;
    auto markAt = [&](int x) {
        std::memcpy(pixels + x * kBytesPerPixel, &mark, sizeof mark);
        onMark(x);
        ++marked;
    };
    int x = begin;
    for (; x + 8 <= end; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, counts + x, sizeof eight);
        for (std::uint64_t hits = (eight + kLift) & kTopBits; hits != 0; hits &= hits - 1)
            markAt(x + std::countr_zero(hits) / 8);
    }
    for (; x < end; ++x)
        if (counts[x] >= 5) markAt(x);
    return marked;
}

// Adds column x to the row's runs (columns arrive left to right).
void AddToRuns(std::vector<MarkRun>& runs, int x, int contrast) {
    if (!runs.empty() && runs.back().x1 == x - 1) {
        MarkRun& run = runs.back();
        run.x1 = x;
        run.contrastMax = std::max(run.contrastMax, contrast);
        run.contrastSum += contrast;
    } else {
        runs.push_back({x, x, contrast, contrast});
    }
}

constexpr long kPixelsWorthThreading = 64 * 64;

// The detector; with `measurement` set it also keeps to the zone and measures.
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
    static thread_local DetectorWorkspace workspace;
    const int width = frame.width;
    const int height = frame.height;
    const std::size_t pixelCount = std::size_t(width) * std::size_t(height);
    workspace.gray.resize(pixelCount);
    workspace.flags.resize(pixelCount);
    if (measurement) workspace.blurred.resize(pixelCount);
    std::uint8_t* const gray = workspace.gray.data();
    std::uint8_t* const flags = workspace.flags.data();
    std::uint8_t* const blurredLevels = workspace.blurred.data();

    // The gray picture row by row as the blur asks for its input, and the blurred gray
    // picture row by row, each row compared with the gray one at once.
    workspace.blur.Run(
        width, height, float(gaussianBlurIdx),
        [&](int y, float* levels) {
            std::uint8_t* grayRow = gray + std::size_t(y) * width;
            GrayRow(frame.row(y), width, grayRow);
            for (int x = 0; x < width; ++x) levels[x] = float(grayRow[x]);
        },
        [&](int y, const std::uint8_t* blurred) {
            const std::size_t at = std::size_t(y) * width;
            FlagRow(blurred, gray + at, width, thresholdValue, flags + at);
            if (measurement) std::memcpy(blurredLevels + at, blurred, std::size_t(width));
        });

    std::optional<ZoneCircle> zone;
    if (measurement) {
        zone = ResolveZone(*zoneSettings, gray, width, height, measurement->zoneNotFound);
        measurement->zone = zone;
        measurement->rows.resize(std::size_t(height));
        for (auto& runs : measurement->rows) runs.clear();
    }
    const LevelGeometry levelGeometry(zone, width, height);
    LevelSums levelSums;

    // Marks are written into the frame only; the counts read the flags, so a mark never
    // influences another.
    long marked = 0;
#pragma omp parallel if (long(pixelCount) >= kPixelsWorthThreading)
    {
        std::vector<std::uint8_t> columns(static_cast<std::size_t>(width));
        std::vector<std::uint8_t> counts(static_cast<std::size_t>(width));
        LevelSums threadSums;
#pragma omp for schedule(static) reduction(+ : marked)
        for (int y = 1; y < height - 1; ++y) {
            const std::size_t at = std::size_t(y) * width;
            const std::uint8_t* here = flags + at;
            CountRow(here - width, here, here + width, width, columns.data(), counts.data());
            if (!measurement) {
                marked += MarkSpan(counts.data(), 1, width - 1, frame.row(y), [](int) {});
                continue;
            }
            int begin = 1, end = width - 1;
            if (zone) {
                const RowSpan inside = CircleRowSpan(*zone, y, width);
                begin = std::max(begin, inside.begin);
                end = std::min(end, inside.end);
            }
            std::vector<MarkRun>& runs = measurement->rows[std::size_t(y)];
            marked += MarkSpan(counts.data(), begin, end, frame.row(y), [&](int x) {
                AddToRuns(runs, x, int(blurredLevels[at + x]) - int(gray[at + x]));
            });
            levelGeometry.AddRow(gray + at, y, threadSums);
        }
        if (measurement) {
#pragma omp critical(vistrel_level_sums)
            levelSums.Add(threadSums);
        }
    }
    if (measurement) {
        // The first and last rows are never marked, but they count for the levels.
        levelGeometry.AddRow(gray, 0, levelSums);
        if (height > 1) levelGeometry.AddRow(gray + std::size_t(height - 1) * width, height - 1, levelSums);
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
