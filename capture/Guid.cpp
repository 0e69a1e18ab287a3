/*
 * Converts Guid values to and from the braced 38-character text form and builds FourCC subtypes.
 * Parsing works by fixed positions, so any malformed text throws std::invalid_argument.
 */
#include "Guid.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace vistrel {

namespace {

std::uint64_t ParseHex(std::string_view text, std::size_t at, std::size_t digits) {
    // Exactly `digits` hex digits: an unsigned std::from_chars takes no sign or prefix.
    std::uint64_t value = 0;
    const char* const first = text.data() + at;
    // Text where fewer than `digits` characters parse is rejected. For example, "12G4" for four
    // digits stops at 'G'.
    const auto [end, error] = std::from_chars(first, first + digits, value, 16);
    if (error != std::errc() || end != first + digits)
        throw std::invalid_argument("not a GUID: " + std::string(text));
    return value;
}

}  // namespace

std::string Guid::ToString() const {
    // 38 characters plus the terminating null.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(data1), unsigned(data2), unsigned(data3), data4[0], data4[1],
                  data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return text;
}

Guid ParseGuid(std::string_view text) {
    // Braces sit at 0 and 37 and dashes at 9, 14, 19 and 24; ParseHex checks the hex fields
    // between them.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        throw std::invalid_argument("not a GUID: " + std::string(text));
    Guid g;
    g.data1 = std::uint32_t(ParseHex(text, 1, 8));
    g.data2 = std::uint16_t(ParseHex(text, 10, 4));
    g.data3 = std::uint16_t(ParseHex(text, 15, 4));
    g.data4[0] = std::uint8_t(ParseHex(text, 20, 2));
    g.data4[1] = std::uint8_t(ParseHex(text, 22, 2));
    // The last group holds six bytes at positions 25, 27, up to 35, two digits each.
    for (int i = 0; i < 6; ++i) g.data4[2 + i] = std::uint8_t(ParseHex(text, 25 + 2 * i, 2));
    return g;
}

Guid FourCCSubtype(std::uint32_t fourcc) {
    return Guid{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

Guid FourCCSubtype(std::string_view fourcc) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < fourcc.size(); ++i)
        value |= std::uint32_t(std::uint8_t(fourcc[i])) << (8 * i);
    return FourCCSubtype(value);
}

}  // namespace vistrel
