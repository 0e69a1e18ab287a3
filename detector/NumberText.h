#pragma once
// Numbers read from text (command-line options, settings file values) and written as
// text (sentences, CSV cells).

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vistrel {

// The whole of `text` as a Number: nothing before or after it, and for floating-point
// types a finite value. Nothing otherwise.
template <typename Number>
std::optional<Number> ParseNumberText(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// `value` with `decimals` decimals at most, trailing zeros dropped: "235", "1.5".
inline std::string DecimalText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

}  // namespace vistrel
