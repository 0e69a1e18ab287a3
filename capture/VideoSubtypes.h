#pragma once
// The media subtype names shown in the format list, and the mapping from a capture
// device's caps to media subtype identifiers.

#include <gst/gst.h>

#include <array>
#include <string>
#include <string_view>

#include "Guid.h"

namespace vistrel {

struct VideoSubtypeRow {
    const char* Name;
    Guid Subtype;
};

inline constexpr int kVideoSubtypeCount = 36;

// The fixed table; row order matters (row 0 "CLPL" also answers unknown names).
const std::array<VideoSubtypeRow, kVideoSubtypeCount>& VideoSubtypeTable();

// The name of the first row with this subtype; empty when no row has it.
std::string SubtypeToName(const Guid& subtype);

// The subtype of the first row whose name equals `name` byte for byte (letter case
// counts); row 0's subtype when no row does.
Guid NameToSubtype(std::string_view name);

// What the format list shows for a subtype: its table name, or else its first four
// bytes as characters up to the first zero byte (its FourCC, e.g. "NV12", "H264").
std::string SubtypeDisplayName(const Guid& subtype);

// The pixel format named by a raw ("video/x-raw") caps structure: its "format" field,
// or the first entry when the field is a list. Null when there is no such name.
const char* FirstRawFormat(const GstStructure* structure);

// The media subtype of one caps structure of a capture device: raw YUV formats as
// their FourCC subtype (I420 as "IYUV"), packed RGB as the RGB rows of the table,
// JPEG as "MJPG", H.264 as "H264", anything else as a FourCC derived from its name.
Guid SubtypeOfStructure(const GstStructure* structure);

}  // namespace vistrel
