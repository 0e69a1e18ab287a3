#pragma once
// A 16-byte media subtype identifier in the usual GUID layout: a 32-bit, two 16-bit
// fields and eight bytes. In memory the 32-bit field lies low-order byte first, which
// is what makes the first four bytes of a FourCC subtype read as its four characters.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend bool operator==(const Guid&, const Guid&) = default;

    // The first four bytes as they lie in memory (little-endian data1).
    std::array<char, 4> FirstFourBytes() const {
        return {char(data1 & 0xFF), char((data1 >> 8) & 0xFF), char((data1 >> 16) & 0xFF),
                char((data1 >> 24) & 0xFF)};
    }

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
    std::string ToString() const;
};

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required, either case).
// Throws std::invalid_argument on anything else.
Guid ParseGuid(std::string_view text);

// The FourCC subtype {FOURCC-0000-0010-8000-00AA00389B71}; `fourcc` holds the four
// characters in reading order (first character in the low-order byte).
Guid FourCCSubtype(std::uint32_t fourcc);
Guid FourCCSubtype(std::string_view fourcc);  // up to four characters, the rest zero

}  // namespace vistrel
