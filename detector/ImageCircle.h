#pragma once
// Finds a lens's image circle: a bright disc against a darker surround, as a lens on a
// light box shows it.

#include <cstdint>
#include <optional>

#include "InspectionResult.h"

namespace vistrel {

// The disc in the gray picture `gray` (rows packed, `width` bytes each), or none when
// the picture has no darker surround (no two clear gray classes, or bright corners).
// Bright and dark are told apart at Otsu's threshold; the circle is fitted to the rim
// where rows and columns cross it (not where the picture's edge cuts the disc), so dark
// spots inside the disc do not move it and a disc larger than the picture is found whole.
std::optional<ZoneCircle> FindImageCircle(const std::uint8_t* gray, int width, int height);

}  // namespace vistrel
