/*
 * Makes one synthetic lens picture from a seed and the blemished flag. The generator is seeded
 * once, then draws the size, level, noise, vignetting, JPEG quality, tint, optical centre and, if
 * blemished, the spot centre. It then renders every pixel, saves the image as JPEG and decodes it
 * back, so the same arguments always give the same bytes.
 */
#include "LensPopulation.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace vistrel::testing {

const std::vector<QSize>& PopulationSizes() {
    static const std::vector<QSize> sizes = {{640, 480},   {1024, 768},  {1280, 960},
                                             {1920, 1080}, {2592, 1944}, {3840, 2160}};
    return sizes;
}

namespace {

// How much of the spot's depth lies at distance `d` from its centre: all of it within
// 2 pixels, none beyond 4, half at 3 (a width of 6 at half depth), a cosine between.
double SpotProfile(double d) {
    if (d <= 2) return 1;
    if (d >= 4) return 0;
    const double c = std::cos(std::numbers::pi / 2 * (d - 2) / 2);
    return c * c;
}

}  // namespace

LensSample MakeLensSample(std::uint64_t seed, bool blemished, QSize size) {
    // Clean and blemished pictures of the same seed use different streams. For example, seed 5
    // seeds 10 when clean and 11 when blemished.
    std::mt19937_64 rng(seed * 2 + (blemished ? 1 : 0));
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
    const std::vector<QSize>& sizes = PopulationSizes();
    // The size is drawn even when one is given, so every later draw comes from the same place in
    // the stream either way.
    const QSize drawn = sizes[std::size_t(rng() % sizes.size())];
    if (size.isEmpty()) size = drawn;

    LensSample sample;
    sample.blemished = blemished;
    sample.level = uniform(140, 215);
    sample.noisePercent = uniform(1, 3);
    sample.vignettePercent = uniform(0, 30);
    sample.quality = 85 + int(rng() % 11);
    const double tint[3] = {uniform(0.94, 1.0), 1.0, uniform(0.94, 1.0)};  // blue, green, red
    const int width = size.width(), height = size.height();
    // The optical centre a little off the picture's.
    const double cx = width * uniform(0.45, 0.55), cy = height * uniform(0.45, 0.55);
    // This is the squared distance from the optical centre to its farthest corner. Vignetting
    // therefore reaches its full vignettePercent only at that corner, where the level becomes
    // level times (1 - vignette).
    const double corner2 = std::max({cx * cx + cy * cy, (width - cx) * (width - cx) + cy * cy,
                                     cx * cx + (height - cy) * (height - cy),
                                     (width - cx) * (width - cx) + (height - cy) * (height - cy)});
    if (blemished) {
        // The 16-pixel margin keeps the spot's whole 4-pixel reach inside the picture.
        sample.spotX = uniform(16, width - 16);
        sample.spotY = uniform(16, height - 16);
    }

    QImage image(width, height, QImage::Format_RGB32);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double vignette = sample.vignettePercent / 100, spread = sample.noisePercent / 100;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(image.scanLine(y));
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx;
            double level = sample.level * (1 - vignette * (dx * dx + dy * dy) / corner2);
            if (blemished) {
                const double d = std::hypot(x + 0.5 - sample.spotX, y + 0.5 - sample.spotY);
                // At the spot's centre the profile is 1, so the level is multiplied by 0.97.
                level *= 1 - kSpotDepthPercent / 100 * SpotProfile(d);
            }
            // The noise is proportional to the level. With a level of 200 and 2 % noise, its
            // standard deviation is 4.
            level += level * spread * noise(rng);
            // Each channel is tinted and rounded, then clamped to 0..255. The fourth byte is set
            // opaque.
            for (int c = 0; c < 3; ++c)
                row[4 * x + c] = std::uint8_t(std::clamp(std::lround(level * tint[c]), 0L, 255L));
            row[4 * x + 3] = 255;
        }
    }
    QBuffer buffer(&sample.jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", sample.quality);
    // The picture is decoded from the JPEG, so it carries the same compression loss as the file.
    sample.picture = QImage::fromData(sample.jpeg, "JPG").convertToFormat(QImage::Format_ARGB32);
    return sample;
}

}  // namespace vistrel::testing
