#pragma once
// Plain loops compiled twice: for the baseline x86-64 instruction set and for x86-64-v3
// (AVX2 and FMA), picked at run time by the loader (GCC function multi-versioning), so
// the build runs on any x86-64 machine and still uses the wider vectors where present.
// Which loops are written this way: see the rule at the kernel dispatch, VectorKernels.cpp.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define VISTREL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define VISTREL_VECTOR_CLONES
#endif

#define VISTREL_ALWAYS_INLINE inline __attribute__((always_inline))
