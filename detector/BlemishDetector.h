#pragma once
// Finds blemish pixels and paints them into the frame.
//
// A pixel is flagged when the gray level of the blurred picture exceeds the pixel's own
// gray level by more than the threshold, that is, when the pixel is darker than its
// blurred surroundings. A pixel not on the picture's border
// is marked when at least five of the nine pixels of its 3x3 block are flagged.

#include <cstdint>
#include <functional>

#include "Bitmap.h"
#include "InspectionSettings.h"
#include "MarkMeasurement.h"

namespace vistrel {

// The mark's bytes in memory order blue, green, red, alpha (not premultiplied).
inline constexpr std::uint8_t kMarkBytes[kBytesPerPixel] = {0x00, 0x00, 0xFF, 0x88};
// The mark of a blemish lighter than its surroundings: cyan (blue 255, green 200), so that
// it is told apart from the red of the dark ones.
inline constexpr std::uint8_t kLightMarkBytes[kBytesPerPixel] = {0xFF, 0xC8, 0x00, 0x88};

// Runs the detector on `frame` with the given parameters (see DetectorParameters.h) and
// writes the marks into it. Returns the number of marked pixels. A frame of width or
// height 0 is left alone.
long DetectBlemishes(BitmapView frame, int gaussianBlurIdx, int thresholdValue);

// The same, measuring as it goes: only marks inside `zone` are painted and counted, and
// `measurement` receives their runs, the zone used and the picture's levels in it. With
// the zone off the painted marks are exactly those of the call above.
// `alongside`, when given, is called on this thread once `measurement` is complete, while
// other threads may still be painting the marks: it may use the measurement but must not
// touch the frame. The call returns once both are done.
long DetectBlemishes(BitmapView frame, int gaussianBlurIdx, int thresholdValue,
                     const ZoneSettings& zone, MarkMeasurement& measurement,
                     const std::function<void()>& alongside = {});

// Wakes the threads that share the detector's work for a call about to come (while its
// frame is still being copied, say), so that they are ready when it starts instead of
// joining late: a sleeping thread can take a millisecond and more to wake.
void WakeDetectorHelpers();

}  // namespace vistrel
