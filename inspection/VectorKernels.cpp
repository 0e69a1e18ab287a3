#include "VectorKernels.h"

#include <bit>
#include <cstring>

#include "Bitmap.h"
#include "ExactArithmetic.h"

namespace vistrel {

namespace {

// Everything below is inlined into the per-instruction-set kernels at the end, so that
// it is compiled for the registers of each.
#define VISTREL_INLINE inline __attribute__((always_inline))
#define VISTREL_LAMBDA_INLINE __attribute__((always_inline))

// How close to a halfway point a quick result may come before the pixel is recomputed
// literally (see VectorKernels.h for why this is safe).
constexpr float kHalfwayMargin = 1e-3f;

// Vectors of N lanes through GCC's vector extensions: element-wise arithmetic that the
// compiler maps to whatever registers the function is compiled for.
template <int N>
struct Lanes {
    static constexpr int kCount = N;
    typedef float Float __attribute__((vector_size(4 * N)));
    typedef int Int __attribute__((vector_size(4 * N)));
    typedef unsigned UInt __attribute__((vector_size(4 * N)));
    typedef unsigned char Byte __attribute__((vector_size(N)));
    typedef unsigned char Byte4 __attribute__((vector_size(4 * N)));
};

template <typename V>
VISTREL_INLINE V Load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
VISTREL_INLINE void Store(void* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// N levels from N samples: floats as they are, bytes widened.
template <typename L>
VISTREL_INLINE typename L::Float LoadLevels(const float* p) {
    return Load<typename L::Float>(p);
}

// Written as a loop into whole-number lanes: GCC turns that into one widening load
// (vpmovzxbd), where converting a byte vector directly comes out one lane at a time.
template <typename L>
VISTREL_INLINE typename L::Float LoadLevels(const std::uint8_t* p) {
    typename L::Int whole;
#pragma GCC unroll 16
    for (int i = 0; i < L::kCount; ++i) whole[i] = p[i];
    return __builtin_convertvector(whole, typename L::Float);
}

// The sums below need no clamping to 0..255: every weight is positive and each set of
// weights adds up to 1 within a few units in the last place, so a sum of levels 0..255
// lies within 0 .. 255.001 and rounds to a level.
constexpr bool WeightsKeepLevelsInRange() {
    float blurSum = 0.0f;
    for (float w : kBlurWeights) {
        if (!(w > 0.0f)) return false;
        blurSum += w;
    }
    return blurSum < 1.000004f && 0.2126f + 0.7152f + 0.0722f < 1.000004f;
}
static_assert(WeightsKeepLevelsInRange());

// Nearest whole numbers (ties to even) of sums of levels; `doubtful` marks the lanes
// that lie too close to a halfway point to trust the quick sum.
template <typename L>
VISTREL_INLINE typename L::Float RoundLevels(typename L::Float level, typename L::Int& doubtful) {
    constexpr float kRoundingBias = 12582912.0f;  // 1.5 * 2^23: x + bias - bias rounds x
    const typename L::Float whole = (level + kRoundingBias) - kRoundingBias;
    typename L::Float offset = level - whole;  // -0.5 .. 0.5
    offset = offset < 0.0f ? -offset : offset;
    doubtful = offset > (0.5f - kHalfwayMargin);
    return whole;
}

template <typename L>
VISTREL_INLINE bool AnyLane(typename L::Int mask) {
    unsigned long long words[L::kCount / 2];
    std::memcpy(words, &mask, sizeof words);
    unsigned long long any = 0;
    for (unsigned long long w : words) any |= w;
    return any != 0;
}

// Whole numbers 0..255 held as floats, as bytes: the low byte of every 32-bit lane.
VISTREL_INLINE Lanes<8>::Byte ToBytes(Lanes<8>::Float levels) {
    const auto lanes = reinterpret_cast<Lanes<8>::Byte4>(__builtin_convertvector(levels, Lanes<8>::Int));
    return __builtin_shufflevector(lanes, lanes, 0, 4, 8, 12, 16, 20, 24, 28);
}

VISTREL_INLINE Lanes<16>::Byte ToBytes(Lanes<16>::Float levels) {
    const auto lanes = reinterpret_cast<Lanes<16>::Byte4>(__builtin_convertvector(levels, Lanes<16>::Int));
    return __builtin_shufflevector(lanes, lanes, 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60);
}

// Quick tap sums, in levels, of kVectors * N neighbouring pixels from x on. Each lane
// adds its 19 terms one after the other, so several independent vectors are summed at
// once to keep the floating-point units busy. kWholeOffsets: every tap's fraction is 0,
// the case of every whole-number blur amount.
template <typename L, int kVectors, bool kWholeOffsets, typename Sample>
VISTREL_INLINE void SumLevels(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi,
                              int x, typename L::Float* sums) {
    using F = typename L::Float;
    constexpr int n = L::kCount;
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v) sums[v] = F{};
    for (int t = 0; t < kBlurTapCount; ++t) {
        const BlurTap& tap = plan.taps[t];
        const float w = tap.weight;
        const Sample* a = lo[t] + x;
        if (kWholeOffsets || tap.fraction == 0.0f) {
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v) sums[v] += w * LoadLevels<L>(a + v * n);
        } else {
            const float f = tap.fraction;
            const float g = tap.oneMinusFraction;
            const Sample* b = hi[t] + x;
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v)
                sums[v] += w * (g * LoadLevels<L>(a + v * n) + f * LoadLevels<L>(b + v * n));
        }
    }
}

