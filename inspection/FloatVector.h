#pragma once
// Eight floats in one value, through GCC's vector extensions: the compiler maps the
// arithmetic to AVX registers in the AVX2 clone of a function and to pairs of SSE
// registers in the baseline one. Element-wise + and * are the plain IEEE float
// operations, so a loop over FloatVector8 computes exactly what the scalar loop does.

#include <cstdint>
#include <cstring>

namespace vistrel {

typedef float FloatVector8 __attribute__((vector_size(32)));
typedef int IntVector8 __attribute__((vector_size(32)));
typedef unsigned int UIntVector8 __attribute__((vector_size(32)));
typedef double DoubleVector8 __attribute__((vector_size(64)));
typedef unsigned char ByteVector8 __attribute__((vector_size(8)));
inline constexpr int kFloatVectorWidth = 8;

VISTREL_ALWAYS_INLINE FloatVector8 LoadFloats(const float* p) {
    FloatVector8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

VISTREL_ALWAYS_INLINE void StoreFloats(float* p, FloatVector8 v) { std::memcpy(p, &v, sizeof v); }

// Rounds v * 255 to bytes as UnitToByte does, eight at a time.
VISTREL_ALWAYS_INLINE ByteVector8 UnitToBytes(FloatVector8 v) {
    constexpr float kRoundingBias = 12582912.0f;
    FloatVector8 scaled = v * 255.0f;
    scaled = scaled < 0.0f ? 0.0f : scaled;
    scaled = scaled > 255.0f ? 255.0f : scaled;
    const FloatVector8 whole = (scaled + kRoundingBias) - kRoundingBias;
    // The low byte of each 32-bit lane holds the value.
    typedef unsigned char Bytes32 __attribute__((vector_size(32)));
    const Bytes32 lanes = reinterpret_cast<Bytes32>(__builtin_convertvector(whole, IntVector8));
    return __builtin_shufflevector(lanes, lanes, 0, 4, 8, 12, 16, 20, 24, 28);
}

// UnitValue of eight whole numbers 0..255.
VISTREL_ALWAYS_INLINE FloatVector8 UnitValues(UIntVector8 bytes) {
    const DoubleVector8 wide = __builtin_convertvector(bytes, DoubleVector8);
    return __builtin_convertvector(wide * (1.0 / 255.0), FloatVector8);
}

// UnitValue of eight bytes.
VISTREL_ALWAYS_INLINE FloatVector8 UnitValues(ByteVector8 bytes) {
    const DoubleVector8 wide = __builtin_convertvector(bytes, DoubleVector8);
    return __builtin_convertvector(wide * (1.0 / 255.0), FloatVector8);
}

}  // namespace vistrel
