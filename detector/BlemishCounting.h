#pragma once
// Which blemishes count: each of the detector's regions measured against its own local
// background and against the picture's noise.
//
// The detector marks every pixel darker than its blurred copy by more than the threshold,
// a few gray levels: on a real picture, whose sensor noise is a few percent of the level,
// that marks noise everywhere. The marks stay the detector's; counting asks more of a
// region:
//   - its background is the median gray level of a ring of pixels around it, at a gap
//     that grows with its size (the detector's blurred copy is displaced on purpose and
//     pulled up near dark corners, so it is not used here);
//   - its contrast is that background minus its darkest pixel, and its depth that
//     contrast in percent of the background (for a light blemish: its lightest pixel
//     above the background);
//   - it stands clear of the noise when its darkest pixel, or its darkest 3x3 or 5x5 mean,
//     lies kNoiseSigmas noise deviations of that size below the background. The pixel finds
//     sharp pin-points; the means find faint spots a few pixels across, whose pixels one
//     by one are lost in the noise.
// The noise of each size is measured on the picture itself, with the very statistic that
// counting uses: at about a thousand places on a grid over the zone, the median of the
// ring around a block of 1, 3 and 5 pixels a side minus the block's mean, taken as
// 1.4826 times the median absolute deviation of these differences. A few blemishes barely
// move a median, so this is the sensor's noise together with the picture's own texture at
// the ring's scale (JPEG blocks, demosaicking, the grain of glass), which a pixel-to-pixel
// difference would miss.

#include <cstdint>
#include <optional>
#include <vector>

#include "InspectionResult.h"
#include "InspectionSettings.h"

namespace vistrel {

// Noise deviations a blemish must stand below its background (see above).
inline constexpr double kNoiseSigmas = 7.0;
// The least noise assumed, of every size: half a gray level, as 8-bit levels are rounded,
// and 0.8 % of the mean level. Real optics and light boxes are never flatter than that
// (the grain of glass, the unevenness of a diffuser, fixed-pattern noise), and a spot
// shallower than a few percent is no blemish a lens is rejected for.
inline constexpr double kLeastNoise = 0.5;
inline constexpr double kLeastNoiseShare = 0.008;

struct NoiseEstimate {
    double pixel = 0;     // deviation of one pixel from its ring, gray levels
    double smoothed = 0;  // of a 3x3 mean
    double wide = 0;      // of a 5x5 mean
};

// The noise of `gray` (width x height, rows packed) inside `zone` (or the whole picture),
// whose mean gray level is `meanLevel`.
NoiseEstimate EstimateNoise(const std::uint8_t* gray, int width, int height, const std::optional<ZoneCircle>& zone,
                            double meanLevel);

// Measures each blemish's background, contrast and depth on `gray` and decides whether
// it counts, from `counting` and the smallest area. `inverted`: `gray` is the inverted
// picture's, on which the (light) blemishes were found dark; backgrounds and depths are
// given in the picture's own levels.
void CountBlemishes(std::vector<Blemish>& blemishes, const std::uint8_t* gray, int width, int height,
                    const NoiseEstimate& noise, const CountingSettings& counting, long minArea, bool inverted);

// Whether a blemish counts under `counting` and the smallest area, from the measures
// CountBlemishes left in it (its clearance already holds the picture's noise): the one
// rule of counting. A blemish of the polarity not asked for never counts. Blemishes that
// were never measured (counting by area only) count by their area under settings that ask
// nothing else.
bool Counts(const Blemish& blemish, const CountingSettings& counting, long minArea);

// Decides `counted` of every blemish of a result anew for other counting settings and
// another smallest area, without the detector, and judges the result again by `criteria`.
// The blemishes must have been measured (found with counting other than by area only, and
// with the polarities `counting` asks for).
void Recount(InspectionResult& result, const CountingSettings& counting, const InspectionCriteria& criteria);

}  // namespace vistrel
