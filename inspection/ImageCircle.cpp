#include "ImageCircle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vistrel {

namespace {

// Otsu's threshold: the level that best splits the histogram into two classes (levels
// up to it, levels above it).
int OtsuThreshold(const std::array<std::uint64_t, 256>& histogram) {
    double total = 0, weighted = 0;
    for (int level = 0; level < 256; ++level) {
        total += double(histogram[level]);
        weighted += double(level) * double(histogram[level]);
    }
    double below = 0, belowWeighted = 0, best = -1;
    int threshold = 0;
    for (int level = 0; level < 255; ++level) {
        below += double(histogram[level]);
        belowWeighted += double(level) * double(histogram[level]);
        const double above = total - below;
        if (below == 0 || above == 0) continue;
        const double meanBelow = belowWeighted / below;
        const double meanAbove = (weighted - belowWeighted) / above;
        const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) best = between, threshold = level;
    }
    return threshold;
}

// The two classes' mean levels must be this far apart for a disc to count as found.
constexpr double kMinClassContrast = 24.0;

}  // namespace

std::optional<ZoneCircle> FindImageCircle(const std::uint8_t* gray, int width, int height) {
    if (width < 8 || height < 8) return std::nullopt;
    // Every step-th pixel of every step-th row: about 512 samples across the shorter side.
    const int step = std::max(1, std::min(width, height) / 512);
    std::array<std::uint64_t, 256> histogram{};
    for (int y = step / 2; y < height; y += step) {
        const std::uint8_t* row = gray + std::size_t(y) * width;
        for (int x = step / 2; x < width; x += step) ++histogram[row[x]];
    }
    const int threshold = OtsuThreshold(histogram);

    double darkCount = 0, darkSum = 0, brightCount = 0, brightSum = 0;
    for (int level = 0; level < 256; ++level) {
        (level <= threshold ? darkCount : brightCount) += double(histogram[level]);
        (level <= threshold ? darkSum : brightSum) += double(level) * double(histogram[level]);
    }
    if (darkCount == 0 || brightCount == 0) return std::nullopt;
    if (brightSum / brightCount - darkSum / darkCount < kMinClassContrast) return std::nullopt;
    const double brightShare = brightCount / (brightCount + darkCount);
    if (brightShare < 0.02 || brightShare > 0.98) return std::nullopt;

    // A surround: at least three of the four corners are dark.
    const int patch = std::max(1, std::min(width, height) / 50);
    int darkCorners = 0;
    for (int corner = 0; corner < 4; ++corner) {
        const int x0 = corner % 2 == 0 ? 0 : width - patch;
        const int y0 = corner / 2 == 0 ? 0 : height - patch;
        double sum = 0;
        for (int y = y0; y < y0 + patch; ++y)
            for (int x = x0; x < x0 + patch; ++x) sum += gray[std::size_t(y) * width + x];
        if (sum / (double(patch) * patch) <= threshold) ++darkCorners;
    }
    if (darkCorners < 3) return std::nullopt;

    // Centroid and area of the bright pixels, at full resolution.
    double count = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = gray + std::size_t(y) * width;
        long rowCount = 0, rowSumX = 0;
        for (int x = 0; x < width; ++x) {
            const bool bright = row[x] > threshold;
            rowCount += bright;
            rowSumX += bright ? x : 0;
        }
        count += double(rowCount);
        sumX += double(rowSumX) + 0.5 * double(rowCount);
        sumY += (y + 0.5) * double(rowCount);
    }
    if (count == 0) return std::nullopt;
    return ZoneCircle{sumX / count, sumY / count, std::sqrt(count / std::numbers::pi)};
}

}  // namespace vistrel
