#pragma once
// The vector kernels of VectorKernels.h as one set of functions for each instruction set
// (VectorKernelBodies.h compiled once for each). VectorKernels.cpp picks the set the
// processor can run. Which code belongs in the sets: see the rule there.

#include <cstdint>

#include "BlurKernel.h"

namespace vistrel {

struct VectorKernelSet {
    void (*grayRow)(const std::uint8_t* pixels, int width, std::uint8_t* gray);
    void (*grayRowWithLevels)(const std::uint8_t* pixels, int width, std::uint8_t* gray, float* levels,
                              const std::uint8_t* ahead);
    void (*blurRowToLevels)(const BlurPlan& plan, const float* const* lo, const float* const* hi, int width,
                            float* out);
    void (*blurRowToBytes)(const BlurPlan& plan, const float* const* lo, const float* const* hi, int width,
                           std::uint8_t* out);
    void (*blurRowGroupToBytes)(const BlurPlan& plan, const float* const* rows, int width,
                                std::uint8_t* const* outs);
    void (*blurByteRowToBytes)(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                               int width, std::uint8_t* out);
    void (*blurByteRowGroupToBytes)(const BlurPlan& plan, const std::uint8_t* const* rows, int width,
                                    std::uint8_t* const* outs);
    void (*markedColumnMasks)(const std::uint8_t* columns, int width, std::uint64_t* masks);
};

namespace kernels_v4 {
extern const VectorKernelSet kKernels;  // x86-64-v4: AVX-512, sixteen lanes
}
namespace kernels_v3 {
extern const VectorKernelSet kKernels;  // x86-64-v3: AVX2 and FMA, eight lanes
}
namespace kernels_baseline {
extern const VectorKernelSet kKernels;  // any x86-64 processor: SSE2, eight lanes in two halves
}

}  // namespace vistrel
