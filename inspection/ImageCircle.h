#pragma once
// Finds a lens's image circle: a bright disc against a darker surround, as a lens on a
// light box shows it.

#include <cstdint>
#include <optional>

#include "InspectionResult.h"

namespace vistrel {

// The disc in the gray picture `gray` (rows packed, `width` bytes each), or none when
// the picture has no darker surround (no two clear gray classes, or bright corners).
// The radius is that of a disc with the bright pixels' area, its centre their centroid,
// so small dark spots inside the disc barely move it.
std::optional<ZoneCircle> FindImageCircle(const std::uint8_t* gray, int width, int height);

}  // namespace vistrel
