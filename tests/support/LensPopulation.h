#pragma once
// Synthetic lens pictures as a camera at a lens station takes them: a bright field with
// vignetting, sensor noise proportional to the level, saved as JPEG. A clean lens shows
// nothing else; a blemished one shows one soft spot, 3 % deep and 6 pixels across. Each
// picture follows from its seed alone, so a population comes out the same every time.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

namespace vistrel::testing {

// The spot of a blemished lens: its depth in percent of the level at its centre, and its
// width at half that depth.
inline constexpr double kSpotDepthPercent = 3.0;
inline constexpr double kSpotWidth = 6.0;

struct LensSample {
    QImage picture;             // decoded from its JPEG, Format_ARGB32
    QByteArray jpeg;            // the file's bytes
    bool blemished = false;
    double spotX = 0, spotY = 0;  // the spot's centre (blemished only)
    double level = 0;           // gray level at the optical centre
    double noisePercent = 0;    // sensor noise, percent of the level: 1..3
    double vignettePercent = 0; // darkening at the corners: 0..30
    int quality = 0;            // JPEG quality: 85..95
};

// The sizes a population is drawn from: 640x480 to 3840x2160.
const std::vector<QSize>& PopulationSizes();

// The picture of seed `seed`; its size drawn from PopulationSizes() unless given.
LensSample MakeLensSample(std::uint64_t seed, bool blemished, QSize size = {});

}  // namespace vistrel::testing
