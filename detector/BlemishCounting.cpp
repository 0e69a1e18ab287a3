#include "BlemishCounting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <omp.h>

#include "HelperThreads.h"
#include "Inspection.h"
#include "ZoneGeometry.h"

namespace vistrel {

namespace {

// Samples of the noise estimate: about this many over the zone, on a square grid.
constexpr double kNoiseSamples = 1024;
// Ring samples of a blemish's background, at most.
constexpr int kRingSamples = 48;
// The rings' gaps of blocks of 1, 3 and 5 pixels a side (RingAround).
constexpr int kBlockRingGap[3] = {2, 3, 4};
// Pixels of the blocks of 1, 3 and 5 pixels a side.
constexpr int kBlockPixels[3] = {1, 9, 25};

// The deviation of a normal distribution whose median absolute deviation is `mad`.
constexpr double kMadToDeviation = 1.4826;

// Median of the values a histogram counts, with `offset` the value of bin 0.
double HistogramMedian(const std::vector<std::uint32_t>& histogram, long offset, std::uint64_t total) {
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        if (histogram[i] == 0) continue;
        // Within the bin the values are taken as spread evenly over its width of one,
        // so that a few levels of noise still give a median finer than a whole level.
        if (2 * (seen + histogram[i]) >= total) {
            const double inside = (double(total) / 2.0 - double(seen)) / double(histogram[i]);
            return double(long(i) + offset) - 0.5 + inside;
        }
        seen += histogram[i];
    }
    return 0;
}

// Robust deviation of the differences a histogram counts (value = index + offset).
double RobustDeviation(const std::vector<std::uint32_t>& histogram, long offset) {
    std::uint64_t total = 0;
    for (std::uint32_t n : histogram) total += n;
    if (total == 0) return 0;
    const double median = HistogramMedian(histogram, offset, total);
    std::vector<std::uint32_t> absolute(histogram.size() + 1, 0);
    for (std::size_t i = 0; i < histogram.size(); ++i)
        absolute[std::size_t(std::lround(std::fabs(double(long(i) + offset) - median)))] += histogram[i];
    return kMadToDeviation * std::max(HistogramMedian(absolute, 0, total), 0.0);
}

// Sum of the block of 2 * half + 1 pixels a side around (x, y): the noise estimate and
// counting measure the same blocks.
int BlockSum(const std::uint8_t* gray, int width, int x, int y, int half) {
    int sum = 0;
    for (int dy = -half; dy <= half; ++dy) {
        const std::uint8_t* row = gray + std::size_t(y + dy) * std::size_t(width) + x;
        for (int dx = -half; dx <= half; ++dx) sum += row[dx];
    }
    return sum;
}

// The ring of the rectangle x0..x1, y0..y1: the rectangle around it at a gap that grows
// with its size, sampled evenly along its sides (at most kRingSamples), inside the
// picture. Returns how many samples went into `ring`.
template <std::size_t N>
int RingAround(const std::uint8_t* gray, int width, int height, int left, int top, int right, int bottom,
               std::array<int, N>& ring) {
    const int size = std::max(right - left + 1, bottom - top + 1);
    const int gap = 2 + size / 2;
    const int x0 = left - gap, x1 = right + gap, y0 = top - gap, y1 = bottom + gap;
    const int perimeter = 2 * (x1 - x0 + y1 - y0);
    const int stride = std::max(1, (perimeter + int(N) - 1) / int(N));
    int samples = 0;
    auto take = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height && samples < int(N))
            ring[std::size_t(samples++)] = gray[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    };
    for (int x = x0; x < x1; x += stride) take(x, y0), take(x1 - (x - x0), y1);
    for (int y = y0; y < y1; y += stride) take(x1, y), take(x0, y1 - (y - y0));
    return samples;
}

// The value at position count / 2 once the first `count` values are sorted. A ring on a
// smooth field spans a few gray levels, so its values are counted by level, which is
// several times faster than nth_element on the thousands of rings of a noisy picture;
// rings that span a wide range fall back to nth_element.
template <std::size_t N>
int MedianOf(std::array<int, N>& values, int count) {
    constexpr int kCountedSpan = 64;
    const auto [least, most] = std::minmax_element(values.begin(), values.begin() + count);
    const int low = *least;
    if (*most - low < kCountedSpan) {
        std::array<std::uint8_t, kCountedSpan> counts{};
        for (int i = 0; i < count; ++i) ++counts[std::size_t(values[std::size_t(i)] - low)];
        int below = 0;
        for (int level = 0;; ++level) {
            below += counts[std::size_t(level)];
            if (below > count / 2) return low + level;
        }
    }
    auto middle = values.begin() + count / 2;
    std::nth_element(values.begin(), middle, values.begin() + count);
    return *middle;
}

