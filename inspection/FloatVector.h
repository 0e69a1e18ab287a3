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

}  // namespace vistrel
