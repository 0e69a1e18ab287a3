#pragma once
// GStreamer's video converter writing B, G, R, A pixels into memory the caller owns (a
// frame bitmap, a probe buffer), so that no frame is converted into GStreamer's own
// buffer and copied after.

#include <gst/video/video.h>

#include <cstddef>
#include <cstdint>

namespace vistrel {

// Converts the mapped `source` with `converter`, made for BGRA output of the source's size,
// into `pixels`, rows `stride` bytes apart. False when that memory cannot be mapped as a
// frame.
bool ConvertIntoBgra(GstVideoConverter* converter, const GstVideoFrame& source, std::uint8_t* pixels,
                     std::ptrdiff_t stride);

}  // namespace vistrel
