/*
 * Turns media subtype identifiers into the names the format list shows, and a capture device's
 * caps structures into subtype identifiers. Both directions go through one fixed table of names
 * and identifiers, built once and searched linearly. SubtypeOfStructure picks a subtype by media
 * type; raw video goes on to RawSubtype, which matches GStreamer pixel format names against table
 * rows. Anything without a table row or a known code gets a FourCC made from up to four letters or
 * digits of its name.
 */
#include "VideoSubtypes.h"

#include <gst/video/video.h>

#include <cctype>
#include <cstring>

namespace vistrel {

const std::array<VideoSubtypeRow, kVideoSubtypeCount>& VideoSubtypeTable() {
    // A function-local static is built on its first call, so the ParseGuid calls run once and
    // every later call returns the same array.
    static const std::array<VideoSubtypeRow, kVideoSubtypeCount> table = {{
        {"CLPL", ParseGuid("{4C504C43-0000-0010-8000-00AA00389B71}")},
        {"YUYV", ParseGuid("{56595559-0000-0010-8000-00AA00389B71}")},
        {"IYUV", ParseGuid("{56555949-0000-0010-8000-00AA00389B71}")},
        {"YVU9", ParseGuid("{39555659-0000-0010-8000-00AA00389B71}")},
        {"Y411", ParseGuid("{31313459-0000-0010-8000-00AA00389B71}")},
        {"Y41P", ParseGuid("{50313459-0000-0010-8000-00AA00389B71}")},
        {"YUY2", ParseGuid("{32595559-0000-0010-8000-00AA00389B71}")},
        {"YVYU", ParseGuid("{55595659-0000-0010-8000-00AA00389B71}")},
        {"UYVY", ParseGuid("{59565955-0000-0010-8000-00AA00389B71}")},
        {"Y211", ParseGuid("{31313259-0000-0010-8000-00AA00389B71}")},
        {"YV12", ParseGuid("{32315659-0000-0010-8000-00AA00389B71}")},
        {"CLJR", ParseGuid("{524A4C43-0000-0010-8000-00AA00389B71}")},
        {"IF09", ParseGuid("{39304649-0000-0010-8000-00AA00389B71}")},
        {"CPLA", ParseGuid("{414C5043-0000-0010-8000-00AA00389B71}")},
        {"MJPG", ParseGuid("{47504A4D-0000-0010-8000-00AA00389B71}")},
        {"TVMJ", ParseGuid("{4A4D5654-0000-0010-8000-00AA00389B71}")},
        {"WAKE", ParseGuid("{454B4157-0000-0010-8000-00AA00389B71}")},
        {"CFCC", ParseGuid("{43434643-0000-0010-8000-00AA00389B71}")},
        {"IJPG", ParseGuid("{47504A49-0000-0010-8000-00AA00389B71}")},
        {"Plum", ParseGuid("{6D756C50-0000-0010-8000-00AA00389B71}")},
        {"DVCS", ParseGuid("{53435644-0000-0010-8000-00AA00389B71}")},
        {"DVSD", ParseGuid("{44535644-0000-0010-8000-00AA00389B71}")},
        {"MDVF", ParseGuid("{4656444D-0000-0010-8000-00AA00389B71}")},
        {"RGB1", ParseGuid("{E436EB78-524F-11CE-9F53-0020AF0BA770}")},
        {"RGB4", ParseGuid("{E436EB79-524F-11CE-9F53-0020AF0BA770}")},
        {"RGB8", ParseGuid("{E436EB7A-524F-11CE-9F53-0020AF0BA770}")},
        {"RGB565", ParseGuid("{E436EB7B-524F-11CE-9F53-0020AF0BA770}")},
        {"RGB555", ParseGuid("{E436EB7C-524F-11CE-9F53-0020AF0BA770}")},
        {"RGB24", ParseGuid("{E436EB7D-524F-11CE-9F53-0020AF0BA770}")},
        {"RGB32", ParseGuid("{E436EB7E-524F-11CE-9F53-0020AF0BA770}")},
        {"ARGB1555", ParseGuid("{297C55AF-E209-4CB3-B757-C76D6B9C88A8}")},
        {"ARGB4444", ParseGuid("{6E6415E6-5C24-425F-93CD-80102B3D1CCA}")},
        {"ARGB32", ParseGuid("{773C9AC0-3274-11D0-B724-00AA006C1A01}")},
        {"AYUV", ParseGuid("{56555941-0000-0010-8000-00AA00389B71}")},
        {"AI44", ParseGuid("{34344941-0000-0010-8000-00AA00389B71}")},
        {"IA44", ParseGuid("{34344149-0000-0010-8000-00AA00389B71}")},
    }};
    return table;
}

std::string SubtypeToName(const Guid& subtype) {
    // Linear scan that returns the first match, so if two rows shared a subtype, the earlier row's
    // name would win.
    for (const VideoSubtypeRow& row : VideoSubtypeTable())
        if (row.Subtype == subtype) return row.Name;
    // The empty string is the "no row" signal that SubtypeDisplayName tests for.
    return {};
}

Guid NameToSubtype(std::string_view name) {
    for (const VideoSubtypeRow& row : VideoSubtypeTable())
        if (name == row.Name) return row.Subtype;
    // No match falls back to row 0, so an unknown or misspelt name yields a valid subtype rather
    // than an error.
    return VideoSubtypeTable()[0].Subtype;
}

std::string SubtypeDisplayName(const Guid& subtype) {
    std::string name = SubtypeToName(subtype);
    // A table name takes precedence; the raw bytes are read only for subtypes with no row.
    if (!name.empty()) return name;
    for (char c : subtype.FirstFourBytes()) {
        // A zero byte ends the text early, so fewer than four characters can come out.
        if (c == '\0') break;
        name += c;
    }
    return name;
}

namespace {

// Goes through NameToSubtype's fallback, so a name missing from the table silently gives row 0's
// subtype.
Guid RowSubtype(std::string_view name) { return NameToSubtype(name); }

// Up to four characters of `text`, upper-cased, for media types without a known code.
Guid DerivedFourCC(std::string_view text) {
    std::string code;
    // Only letters and digits count; for example, "h-263x" gives "H263". The casts to unsigned
    // char keep isalnum and toupper defined for bytes above 127.
    for (char c : text) {
        // The size is checked before each character is appended, so at most four are kept.
        if (code.size() == 4) break;
        if (std::isalnum(static_cast<unsigned char>(c)))
            code += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return FourCCSubtype(code);
}

Guid RawSubtype(const char* formatName) {
    // A caps structure with no usable "format" field lands here.
    if (formatName == nullptr) return FourCCSubtype(std::uint32_t(0));
    const GstVideoFormat format = gst_video_format_from_string(formatName);
    // Maps GStreamer's byte-order names onto the table's RGB rows; for example, GStreamer's "BGR"
    // becomes the "RGB24" row.
    switch (format) {
    case GST_VIDEO_FORMAT_BGR: return RowSubtype("RGB24");
    case GST_VIDEO_FORMAT_BGRx: return RowSubtype("RGB32");
    case GST_VIDEO_FORMAT_BGRA: return RowSubtype("ARGB32");
    case GST_VIDEO_FORMAT_RGB16: return RowSubtype("RGB565");
    case GST_VIDEO_FORMAT_RGB15: return RowSubtype("RGB555");
    case GST_VIDEO_FORMAT_RGB8P: return RowSubtype("RGB8");
    case GST_VIDEO_FORMAT_I420: return RowSubtype("IYUV");
    case GST_VIDEO_FORMAT_GRAY8: return FourCCSubtype("Y800");
    default: break;
    }
    // An unknown format has no FourCC to ask for. A known one whose to_fourcc result is 0 falls
    // through to the name-based code.
    if (format != GST_VIDEO_FORMAT_UNKNOWN) {
        const guint32 fourcc = gst_video_format_to_fourcc(format);
        if (fourcc != 0) return FourCCSubtype(std::uint32_t(fourcc));
    }
    // For example, a format name that GStreamer cannot parse, such as "foo_bar", gives "FOOB".
    return DerivedFourCC(formatName);
}

}  // namespace

const char* FirstRawFormat(const GstStructure* structure) {
    const GValue* format = gst_structure_get_value(structure, "format");
    // For a list, the first entry is taken. An empty list leaves `format` on the list value
    // itself, which fails the string check below and gives null.
    if (format != nullptr && GST_VALUE_HOLDS_LIST(format) && gst_value_list_get_size(format) > 0)
        format = gst_value_list_get_value(format, 0);
    // The string belongs to the structure's GValue, so it is valid only while the structure is.
    return (format != nullptr && G_VALUE_HOLDS_STRING(format)) ? g_value_get_string(format) : nullptr;
}

Guid SubtypeOfStructure(const GstStructure* structure) {
    const char* media = gst_structure_get_name(structure);
    // Media type names are compared exactly; for example, "video/x-raw" with any suffix would not
    // match.
    if (std::strcmp(media, "video/x-raw") == 0) return RawSubtype(FirstRawFormat(structure));
    if (std::strcmp(media, "image/jpeg") == 0) return RowSubtype("MJPG");
    if (std::strcmp(media, "video/x-h264") == 0) return FourCCSubtype("H264");
    if (std::strcmp(media, "video/x-h265") == 0) return FourCCSubtype("HEVC");
    if (std::strcmp(media, "video/x-vp8") == 0) return FourCCSubtype("VP80");
    if (std::strcmp(media, "video/x-vp9") == 0) return FourCCSubtype("VP90");
    if (std::strcmp(media, "video/x-dv") == 0) return RowSubtype("DVSD");
    // Other media types: the part after "video/x-", "image/x-" or the like.
    std::string_view rest(media);
    // Example: "video/x-theora" becomes "theora" after the slash and "x-" are removed, then
    // "THEO".
    if (const auto slash = rest.find('/'); slash != std::string_view::npos) rest.remove_prefix(slash + 1);
    if (rest.starts_with("x-")) rest.remove_prefix(2);
    return DerivedFourCC(rest);
}

}  // namespace vistrel
