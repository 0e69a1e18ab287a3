#include "BlemishDetector.h"

#include <bit>
#include <cstring>
#include <vector>

#include "BlurKernel.h"
#include "DetectorParameters.h"
#include "VectorKernels.h"
#include "Vectorize.h"

namespace vistrel {

int GaussianBlurIdx = 0;
int ThresholdValue = 0;

namespace {

// Working memory reused from call to call: 6 bytes a pixel in all.
struct DetectorWorkspace {
    std::vector<std::uint8_t> gray;   // Monochrome gray levels of the frame
    std::vector<std::uint8_t> flags;  // 1 where the pixel is flagged, else 0
    ChannelBlur blur;                 // holds the blur's intermediate picture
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

// Writes the mark where a count is 5 or more; returns how many were written. Marks are
// rare, so eight counts are tested at once: adding 123 to a count of 0..9 sets its top
// bit exactly when the count is at least 5, and no byte carries into the next.
long MarkRow(const std::uint8_t* counts, int width, std::uint8_t* pixels) {
    constexpr std::uint64_t kLift = 0x7B7B7B7B7B7B7B7Bull;
    constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
    std::uint32_t mark;
    std::memcpy(&mark, kMarkBytes, sizeof mark);
    long marked = 0;
    auto markAt = [&](int x) {
        std::memcpy(pixels + x * kBytesPerPixel, &mark, sizeof mark);
        ++marked;
    };
    int x = 1;
    for (; x + 8 <= width - 1; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, counts + x, sizeof eight);
        for (std::uint64_t hits = (eight + kLift) & kTopBits; hits != 0; hits &= hits - 1)
            markAt(x + std::countr_zero(hits) / 8);
    }
    for (; x < width - 1; ++x)
        if (counts[x] >= 5) markAt(x);
    return marked;
}

constexpr long kPixelsWorthThreading = 64 * 64;

}  // namespace

long DetectBlemishes(BitmapView frame) {
    return DetectBlemishes(frame, GaussianBlurIdx, ThresholdValue);
}

long DetectBlemishes(BitmapView frame, int gaussianBlurIdx, int thresholdValue) {
    if (frame.empty()) return 0;
    static thread_local DetectorWorkspace workspace;
    const int width = frame.width;
    const int height = frame.height;
    const std::size_t pixelCount = std::size_t(width) * std::size_t(height);
    workspace.gray.resize(pixelCount);
    workspace.flags.resize(pixelCount);
    std::uint8_t* const gray = workspace.gray.data();
    std::uint8_t* const flags = workspace.flags.data();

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
        });

    // Marks are written into the frame only; the counts read the flags, so a mark never
    // influences another.
    long marked = 0;
#pragma omp parallel if (long(pixelCount) >= kPixelsWorthThreading)
    {
        std::vector<std::uint8_t> columns(static_cast<std::size_t>(width));
        std::vector<std::uint8_t> counts(static_cast<std::size_t>(width));
#pragma omp for schedule(static) reduction(+ : marked)
        for (int y = 1; y < height - 1; ++y) {
            const std::uint8_t* here = flags + std::size_t(y) * width;
            CountRow(here - width, here, here + width, width, columns.data(), counts.data());
            marked += MarkRow(counts.data(), width, frame.row(y));
        }
    }
    return marked;
}

}  // namespace vistrel
