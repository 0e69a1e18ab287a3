#include "BlemishDetector.h"

#include <cstring>
#include <vector>

#include "BlurKernel.h"
#include "DetectorParameters.h"
#include "GrayConversion.h"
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

// Marks row y (not the first or last) where at least five of the 3x3 block are flagged.
VISTREL_VECTOR_CLONES long MarkRow(const std::uint8_t* above, const std::uint8_t* here,
                                   const std::uint8_t* below, int width, std::uint8_t* pixels) {
    std::uint32_t mark;
    std::memcpy(&mark, kMarkBytes, sizeof mark);
    long marked = 0;
    for (int x = 1; x + 1 < width; ++x) {
        const int count = above[x - 1] + here[x - 1] + below[x - 1] + above[x] + here[x] +
                          below[x] + above[x + 1] + here[x + 1] + below[x + 1];
        if (count >= 5) {
            std::memcpy(pixels + x * kBytesPerPixel, &mark, sizeof mark);
            ++marked;
        }
    }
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

    ComputeGrayLevels(frame, gray);

    // The blurred gray picture row by row, each row compared with the gray one at once.
    workspace.blur.Run(gray, width, 1, width, height, float(gaussianBlurIdx),
                       [&](int y, const std::uint8_t* blurredRow) {
                           const std::size_t at = std::size_t(y) * width;
                           FlagRow(blurredRow, gray + at, width, thresholdValue, flags + at);
                       });

    // Marks are written into the frame only; the counts read the flags, so a mark never
    // influences another.
    long marked = 0;
#pragma omp parallel for schedule(static) reduction(+ : marked) if (long(pixelCount) >= kPixelsWorthThreading)
    for (int y = 1; y < height - 1; ++y) {
        const std::uint8_t* here = flags + std::size_t(y) * width;
        marked += MarkRow(here - width, here, here + width, width, frame.row(y));
    }
    return marked;
}

}  // namespace vistrel