// One row of a pass: store(x, levels) for every N pixels, fix(x, byte) for pixels that
// had to be recomputed and for the few left over at the end. kWide vectors are summed
// at once in the main loop.
template <typename L, int kWide, bool kWholeOffsets, typename Sample, typename StoreLevels, typename Fix>
VISTREL_INLINE void BlurRowWith(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi,
                                int width, StoreLevels store, Fix fix) {
    using F = typename L::Float;
    constexpr int n = L::kCount;
    F sums[kWide];
    auto finish = [&](int x, F sum) VISTREL_LAMBDA_INLINE {
        typename L::Int doubtful;
        store(x, RoundLevels<L>(sum, doubtful));
        if (AnyLane<L>(doubtful)) {
            for (int j = 0; j < n; ++j)
                if (doubtful[j]) fix(x + j, ExactBlurByte(plan, lo, hi, x + j));
        }
    };
    int x = 0;
    for (; x + kWide * n <= width; x += kWide * n) {
        SumLevels<L, kWide, kWholeOffsets>(plan, lo, hi, x, sums);
#pragma GCC unroll 8
        for (int v = 0; v < kWide; ++v) finish(x + v * n, sums[v]);
    }
    for (; x + n <= width; x += n) {
        SumLevels<L, 1, kWholeOffsets>(plan, lo, hi, x, sums);
        finish(x, sums[0]);
    }
    for (; x < width; ++x) fix(x, ExactBlurByte(plan, lo, hi, x));
}

template <typename L, int kWide, typename Sample, typename StoreLevels, typename Fix>
VISTREL_INLINE void BlurRow(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi,
                            int width, StoreLevels store, Fix fix) {
    if (plan.wholeOffsets)
        BlurRowWith<L, kWide, true>(plan, lo, hi, width, store, fix);
    else
        BlurRowWith<L, kWide, false>(plan, lo, hi, width, store, fix);
}

template <typename L, int kWide>
VISTREL_INLINE void BlurRowToLevelsWith(const BlurPlan& plan, const float* const* lo,
                                        const float* const* hi, int width, float* out) {
    BlurRow<L, kWide>(
        plan, lo, hi, width, [out](int x, typename L::Float levels) VISTREL_LAMBDA_INLINE { Store(out + x, levels); },
        [out](int x, std::uint8_t byte) VISTREL_LAMBDA_INLINE { out[x] = float(byte); });
}

