#pragma once
// Every set of vector kernels, for the tests that run each set this processor can run,
// not only the one the program picks: a machine with AVX-512 would otherwise never run
// the others.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BlurKernel.h"
#include "VectorKernelSet.h"

namespace vistrel::kernel_sets {

struct NamedSet {
    const char* name;
    const char* feature;  // for __builtin_cpu_supports
    const VectorKernelSet* kernels;
};

inline const NamedSet kSets[] = {
    {"v4", "x86-64-v4", &kernels_v4::kKernels},
    {"v3", "x86-64-v3", &kernels_v3::kKernels},
    {"baseline", "x86-64", &kernels_baseline::kKernels},
};

inline void PrintTo(const NamedSet& set, std::ostream* out) { *out << set.name; }

inline std::string NameOf(const testing::TestParamInfo<NamedSet>& info) { return info.param.name; }

inline bool Supported(const NamedSet& set) {
    __builtin_cpu_init();
    const std::string feature = set.feature;
    if (feature == "x86-64-v4") return __builtin_cpu_supports("x86-64-v4");
    if (feature == "x86-64-v3") return __builtin_cpu_supports("x86-64-v3");
    return true;
}

// The tap pointers of a plan into a row whose pixel 0 is at pixel0, as the kernels take them.
template <typename T>
void Taps(const BlurPlan& plan, const T* pixel0, const T** lo, const T** hi) {
    for (int t = 0; t < kBlurTapCount; ++t) {
        lo[t] = pixel0 + plan.taps[t].offset;
        hi[t] = lo[t] + 1;
    }
}

// A test of one set, skipped where the processor lacks it.
class KernelSetFixture : public testing::TestWithParam<NamedSet> {
protected:
    void SetUp() override {
        if (!Supported(GetParam())) GTEST_SKIP() << "this processor lacks " << GetParam().feature;
    }
    const VectorKernelSet& kernels() const { return *GetParam().kernels; }
};

}  // namespace vistrel::kernel_sets
