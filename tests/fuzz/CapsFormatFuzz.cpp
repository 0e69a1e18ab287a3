// The camera catalogue's caps-to-format mapping. The input is a caps text as a device
// could report it ("video/x-raw, format=(string)YUY2, width=(int)640, ..."); each of
// its structures becomes a format entry, and the entry's size and subtype name choose
// a structure again, as a start does.
#include <gst/gst.h>

#include <algorithm>
#include <string>

#include "CaptureGraph.h"
#include "FuzzTarget.h"
#include "VideoSubtypes.h"
#include "untUSBCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialised = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    (void)initialised;

    const std::string text(reinterpret_cast<const char*>(data), size);
    // GStreamer parses nested lists recursively and leaks on malformed ones (suppressed,
    // scripts/sanitizer-suppressions/lsan.supp); beyond a depth no device reports, its
    // stack grows past what the leak report can match.
    int depth = 0, deepest = 0;
    for (const char c : text) {
        if (c == '{' || c == '[' || c == '<' || c == '(') deepest = std::max(deepest, ++depth);
        if (c == '}' || c == ']' || c == '>' || c == ')') --depth;
    }
    if (deepest > 16) return 0;
    GstCaps* caps = gst_caps_from_string(text.c_str());
    if (caps == nullptr) return 0;
    const guint count = gst_caps_get_size(caps);
    for (guint i = 0; i < count && i < 64; ++i) {
        const GstStructure* structure = gst_caps_get_structure(caps, i);
        const vistrel::TVideoFormatEntry entry = vistrel::FormatEntryOf(structure);
        // The size is taken as the device states it, a negative one included.
        const vistrel::Guid subtype = vistrel::SubtypeOfStructure(structure);
        const std::string shown = vistrel::SubtypeDisplayName(subtype);
        FUZZ_CHECK(shown.size() <= 32);
        (void)vistrel::FirstRawFormat(structure);
        const int chosen = vistrel::ChooseVideoFormat(caps, entry.Width, entry.Height, entry.SubtypeName.toStdString());
        FUZZ_CHECK(chosen >= -1 && chosen < static_cast<int>(count));
    }
    gst_caps_unref(caps);
    return 0;
}