template <typename L, int kWide, typename Sample>
VISTREL_INLINE void BlurRowToBytesWith(const BlurPlan& plan, const Sample* const* lo,
                                       const Sample* const* hi, int width, std::uint8_t* out) {
    BlurRow<L, kWide>(
        plan, lo, hi, width,
        [out](int x, typename L::Float levels) VISTREL_LAMBDA_INLINE { Store(out + x, ToBytes(levels)); },
        [out](int x, std::uint8_t byte) VISTREL_LAMBDA_INLINE { out[x] = byte; });
}

// Pass 2 of a plan without whole-number offsets, from byte rows: the same row kernel.
template <typename L, int kWide>
VISTREL_INLINE void BlurByteRowToBytesWith(const BlurPlan& plan, const std::uint8_t* const* lo,
                                           const std::uint8_t* const* hi, int width, std::uint8_t* out) {
    BlurRowToBytesWith<L, kWide>(plan, lo, hi, width, out);
}

// Pass 2 for a whole-number amount a, on kBlurGroup output rows y, y + a, y + 2a, ... at
// once. Output row j reads the rows y + (j + k) * a, so the group reads kBlurGroupRows
// rows instead of 19 for each output, and every row it loads feeds up to kBlurGroup
// sums. For each output the terms still arrive in the order k = -8..+10.
// rows[r] is the row at y + (r - 8) * a; outs[j] receives output row j.
template <typename L, int kWide, typename Sample>
VISTREL_INLINE void BlurRowGroupToBytesWith(const BlurPlan& plan, const Sample* const* rows, int width,
                                            std::uint8_t* const* outs) {
    using F = typename L::Float;
    constexpr int n = L::kCount;
    auto exact = [&](int j, int x) VISTREL_LAMBDA_INLINE { return ExactBlurByte(plan, rows + j, rows + j, x); };
    int x = 0;
    for (; x + kWide * n <= width; x += kWide * n) {
        F sums[kBlurGroup][kWide] = {};
#pragma GCC unroll 32
        for (int r = 0; r < kBlurGroupRows; ++r) {
            F samples[kWide];
#pragma GCC unroll 8
            for (int v = 0; v < kWide; ++v) samples[v] = LoadLevels<L>(rows[r] + x + v * n);
#pragma GCC unroll 8
            for (int j = 0; j < kBlurGroup; ++j) {
                const int t = r - j;  // tap index of this row for output j
                if (t < 0 || t >= kBlurTapCount) continue;
                const float w = plan.taps[t].weight;
#pragma GCC unroll 8
                for (int v = 0; v < kWide; ++v) sums[j][v] += w * samples[v];
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < kBlurGroup; ++j) {
#pragma GCC unroll 8
            for (int v = 0; v < kWide; ++v) {
                typename L::Int doubtful;
                Store(outs[j] + x + v * n, ToBytes(RoundLevels<L>(sums[j][v], doubtful)));
                if (AnyLane<L>(doubtful)) {
                    for (int i = 0; i < n; ++i)
                        if (doubtful[i]) outs[j][x + v * n + i] = exact(j, x + v * n + i);
                }
            }
        }
    }
    for (; x < width; ++x)
        for (int j = 0; j < kBlurGroup; ++j) outs[j][x] = exact(j, x);
}

// Gray levels of a row of frame pixels, as bytes and, with kLevels, also as levels
// (whole numbers as floats) for the blur.
template <typename L, bool kLevels>
VISTREL_INLINE void GrayRowInto(const std::uint8_t* pixels, int width, std::uint8_t* gray, float* levels) {
    static_assert(std::endian::native == std::endian::little);  // blue in a word's low byte
    using F = typename L::Float;
    constexpr int n = L::kCount;
    int x = 0;
    for (; x + n <= width; x += n) {
        const auto words = Load<typename L::UInt>(pixels + x * kBytesPerPixel);
        const F red = __builtin_convertvector((words >> 16) & 0xFFu, F);
        const F green = __builtin_convertvector((words >> 8) & 0xFFu, F);
        const F blue = __builtin_convertvector(words & 0xFFu, F);
        typename L::Int doubtful;
        const F whole = RoundLevels<L>(0.2126f * red + 0.7152f * green + 0.0722f * blue, doubtful);
        Store(gray + x, ToBytes(whole));
        if constexpr (kLevels) Store(levels + x, whole);
        if (AnyLane<L>(doubtful)) {
            for (int j = 0; j < n; ++j) {
                const std::uint8_t* p = pixels + (x + j) * kBytesPerPixel;
                if (!doubtful[j]) continue;
                gray[x + j] = ExactGrayLevel(p[kRed], p[kGreen], p[kBlue]);
                if constexpr (kLevels) levels[x + j] = float(gray[x + j]);
            }
        }
    }
    for (; x < width; ++x) {
        const std::uint8_t* p = pixels + x * kBytesPerPixel;
        gray[x] = ExactGrayLevel(p[kRed], p[kGreen], p[kBlue]);
        if constexpr (kLevels) levels[x] = float(gray[x]);
    }
}

template <typename L>
VISTREL_INLINE void GrayRowWith(const std::uint8_t* pixels, int width, std::uint8_t* gray) {
    GrayRowInto<L, false>(pixels, width, gray, nullptr);
}

template <typename L, int kWideUnused>
VISTREL_INLINE void GrayRowWithLevelsWith(const std::uint8_t* pixels, int width, std::uint8_t* gray, float* levels) {
    GrayRowInto<L, true>(pixels, width, gray, levels);
}

// Each kernel is compiled three times: for the baseline x86-64 instruction set, for
// x86-64-v3 (AVX2, FMA; eight lanes, eight vectors in flight) and for x86-64-v4
// (AVX-512; sixteen lanes). The processor's features pick one once, at start-up, so the
// program runs on any x86-64 machine.
#define VISTREL_KERNEL_VARIANTS(name, params, args)                                                   \
    __attribute__((target("arch=x86-64-v4"))) void name##V4 params { name##With<Lanes<16>, 8> args; } \
    __attribute__((target("arch=x86-64-v3"))) void name##V3 params { name##With<Lanes<8>, 8> args; }  \
    void name##Baseline params { name##With<Lanes<8>, 4> args; }

VISTREL_KERNEL_VARIANTS(BlurRowToLevels,
                        (const BlurPlan& plan, const float* const* lo, const float* const* hi, int width, float* out),
                        (plan, lo, hi, width, out))
VISTREL_KERNEL_VARIANTS(BlurRowToBytes,
                        (const BlurPlan& plan, const float* const* lo, const float* const* hi, int width,
                         std::uint8_t* out),
                        (plan, lo, hi, width, out))

VISTREL_KERNEL_VARIANTS(BlurByteRowToBytes,
                        (const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                         int width, std::uint8_t* out),
                        (plan, lo, hi, width, out))

// The group kernels keep kBlurGroup x kWide sums in registers: fewer vectors at once
// where there are fewer registers.
#define VISTREL_GROUP_KERNEL_VARIANTS(name, Sample)                                                       \
    __attribute__((target("arch=x86-64-v4"))) void name##V4(const BlurPlan& plan, const Sample* const* rows, \
                                                            int width, std::uint8_t* const* outs) {       \
        BlurRowGroupToBytesWith<Lanes<16>, 4>(plan, rows, width, outs);                                   \
    }                                                                                                     \
    __attribute__((target("arch=x86-64-v3"))) void name##V3(const BlurPlan& plan, const Sample* const* rows, \
                                                            int width, std::uint8_t* const* outs) {       \
        BlurRowGroupToBytesWith<Lanes<8>, 2>(plan, rows, width, outs);                                    \
    }                                                                                                     \
    void name##Baseline(const BlurPlan& plan, const Sample* const* rows, int width, std::uint8_t* const* outs) { \
        BlurRowGroupToBytesWith<Lanes<8>, 1>(plan, rows, width, outs);                                    \
    }

