#pragma once
// Whole numbers in profile values, as the settings file stores them.

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

// Reads `text` as a signed 32-bit number, or gives `fallback` when it is not one.
//
// A text of more than two characters that begins with "0x" (either case) is read as "$"
// followed by the rest. Then leading blanks are skipped, one sign "+" or "-" is allowed,
// and the digits are read in decimal, or in hexadecimal after "$", "x" or "0x" (either
// case). Empty text, no digits, anything after the digits, and a decimal number outside
// the signed 32-bit range give `fallback`. A hexadecimal number is a 32-bit pattern:
// up to eight digits, "$FFFFFFFF" reading -1; more give `fallback`.
int ParseProfileInteger(std::string_view text, int fallback);

// The decimal text the settings file stores for `value`: a minus sign when negative,
// no leading zeros or blanks.
std::string FormatProfileInteger(int value);

// The low 8 bits of `value`, taken as signed (200 -> -56, 256 -> 0, 300 -> 44).
std::int8_t LowByteSigned(int value);

}  // namespace vistrel
