#include "ImageCircle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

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

struct Point {
    double x, y;
};

// The circle through `points` in the least-squares sense of x² + y² + Dx + Ey + F = 0
// (Kåsa's fit: three linear equations), or none when they do not define one.
std::optional<ZoneCircle> FitCircle(const std::vector<Point>& points) {
    if (points.size() < 8) return std::nullopt;
    // Centred on the points' mean for a well-conditioned system.
    double mx = 0, my = 0;
    for (const Point& p : points) mx += p.x, my += p.y;
    mx /= double(points.size()), my /= double(points.size());
    double a[3][4] = {};
    for (const Point& p : points) {
        const double x = p.x - mx, y = p.y - my, z = -(x * x + y * y);
        const double row[3] = {x, y, 1};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a[i][j] += row[i] * row[j];
            a[i][3] += row[i] * z;
        }
    }
    for (int col = 0; col < 3; ++col) {  // Gaussian elimination with partial pivoting
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        if (std::abs(a[pivot][col]) < 1e-9) return std::nullopt;
        std::swap(a[col], a[pivot]);
        for (int r = 0; r < 3; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 4; ++c) a[r][c] -= f * a[col][c];
        }
    }
    const double d = a[0][3] / a[0][0], e = a[1][3] / a[1][1], f = a[2][3] / a[2][2];
    const double r2 = d * d / 4 + e * e / 4 - f;
    if (!(r2 > 0)) return std::nullopt;
    return ZoneCircle{mx - d / 2, my - e / 2, std::sqrt(r2)};
}

// Points on the disc's rim: along sampled rows and columns, where the first and last run
// of bright samples begins and ends, unless that is the picture's own edge (a disc larger
// than the picture is cut there, and its rim is not).
std::vector<Point> RimPoints(const std::uint8_t* gray, int width, int height, int threshold, int step) {
    std::vector<Point> points;
    constexpr int kRun = 3;  // bright samples in a row: a speck of light in the surround is no rim
    auto bright = [&](int x, int y) { return gray[std::size_t(y) * width + x] > threshold; };
    auto scan = [&](int count, auto at, auto add) {
        int first = -1, last = -1, run = 0;
        for (int i = 0; i < count; ++i) {
            run = at(i) ? run + 1 : 0;
            if (run == kRun && first < 0) first = i - kRun + 1;
            if (run >= kRun) last = i;
        }
        if (first > 0) add(double(first));              // the rim lies before the first bright pixel
        if (last >= 0 && last < count - 1) add(double(last + 1));  // and after the last
    };
    for (int y = step / 2; y < height; y += step)
        scan(width, [&](int x) { return bright(x, y); }, [&](double x) { points.push_back({x, y + 0.5}); });
    for (int x = step / 2; x < width; x += step)
        scan(height, [&](int y) { return bright(x, y); }, [&](double y) { points.push_back({x + 0.5, y}); });
    return points;
}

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

    // The rim's points, fitted; then fitted again without the points that lie off the
    // first circle (a blemish on the rim, a reflection in the surround).
    std::vector<Point> rim = RimPoints(gray, width, height, threshold, std::max(1, step));
    if (std::optional<ZoneCircle> first = FitCircle(rim)) {
        std::vector<double> residuals;
        for (const Point& p : rim) residuals.push_back(std::abs(std::hypot(p.x - first->cx, p.y - first->cy) - first->radius));
        std::vector<double> sorted = residuals;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double limit = std::max(2.0, 3 * sorted[sorted.size() / 2]);
        std::vector<Point> kept;
        for (std::size_t i = 0; i < rim.size(); ++i)
            if (residuals[i] <= limit) kept.push_back(rim[i]);
        if (std::optional<ZoneCircle> circle = FitCircle(kept)) return circle;
    }

    // Too few rim points (a disc that fills the picture): the bright pixels' centroid and
    // the radius of a disc of their area, at full resolution.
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