VISTREL_GROUP_KERNEL_VARIANTS(BlurRowGroupToBytes, float)
VISTREL_GROUP_KERNEL_VARIANTS(BlurByteRowGroupToBytes, std::uint8_t)

__attribute__((target("arch=x86-64-v4"))) void GrayRowV4(const std::uint8_t* pixels, int width, std::uint8_t* gray) {
    GrayRowWith<Lanes<16>>(pixels, width, gray);
}
__attribute__((target("arch=x86-64-v3"))) void GrayRowV3(const std::uint8_t* pixels, int width, std::uint8_t* gray) {
    GrayRowWith<Lanes<8>>(pixels, width, gray);
}
void GrayRowBaseline(const std::uint8_t* pixels, int width, std::uint8_t* gray) {
    GrayRowWith<Lanes<8>>(pixels, width, gray);
}
VISTREL_KERNEL_VARIANTS(GrayRowWithLevels,
                        (const std::uint8_t* pixels, int width, std::uint8_t* gray, float* levels),
                        (pixels, width, gray, levels))

enum class InstructionSet { kBaseline, kV3, kV4 };

InstructionSet DetectInstructionSet() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return InstructionSet::kV4;
    if (__builtin_cpu_supports("x86-64-v3")) return InstructionSet::kV3;
    return InstructionSet::kBaseline;
}

