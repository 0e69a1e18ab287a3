#pragma once
// Small pictures for the inspection tests.

#include <cstdint>
#include <random>

#include "Bitmap.h"

namespace testpictures {

inline vistrel::Bitmap Uniform(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                               std::uint8_t a = 255) {
    vistrel::Bitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = bmp.view().pixel(x, y);
            p[0] = b, p[1] = g, p[2] = r, p[3] = a;
        }
    return bmp;
}

// Independent random bytes in every channel.
inline vistrel::Bitmap Noise(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    vistrel::Bitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x) bmp.view().row(y)[x] = std::uint8_t(rng());
    return bmp;
}

// A lens-like picture: a bright field with a gradient, mild noise and dark soft spots,
// so that the detector has real blemishes and near-threshold differences to decide.
inline vistrel::Bitmap SpottedField(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-3, 3);
    vistrel::Bitmap bmp(w, h);
    const int spots = 1 + (w * h) / 400;
    std::vector<std::array<int, 4>> spot;  // x, y, radius, depth
    for (int i = 0; i < spots; ++i)
        spot.push_back({int(rng() % std::max(w, 1)), int(rng() % std::max(h, 1)), 1 + int(rng() % 4),
                        5 + int(rng() % 40)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int level = 180 + (x * 40) / std::max(w, 1) - (y * 20) / std::max(h, 1);
            for (auto& s : spot) {
                const int dx = x - s[0], dy = y - s[1];
                if (dx * dx + dy * dy <= s[2] * s[2]) level -= s[3];
            }
            std::uint8_t* p = bmp.view().pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::clamp(level + noise(rng) * (c + 1), 0, 255));
            p[3] = std::uint8_t(200 + rng() % 56);
        }
    return bmp;
}

}  // namespace testpictures