// The background of a blemish in the rectangle: the median of the ring around it. When
// the ring runs off the picture on a side, the rest of it lies further toward the middle
// of the picture, on a vignetted field brighter, and its median would make the blemish
// deeper than it is. Then the two sides across the other way are taken, each only as far
// along as it reaches on both sides of the blemish's centre, so that they straddle it
// evenly; in a corner, where neither pair is whole, the darker of the two sides left.
// Returns -1 when no sample lies inside the picture.
double BackgroundAround(const std::uint8_t* gray, int width, int height, int left, int top, int right, int bottom) {
    std::array<int, kRingSamples> ring{};
    const int samples = RingAround(gray, width, height, left, top, right, bottom, ring);
    if (samples == 0) return -1;
    const int size = std::max(right - left + 1, bottom - top + 1);
    const int gap = 2 + size / 2;
    const int x0 = left - gap, x1 = right + gap, y0 = top - gap, y1 = bottom + gap;
    const bool topGone = y0 < 0, bottomGone = y1 >= height, leftGone = x0 < 0, rightGone = x1 >= width;
    if (!topGone && !bottomGone && !leftGone && !rightGone) return MedianOf(ring, samples);

    // A side from `from` to `to` along one axis, kept to the stretch that reaches as far
    // on either side of `centre` inside 0..extent-1.
    struct Stretch {
        int first, last;
    };
    const auto even = [](int from, int to, int centre, int extent) {
        const int half = std::min(centre - std::max(from, 0), std::min(to, extent - 1) - centre);
        return Stretch{centre - half, centre + half};
    };
    const Stretch across = even(x0, x1, (left + right) / 2, width);
    const Stretch down = even(y0, y1, (top + bottom) / 2, height);
    std::array<int, kRingSamples> side{};
    int count = 0;
    const auto takeRow = [&](int y, const Stretch& s) {
        const int stride = std::max(1, (2 * (s.last - s.first + 1) + kRingSamples - 1) / kRingSamples);
        for (int x = s.first; x <= s.last && count < kRingSamples; x += stride)
            side[std::size_t(count++)] = gray[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    };
    const auto takeColumn = [&](int x, const Stretch& s) {
        const int stride = std::max(1, (2 * (s.last - s.first + 1) + kRingSamples - 1) / kRingSamples);
        for (int y = s.first; y <= s.last && count < kRingSamples; y += stride)
            side[std::size_t(count++)] = gray[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    };
    if (!topGone && !bottomGone && (leftGone || rightGone)) {
        takeRow(y0, across), takeRow(y1, across);
        return MedianOf(side, count);
    }
    if (!leftGone && !rightGone) {
        takeColumn(x0, down), takeColumn(x1, down);
        return MedianOf(side, count);
    }
    double darkest = 256;
    for (int which = 0; which < 4; ++which) {
        count = 0;
        if (which == 0 && !topGone) takeRow(y0, across);
        if (which == 1 && !bottomGone) takeRow(y1, across);
        if (which == 2 && !leftGone) takeColumn(x0, down);
        if (which == 3 && !rightGone) takeColumn(x1, down);
        if (count > 0) darkest = std::min(darkest, double(MedianOf(side, count)));
    }
    return darkest <= 255 ? darkest : MedianOf(ring, samples);
}

bool InZone(const std::optional<ZoneCircle>& zone, int x, int y) {
    if (!zone) return true;
    const double dx = x + 0.5 - zone->cx, dy = y + 0.5 - zone->cy;
    return dx * dx + dy * dy <= zone->radius * zone->radius;
}

}  // namespace

NoiseEstimate EstimateNoise(const std::uint8_t* gray, int width, int height, const std::optional<ZoneCircle>& zone,
                            double meanLevel) {
    const double least = std::max(kLeastNoise, kLeastNoiseShare * meanLevel);
    NoiseEstimate noise{least, least, least};
    constexpr int margin = kBlockRingGap[2] + 2;
    if (width <= 2 * margin || height <= 2 * margin) return noise;
    const int step = std::max(1, int(std::sqrt(double(width - 2 * margin) * double(height - 2 * margin) / kNoiseSamples)));
    // What a blemish of one pixel, of 3x3 and of 5x5 pixels at the sample would measure:
    // the median of its ring minus its mean, times the block's pixels (exact integers,
    // one histogram bin a step of the block's mean).
    std::array<std::vector<std::uint32_t>, 3> differences;
    for (int scale = 0; scale < 3; ++scale)
        differences[std::size_t(scale)].assign(std::size_t(2 * 255 * kBlockPixels[scale] + 1), 0);
    std::array<int, kRingSamples> ring{};
    for (int y = margin; y < height - margin; y += step) {
        for (int x = margin + (y / step) % 2 * (step / 2); x < width - margin; x += step) {
            if (!InZone(zone, x, y)) continue;
            for (int scale = 0; scale < 3; ++scale) {
                const int half = scale;  // 0, 1, 2: blocks of 1, 3, 5 pixels a side
                const int samples = RingAround(gray, width, height, x - half, y - half, x + half, y + half, ring);
                const int background = MedianOf(ring, samples);
                const int sum = BlockSum(gray, width, x, y, half);
                const int pixels = kBlockPixels[scale];
                ++differences[std::size_t(scale)][std::size_t(background * pixels - sum + 255 * pixels)];
            }
        }
    }
    const auto deviation = [&](int scale) {
        const long pixels = kBlockPixels[scale];
        return RobustDeviation(differences[std::size_t(scale)], -255 * pixels) / double(pixels);
    };
    noise.pixel = std::max(deviation(0), least);
    noise.smoothed = std::max(deviation(1), least);
    noise.wide = std::max(deviation(2), least);
    return noise;
}

namespace {

// Measures one blemish and decides whether it counts (CountBlemishes).
void CountBlemish(Blemish& b, const std::uint8_t* gray, int width, int height, const NoiseEstimate& noise,
                  const CountingSettings& counting, long minArea, bool inverted) {
    // Its darkest pixel and darkest 3x3 mean inside its bounding box: on `gray` every
    // blemish is darker than its surroundings.
    const int left = b.left, top = b.top, right = b.left + b.width - 1, bottom = b.top + b.height - 1;
    int darkest = 255 * 9, darkestBlock = 255 * 9 * 9, darkestWide = 255 * 25 * 9;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = gray + std::size_t(y) * std::size_t(width);
        for (int x = left; x <= right; ++x) {
            darkest = std::min(darkest, int(row[x]));
            if (x > 0 && y > 0 && x < width - 1 && y < height - 1)
                darkestBlock = std::min(darkestBlock, BlockSum(gray, width, x, y, 1));
            if (x > 1 && y > 1 && x < width - 2 && y < height - 2)
                darkestWide = std::min(darkestWide, BlockSum(gray, width, x, y, 2));
        }
    }
    const double background = BackgroundAround(gray, width, height, left, top, right, bottom);
    if (background < 0) {
        b.counted = false;
        return;
    }

    const double peak = background - double(darkest);
    const double blockPeak = darkestBlock < 255 * 9 * 9 ? background - double(darkestBlock) / 9.0 : 0;
    const double widePeak = darkestWide < 255 * 25 * 9 ? background - double(darkestWide) / 25.0 : 0;
    b.background = inverted ? 255.0 - background : background;
    b.contrast = std::max(peak, 0.0);
    // A light blemish's depth is its excess over the background, in percent of it.
    b.depthPercent = b.background > 0 ? 100.0 * b.contrast / b.background : 0;
    b.clearance = std::max({peak / (kNoiseSigmas * noise.pixel), blockPeak / (kNoiseSigmas * noise.smoothed),
                            widePeak / (kNoiseSigmas * noise.wide)});
    b.counted = Counts(b, counting, minArea);
}

}  // namespace

