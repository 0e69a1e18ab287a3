/*
 * Forwards each row-kernel call to one VectorKernelSet chosen from the processor's features. The
 * set is picked on the first call to any forwarder and kept for the process, so every later call
 * goes through the same table and adds only that lookup.
 */
#include "VectorKernels.h"

#include "VectorKernelSet.h"

namespace vistrel {

namespace {

// The processor's features pick one set once, at start-up, so the program runs on any
// x86-64 machine and uses the widest vectors it has.
const VectorKernelSet& ProcessorKernels() {
    // Fills in the feature data __builtin_cpu_supports reads; this is needed when the first call
    // runs before static constructors have done it.
    __builtin_cpu_init();
    // The widest level is tested first, since a machine with v4 also passes the v3 test.
    if (__builtin_cpu_supports("x86-64-v4")) return kernels_v4::kKernels;
    if (__builtin_cpu_supports("x86-64-v3")) return kernels_v3::kKernels;
    return kernels_baseline::kKernels;
}

const VectorKernelSet& Kernels() {
    // A function-local static is initialised once, even when first calls come from several
    // threads, so ProcessorKernels runs a single time.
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
