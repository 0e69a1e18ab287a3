#include "VectorKernels.h"

#include "VectorKernelSet.h"

namespace vistrel {

namespace {

// Vector code beyond the baseline instruction set (SSE2) comes about in one of three
// ways, each for one kind of code. The program runs on any x86-64 machine either way.
//
// 1. Kernel sets, picked here: the row kernels of the gray conversion, the blur and the
//    marked columns (VectorKernels.h), which need instructions of their own on each
//    instruction set (AVX-512's masks and vreduceps, movemask on the others) and lane
//    counts fitted to its registers. Their one body, VectorKernelBodies.h, is compiled
//    for each set by hand (VectorKernelsV4.cpp, VectorKernelsV3.cpp,
//    VectorKernelsBaseline.cpp, the only files whose floating-point sums may fuse), the
//    processor picks a set once, at start-up, and the tests run every set it can run
//    (tests/detector/KernelSets.h). A row kernel that needs intrinsics goes here.
// 2. target_clones (VISTREL_VECTOR_CLONES, Vectorize.h): row loops of the detector's
//    steps written in plain C++, which the compiler vectorizes well by itself (FlagRow,
//    ColumnSums and LevelsOfRow in BlemishDetector.cpp). GCC compiles each for x86-64-v3
//    and for the baseline, and the loader picks one. No intrinsics and nothing tuned per
//    set; their arithmetic is exact, so every copy gives the same bytes.
// 3. A target attribute on each function: vector routines outside the row kernels that
//    need intrinsics of one extension, written out for each width that pays, beside the
//    baseline one (the zone's level sums, ZoneGeometry.cpp). The processor's features pick
//    one once, and the tests call every width the processor has.
//
// Code that needs nothing beyond the baseline (the eight lanes of a run's contrasts in
// DetectorStream.cpp) is plain code, compiled once.
const VectorKernelSet& ProcessorKernels() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return kernels_v4::kKernels;
    if (__builtin_cpu_supports("x86-64-v3")) return kernels_v3::kKernels;
    return kernels_baseline::kKernels;
}

const VectorKernelSet& Kernels() {
    static const VectorKernelSet& kernels = ProcessorKernels();
    return kernels;
}

}  // namespace

void GrayRow(const std::uint8_t* pixels, int width, std::uint8_t* gray) { Kernels().grayRow(pixels, width, gray); }

void GrayRowWithLevels(const std::uint8_t* pixels, int width, std::uint8_t* gray, float* levels,
                       const std::uint8_t* ahead) {
    Kernels().grayRowWithLevels(pixels, width, gray, levels, ahead);
}

void BlurRowToLevels(const BlurPlan& plan, const float* const* lo, const float* const* hi, int width, float* out) {
    Kernels().blurRowToLevels(plan, lo, hi, width, out);
}

void BlurRowToBytes(const BlurPlan& plan, const float* const* lo, const float* const* hi, int width,
                    std::uint8_t* out) {
    Kernels().blurRowToBytes(plan, lo, hi, width, out);
}

void BlurRowGroupToBytes(const BlurPlan& plan, const float* const* rows, int width, std::uint8_t* const* outs) {
    Kernels().blurRowGroupToBytes(plan, rows, width, outs);
}

void BlurByteRowToBytes(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                        int width, std::uint8_t* out) {
    Kernels().blurByteRowToBytes(plan, lo, hi, width, out);
}

void BlurByteRowGroupToBytes(const BlurPlan& plan, const std::uint8_t* const* rows, int width,
                             std::uint8_t* const* outs) {
    Kernels().blurByteRowGroupToBytes(plan, rows, width, outs);
}

void MarkedColumnMasks(const std::uint8_t* columns, int width, std::uint64_t* masks) {
    Kernels().markedColumnMasks(columns, width, masks);
}

}  // namespace vistrel