const InstructionSet kInstructionSet = DetectInstructionSet();

template <typename Fn>
Fn Pick(Fn v4, Fn v3, Fn baseline) {
    switch (kInstructionSet) {
        case InstructionSet::kV4: return v4;
        case InstructionSet::kV3: return v3;
        default: return baseline;
    }
}

}  // namespace

void BlurRowGroupToBytes(const BlurPlan& plan, const float* const* rows, int width, std::uint8_t* const* outs) {
    static const auto kernel = Pick(&BlurRowGroupToBytesV4, &BlurRowGroupToBytesV3, &BlurRowGroupToBytesBaseline);
    kernel(plan, rows, width, outs);
}

void BlurByteRowGroupToBytes(const BlurPlan& plan, const std::uint8_t* const* rows, int width,
                             std::uint8_t* const* outs) {
    static const auto kernel =
        Pick(&BlurByteRowGroupToBytesV4, &BlurByteRowGroupToBytesV3, &BlurByteRowGroupToBytesBaseline);
    kernel(plan, rows, width, outs);
}

void BlurByteRowToBytes(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                        int width, std::uint8_t* out) {
    static const auto kernel = Pick(&BlurByteRowToBytesV4, &BlurByteRowToBytesV3, &BlurByteRowToBytesBaseline);
    kernel(plan, lo, hi, width, out);
}

void GrayRowWithLevels(const std::uint8_t* pixels, int width, std::uint8_t* gray, float* levels) {
    static const auto kernel = Pick(&GrayRowWithLevelsV4, &GrayRowWithLevelsV3, &GrayRowWithLevelsBaseline);
    kernel(pixels, width, gray, levels);
}

void GrayRow(const std::uint8_t* pixels, int width, std::uint8_t* gray) {
    static const auto kernel = Pick(&GrayRowV4, &GrayRowV3, &GrayRowBaseline);
    kernel(pixels, width, gray);
}

void BlurRowToLevels(const BlurPlan& plan, const float* const* lo, const float* const* hi, int width, float* out) {
    static const auto kernel = Pick(&BlurRowToLevelsV4, &BlurRowToLevelsV3, &BlurRowToLevelsBaseline);
    kernel(plan, lo, hi, width, out);
}

void BlurRowToBytes(const BlurPlan& plan, const float* const* lo, const float* const* hi, int width,
                    std::uint8_t* out) {
    static const auto kernel = Pick(&BlurRowToBytesV4, &BlurRowToBytesV3, &BlurRowToBytesBaseline);
    kernel(plan, lo, hi, width, out);
}

}  // namespace vistrel