void CountBlemishes(std::vector<Blemish>& blemishes, const std::uint8_t* gray, int width, int height,
                    const NoiseEstimate& noise, const CountingSettings& counting, long minArea, bool inverted) {
    // Each blemish is measured on its own: a noisy frame's thousands are shared out in
    // chunks with the detector's helper threads, when the detector itself may use them.
    constexpr std::size_t kChunk = 128;
    const auto countChunk = [&](std::size_t first) {
        for (std::size_t i = first; i < std::min(blemishes.size(), first + kChunk); ++i)
            CountBlemish(blemishes[i], gray, width, height, noise, counting, minArea, inverted);
    };
    const int chunks = int((blemishes.size() + kChunk - 1) / kChunk);
    if (chunks < 4 || omp_get_max_threads() <= 1) {
        for (int c = 0; c < chunks; ++c) countChunk(std::size_t(c) * kChunk);
        return;
    }
    HelperThreads::Shared().ForEach(chunks, [&](int c) { countChunk(std::size_t(c) * kChunk); });
}

bool Counts(const Blemish& b, const CountingSettings& counting, long minArea) {
    const bool wanted = counting.polarity == Polarity::Both || b.light == (counting.polarity == Polarity::Light);
    const bool clear = counting.minContrast ? b.contrast >= *counting.minContrast : b.clearance >= 1.0;
    return wanted && b.area >= minArea && clear && b.depthPercent >= counting.minDepthPercent;
}

void Recount(InspectionResult& result, const CountingSettings& counting, const InspectionCriteria& criteria) {
    for (Blemish& b : result.blemishes) b.counted = Counts(b, counting, criteria.minArea);
    Judge(result, criteria);
}

}  // namespace vistrel
