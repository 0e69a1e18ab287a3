/*
 * Parses the integers of the settings file, decimal or hex marked by "$", "x", "X" or "0x", and
 * writes them back in decimal; LowByteSigned reduces a stored number to a signed byte. Text that
 * is empty, holds a stray character or does not fit in 32 bits gives the caller's fallback, never
 * a partial value.
 */
#include "ProfileNumber.h"

#include <limits>

namespace vistrel {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWithZeroX(std::string_view s) {
    return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

}  // namespace

int ParseProfileInteger(std::string_view text, int fallback) {
    std::string rewritten;
    // A leading "0x" becomes "$" before blanks are skipped; "0x" alone is left for the later
    // check, which then finds no digits and returns the fallback.
    if (text.size() > 2 && StartsWithZeroX(text)) {
        rewritten = "$";
        rewritten += text.substr(2);
        text = rewritten;
    }
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    bool hex = false;
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        hex = true;
        text.remove_prefix(1);
    } else if (StartsWithZeroX(text)) {
        hex = true;
        text.remove_prefix(2);
    }
    if (text.empty()) return fallback;

    if (hex) {
        std::uint32_t bits = 0;
        int significantDigits = 0;
        for (char c : text) {
            const int digit = HexDigit(c);
            if (digit < 0) return fallback;
            // Leading zeros do not count toward the eight digits; "$FFFFFFFF" gives -1 through the
            // cast.
            if (digit != 0 || significantDigits > 0) ++significantDigits;
            if (significantDigits > 8) return fallback;  // wider than 32 bits
            bits = (bits << 4) | std::uint32_t(digit);
        }
        if (negative) bits = 0u - bits;
        return static_cast<int>(bits);
    }

    // Decimal: accumulate the magnitude and check it against the signed range.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<int>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<int>::max());
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fallback;
        magnitude = magnitude * 10 + std::uint64_t(c - '0');
        // Checked after each digit, so "-2147483648" is accepted while "2147483648" returns the
        // fallback, and the 64-bit sum never overflows.
        if (magnitude > limit) return fallback;
    }
    return negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
}

std::string FormatProfileInteger(int value) { return std::to_string(value); }

std::int8_t LowByteSigned(int value) {
    // For example 255 gives -1 and 300 gives 44.
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu));
}

}  // namespace vistrel
