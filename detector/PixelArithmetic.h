#pragma once
// The arithmetic the filters share: a channel byte becomes a value 0.0..1.0 in 32-bit
// float, and a result goes back to a byte by multiplying by 255 and rounding to the
// nearest whole number (halfway cases to even).

#include <algorithm>
#include <cstdint>

namespace vistrel {

// byte / 255 in float. Computed as a product in double, which for every byte gives the
// same float as the division (a test checks all 256) and, unlike a division, runs at
// full speed in vector registers.
inline float UnitValue(std::uint8_t byte) { return float(double(byte) * (1.0 / 255.0)); }

// Rounds v * 255 to the nearest byte. Adding and subtracting 1.5 * 2^23 rounds a
// float in 0..2^22 to the nearest whole number, ties to even, exactly as nearbyint
// does in the default rounding mode, but in plain float additions that the compiler
// turns into vector instructions.
inline std::uint8_t UnitToByte(float v) {
    constexpr float kRoundingBias = 12582912.0f;
    float scaled = std::clamp(v * 255.0f, 0.0f, 255.0f);
    return std::uint8_t(int((scaled + kRoundingBias) - kRoundingBias));
}

// BT.709 luma of a pixel's colour channels, as a value 0.0..1.0.
inline float Bt709Luma(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return 0.2126f * UnitValue(red) + 0.7152f * UnitValue(green) + 0.0722f * UnitValue(blue);
}

}  // namespace vistrel
