#include "ProfileNumber.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace vistrel {

namespace {

bool StartsWithZeroX(std::string_view s) {
    return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

}  // namespace

int ParseProfileInteger(std::string_view text, int fallback) {
    std::string rewritten;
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

    // Only digits up to the end: an unsigned std::from_chars takes no sign, blank or
    // prefix, and reports a number too wide for its type as out of range.
    const char* const first = text.data();
    const char* const last = first + text.size();
    if (hex) {
        std::uint32_t bits = 0;  // a 32-bit pattern: more than eight significant digits fail
        const auto [end, error] = std::from_chars(first, last, bits, 16);
        if (error != std::errc() || end != last) return fallback;
        if (negative) bits = 0u - bits;
        return static_cast<int>(bits);
    }

    // Decimal: the magnitude, checked against the signed range.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<int>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<int>::max());
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(first, last, magnitude, 10);
    if (error != std::errc() || end != last || magnitude > limit) return fallback;
    return negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
}

std::string FormatProfileInteger(int value) { return std::to_string(value); }

std::int8_t LowByteSigned(int value) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu));
}

}  // namespace vistrel
